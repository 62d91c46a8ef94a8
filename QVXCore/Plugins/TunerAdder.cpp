#include "QVXCore/Plugins/TunerAdder.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Cleanup/LogicCleanupDriver.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::TunerAdder {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const Added& added) {
    return out << "Added(\"" << added.track << "\", " << (added.ok ? "ok" : "not ok") << ", \"" << added.said
               << "\")";
}

Choice choose(const std::set<std::string>& installedNames) {
    const std::string wanted = Text::lowercased("Auto-Tune Artist");
    for (const auto& name : installedNames)
        if (Text::lowercased(name).find(wanted) != std::string::npos) return {"Auto-Tune Artist", "Antares"};
    return {"Pitch Correction", std::nullopt};
}

std::vector<Track> tracksLacking(const std::vector<Track>& tracks, const std::set<std::string>& names) {
    std::vector<Track> out;
    for (const auto& track : tracks)
        if (!names.contains(track.name)) out.push_back(track);
    return out;
}

std::vector<Added> add(const Choice& plugin, const std::vector<Track>& tracks, int32_t pid,
                       const std::function<bool()>& stop) {
    std::vector<Added> out;
    for (const auto& track : tracks) {
        if (stop && stop()) break;
        if (!LogicCleanupDriver::clickTrackHeader(track.number, pid)) {
            out.push_back({track.name, false, std::string(notSelected)});
            continue;
        }
        const auto insertion = LogicMixer::insertPlugin(plugin.name, plugin.maker, pid);
        if (insertion.window) {
            const auto buttons = ChannelStripPresets::closeButtons(*insertion.window, closeButtonBudget);
            if (!buttons.empty()) {
                AXSafe::perform(buttons.front(), "AXPress", 0);
                pause(closePauseSeconds);
            }
        }
        if (insertion.change.kind == LogicStrip::Change::Kind::done)
            out.push_back({track.name, true, plugin.name + std::string(addedSuffix)});
        else
            out.push_back({track.name, false, insertion.change.sentence});
        pause(trackPauseSeconds);
    }
    return out;
}

}  // namespace tavrel::TunerAdder
