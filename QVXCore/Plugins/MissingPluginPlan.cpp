#include "QVXCore/Plugins/MissingPluginPlan.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tavrel::MissingPluginPlan {

namespace {
constexpr std::size_t mixerNameLength = 10;
constexpr std::string_view installedSameName = "an installed plug-in shows the same name in the mixer";
constexpr std::string_view notOnMixer = "not on any channel the mixer shows (removed since the last save?)";
}  // namespace

std::string mixerName(std::string_view installedName) {
    if (const auto colon = installedName.find(": "); colon != std::string_view::npos)
        installedName = installedName.substr(colon + 2);
    return Text::prefixCharacters(installedName, mixerNameLength);
}

Plan make(const std::vector<ProjectPlugins::Plugin>& plugins, const std::vector<LogicMixer::Channel>& channels,
          const std::vector<std::string>& installedNames) {
    std::unordered_set<std::string> shown;
    for (const auto& name : installedNames) shown.insert(mixerName(name));
    // The mixer tells plug-ins apart by name only: missing plug-ins of one
    // name are one to it, with their uses together, and a plug-in of the list
    // that is not missing makes its name unsafe like an installed one.
    std::unordered_map<std::string, int64_t> usesByName;
    for (const auto& plugin : plugins) {
        if (plugin.missing)
            usesByName[plugin.name] += plugin.uses;
        else
            shown.insert(plugin.name);
    }
    std::unordered_set<std::string> done;
    Plan plan;
    for (const auto& listed : plugins) {
        if (!listed.missing || !done.insert(listed.name).second) continue;
        ProjectPlugins::Plugin plugin = listed;
        plugin.uses = usesByName[listed.name];
        if (shown.contains(plugin.name)) {
            plan.leftAlone.push_back({plugin.name, std::string(installedSameName)});
            continue;
        }
        std::vector<Item> matches;
        for (const auto& channel : channels)
            for (std::size_t k = 0; k < channel.inserts.size(); ++k)
                if (channel.inserts[k] == plugin.name)
                    matches.push_back(Item{channel.index, channel.name, static_cast<int64_t>(k + 1), channel.inserts[k]});
        if (matches.empty()) {
            plan.leftAlone.push_back({plugin.name, std::string(notOnMixer)});
        } else if (static_cast<int64_t>(matches.size()) > plugin.uses) {
            plan.leftAlone.push_back({plugin.name, fmt::format("the mixer shows it {} times, the project file {} — not sure which are it",
                                                               matches.size(), plugin.uses)});
        } else {
            plan.items.insert(plan.items.end(), matches.begin(), matches.end());
        }
    }
    std::stable_sort(plan.items.begin(), plan.items.end(), [](const Item& a, const Item& b) {
        return a.channelIndex != b.channelIndex ? a.channelIndex < b.channelIndex : a.slot < b.slot;
    });
    return plan;
}

}  // namespace tavrel::MissingPluginPlan
