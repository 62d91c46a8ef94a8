#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace tavrel {

// One plug-in device hosted by Live, as a saved set names it.
struct AbletonPlugin {
    std::string name;      // never empty in a read set
    bool missing = false;  // saved as a placeholder: the plug-in failed to load
    std::string format;    // "VST", "VST3", "AU": the info element's name without "PluginInfo"

    AbletonPlugin(std::string name = {}, bool missing = false, std::string format = {})
        : name(std::move(name)), missing(missing), format(std::move(format)) {}

    bool operator==(const AbletonPlugin&) const = default;
};

std::size_t hashValue(const AbletonPlugin& plugin);

}  // namespace tavrel

template <>
struct std::hash<tavrel::AbletonPlugin> {
    std::size_t operator()(const tavrel::AbletonPlugin& plugin) const { return tavrel::hashValue(plugin); }
};
