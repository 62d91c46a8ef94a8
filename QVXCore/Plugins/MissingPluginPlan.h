#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// Which inserts of Logic's mixer hold a missing plug-in and may be emptied.
namespace MissingPluginPlan {

// One insert to empty.
struct Item {
    int64_t channelIndex = 0;  // 0-based position of the strip when the mixer was read
    std::string channelName;   // the strip's name
    int64_t slot = 0;          // 1-based insert slot
    std::string plugin;        // the plug-in's name as the slot shows it
    bool operator==(const Item&) const = default;
};

}  // namespace MissingPluginPlan
}  // namespace tavrel
