#pragma once

#include "QVXCore/Support/Json.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel {

// Which Audio Units the component folders hold, and under which names. Only
// the bundles' property lists are read; nothing is loaded.
class InstalledAudioUnits {
public:
    // An Audio Unit's identity: its four-character codes as text.
    struct Component {
        std::string type;
        std::string subtype;
        std::string manufacturer;

        // "type subtype manufacturer".
        std::string text() const;
        Json::Value toJson() const;
        // None unless all three keys hold strings.
        static std::optional<Component> fromJson(const Json::Value& json);

        bool operator==(const Component&) const = default;
    };
    struct ComponentHash {
        std::size_t operator()(const Component& component) const;
    };
    using Names = std::unordered_map<Component, std::string, ComponentHash>;

    InstalledAudioUnits() = default;
    explicit InstalledAudioUnits(Names names) : names_(std::move(names)) {}

    // "/Library/Audio/Plug-Ins/Components", then the user's own.
    static const std::vector<std::filesystem::path>& folders();
    // The components of every ".component" bundle directly in the folders;
    // a later folder's name wins. Never fails.
    static InstalledAudioUnits scan(const std::vector<std::filesystem::path>& folders);

    std::optional<std::string> name(const Component& component) const;
    bool contains(const Component& component) const { return names_.contains(component); }
    std::size_t count() const { return names_.size(); }
    const Names& names() const { return names_; }

private:
    Names names_;
};

}  // namespace tavrel
