#pragma once

#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// One element of a dumped accessibility tree, as a diagnostic report holds
// it. Free text (titles, descriptions, values) is already redacted.
struct AXNode {
    std::string path;  // child indices from the window, e.g. "0/2/5"
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> identifier;
    std::optional<std::string> roleDescription;
    std::optional<std::string> desc;  // JSON key "description"
    std::optional<std::string> title;
    std::optional<std::string> value;
    std::optional<std::string> valueType;
    std::optional<std::vector<double>> frame;  // x, y, width, height
    std::optional<bool> selected;
    std::optional<bool> enabled;
    std::optional<bool> focused;
    std::vector<std::string> actions;
    std::vector<std::string> attributeNames;
    int childCount = 0;  // all children, dumped or not
    std::vector<AXNode> children;
    bool truncated = false;  // some children were left out

    bool operator==(const AXNode&) const = default;
};

// Absent optionals are left out; decoding throws nlohmann::json::exception
// when a required member is missing or of another type.
void to_json(Json::Value& json, const AXNode& node);
void from_json(const Json::Value& json, AXNode& node);

}  // namespace tavrel
