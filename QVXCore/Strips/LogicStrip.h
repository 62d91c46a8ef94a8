#pragma once

#include "QVXCore/Support/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The channel strip of the track selected in Logic, and the plug-ins on it.
namespace LogicStrip {

// A plug-in named the way Logic's plug-in menu names it.
struct PluginRef {
    std::string name;
    std::optional<std::string> manufacturer;

    // "Maker: Name" → (Name, Maker); a name without ": " has no maker, and
    // a second ": " stays in the name.
    static PluginRef fromComponentName(std::string_view componentName);

    // {"name": …, "manufacturer": …}, the maker only when known.
    Json::Value toJson() const;
    // None unless "name" is a string and "manufacturer", when there, is one.
    static std::optional<PluginRef> fromJson(const Json::Value& json);

    bool operator==(const PluginRef&) const = default;
};

}  // namespace LogicStrip
}  // namespace tavrel

template <>
struct std::hash<tavrel::LogicStrip::PluginRef> {
    std::size_t operator()(const tavrel::LogicStrip::PluginRef& ref) const noexcept;
};
