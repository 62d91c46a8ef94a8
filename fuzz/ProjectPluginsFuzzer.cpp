// Logic project data and channel-strip files scanned for plug-in
// references, summarised and planned against a mixer made of the names
// found. Nothing may crash; every use found keeps the byte pattern's limits.

#include "FuzzCheck.h"
#include "QVXCore/Plugins/MissingPluginPlan.h"
#include "QVXCore/Plugins/ProjectPlugins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Project = tavrel::ProjectPlugins;
    const auto uses = Project::usesInData(tavrel::fuzz::text(data, size));
    for (const auto& use : uses) {
        check(!use.name.empty() && use.name.size() <= 12);
        check(use.subtype.size() == 4 && use.manufacturer.size() == 4);
    }
    const tavrel::InstalledAudioUnits installed({{{"aufx", "Vox1", "Acme"}, "Acme: Vox"}});
    const auto plugins = Project::summarize(uses, &installed);
    std::int64_t total = 0;
    for (const auto& plugin : plugins) total += plugin.uses;
    check(total == static_cast<std::int64_t>(uses.size()));

    std::vector<tavrel::LogicMixer::Channel> channels;
    for (std::size_t i = 0; i < uses.size(); ++i)
        channels.push_back({static_cast<std::int64_t>(uses.size() - i), uses[i].name, {uses[i].name, uses[(i * 7) % uses.size()].name}});
    const auto plan = tavrel::MissingPluginPlan::make(Project::summarize(uses, nullptr), channels, {"Acme: Vox"});
    for (std::size_t i = 1; i < plan.items.size(); ++i)
        check(plan.items[i - 1].channelIndex < plan.items[i].channelIndex ||
              (plan.items[i - 1].channelIndex == plan.items[i].channelIndex && plan.items[i - 1].slot < plan.items[i].slot));
    return 0;
}
