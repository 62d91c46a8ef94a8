#include "QVXCore/Plugins/ChainPlan.h"

#include "QVXCore/Plugins/ProjectPlugins.h"

#include <algorithm>

namespace tavrel {

PluginAvailability PluginAvailability::gather(const InstalledAudioUnits& units,
                                              const std::vector<std::filesystem::path>& projects) {
    PluginAvailability availability;
    for (const auto& [component, name] : units.names()) availability.installed.push_back(name);
    for (const auto& project : projects) {
        for (const auto& use : ProjectPlugins::usesInProject(project)) {
            if (use.markedMissing) continue;
            if (auto name = units.name({use.type, use.subtype, use.manufacturer}))
                availability.used.insert(std::move(*name));
        }
    }
    return availability;
}

bool PluginAvailability::isInstalled(const AudioUnitRef& plugin) const {
    return std::ranges::any_of(installed, [&](const std::string& name) { return plugin.matches(name); });
}

bool PluginAvailability::isUsed(const AudioUnitRef& plugin) const {
    return std::ranges::any_of(used, [&](const std::string& name) { return plugin.matches(name); });
}

ChainPlan ChainPlan::make(const std::vector<ChainSlot>& slots, const std::optional<PluginAvailability>& availability,
                          bool allowInstalled) {
    ChainPlan plan;
    for (const auto& slot : slots) {
        if (!availability) {
            plan.steps.emplace_back(slot.stock);
            continue;
        }
        std::vector<const PluginChoice*> verified;
        for (const auto& choice : slot.choices)
            if (choice.verified) verified.push_back(&choice);
        auto chosen = std::ranges::find_if(verified, [&](const auto* c) { return availability->isUsed(c->plugin); });
        if (chosen == verified.end() && allowInstalled)
            chosen = std::ranges::find_if(verified, [&](const auto* c) { return availability->isInstalled(c->plugin); });
        if (chosen != verified.end())
            plan.steps.emplace_back(**chosen);
        else
            plan.steps.emplace_back(slot.stock);
    }
    return plan;
}

bool ChainPlan::usesPlugins() const {
    return std::ranges::any_of(steps, [](const Step& step) { return std::holds_alternative<PluginChoice>(step); });
}

std::vector<ChannelStripFile::Slot> ChainPlan::stockSlots() const {
    std::vector<ChannelStripFile::Slot> out;
    for (const auto& step : steps) {
        if (!std::holds_alternative<Logic>(step)) break;
        out.push_back(std::get<Logic>(step));
    }
    return out;
}

}  // namespace tavrel
