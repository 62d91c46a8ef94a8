#pragma once

#include "QVXCore/Accessibility/AXNode.h"
#include "QVXCore/Support/Json.h"

#include <map>
#include <optional>
#include <string>

namespace tavrel {

// The outcome of one bounded accessibility tree dump.
struct AXTreeDumpResult {
    std::optional<AXNode> root;  // absent when there was nothing to walk
    int nodesVisited = 0;
    int maxDepthReached = 0;
    bool stoppedByTimeBudget = false;
    bool stoppedByNodeBudget = false;
    double elapsedSeconds = 0;
    std::optional<std::string> error;

    // Dumped nodes per role; nodes without a role count under "(nil)".
    std::map<std::string, int> roleHistogram() const;

    bool operator==(const AXTreeDumpResult&) const = default;
};

void to_json(Json::Value& json, const AXTreeDumpResult& result);
void from_json(const Json::Value& json, AXTreeDumpResult& result);

}  // namespace tavrel
