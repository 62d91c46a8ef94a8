#pragma once

#include "QVXCore/Logic/LogicMixer.h"
#include "QVXCore/Plugins/ProjectPlugins.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Which inserts of Logic's mixer hold a missing plug-in and may be emptied.
// The mixer knows a plug-in only by the name its slot shows, so an insert is
// planned only when no installed plug-in shows that name and the mixer shows
// it no more often than the project uses it.
namespace MissingPluginPlan {

// One insert to empty.
struct Item {
    int64_t channelIndex = 0;  // 0-based position of the strip when the mixer was read
    std::string channelName;   // the strip's name
    int64_t slot = 0;          // 1-based insert slot
    std::string plugin;        // the plug-in's name as the slot shows it
    bool operator==(const Item&) const = default;
};

struct LeftAlone {
    std::string plugin;
    std::string why;
    bool operator==(const LeftAlone&) const = default;
};

struct Plan {
    std::vector<Item> items;  // by channel, then slot
    std::vector<LeftAlone> leftAlone;
    bool operator==(const Plan&) const = default;
};

// The name the mixer shows for an installed Audio Unit: without its maker
// prefix, at most 10 characters.
std::string mixerName(std::string_view installedName);

// `plugins` are the project's plug-ins (those not missing are passed over),
// `channels` the mixer as just read, `installedNames` the installed table's names.
Plan make(const std::vector<ProjectPlugins::Plugin>& plugins, const std::vector<LogicMixer::Channel>& channels,
          const std::vector<std::string>& installedNames);

}  // namespace MissingPluginPlan
}  // namespace tavrel
