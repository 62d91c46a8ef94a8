// The pass over every tuner of Logic's mixer: refusals before anything is
// touched, the saved-project shortcut for read passes, one slot after
// another, and the mixer scrolled back and hidden again on every way out.

#include "QVXCore/Strips/LogicTuners.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Audio/TunerFile.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Plugins/ProjectPlugins.h"

namespace tavrel::LogicTuners {

namespace {

platform::MonoTime now() { return platform::clock().monotonicNow(); }

constexpr std::string_view autoTunePrefix = "Auto-Tune";
constexpr std::string_view vocalPrefix = "Auto-Tune V";

std::optional<LogicDocumentState> frontDocument(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    return LogicDocument::stateOfWindow(*window);
}

bool showsProject(int32_t pid, const std::filesystem::path& project) {
    const auto state = frontDocument(pid);
    return state && state->url && resolvedFilePath(project, state->url);
}

void hideMixer(bool showed, int32_t pid) {
    if (!showed) return;
    const auto start = now();
    if (LogicMixer::mixerArea(pid)) LogicMixer::hide(pid);
    Stopwatch::record("tuners: hide the mixer", start);
}

}  // namespace

std::vector<Slot> tunerSlots(const std::vector<LogicMixer::Channel>& channels,
                             const std::optional<std::unordered_set<Slot>>& only) {
    std::vector<Slot> slots;
    for (const auto& channel : channels)
        for (auto& slot : slotsOfChannel(channel.index, channel.name, channel.inserts))
            if (!only || only->contains(slot)) slots.push_back(std::move(slot));
    return slots;
}

std::optional<Tuners::Setting> settingFromProjectFile(const std::optional<std::filesystem::path>& project,
                                                      const std::vector<Slot>& slots, int32_t pid) {
    if (!project) return std::nullopt;
    const auto state = frontDocument(pid);
    if (!state || state->edited != false) return std::nullopt;
    const auto settings = TunerFile::settings(*project);
    if (!settings) return std::nullopt;
    for (const auto& use : ProjectPlugins::usesInProject(*project))
        if (use.name.starts_with(vocalPrefix)) return std::nullopt;
    const auto autoTunes = std::ranges::count_if(slots, [](const Slot& s) { return s.shown.starts_with(autoTunePrefix); });
    if (autoTunes == 0 || static_cast<std::size_t>(autoTunes) != settings->size()) return std::nullopt;
    for (const auto& setting : *settings)
        if (!(setting == settings->front())) return std::nullopt;
    return settings->front();
}

Pass setKeyAndScale(int32_t pid, const std::optional<std::filesystem::path>& project,
                    const std::optional<std::unordered_set<Slot>>& only, const std::optional<Tuners::Key>& key,
                    const Log& log, const Progress& progress) {
    DriveStop::Drive drive;
    if (!LogicFront::bringForward(pid, bringForwardSeconds))
        return Pass::refused(LogicFront::unreachableMessage());
    if (project && !showsProject(pid, *project)) return Pass::refused(std::string(otherProjectSentence));

    const auto shownNow = LogicMixer::show(pid);
    if (!shownNow) return Pass::refused(std::string(mixerNotShownSentence));
    const bool showed = *shownNow;

    const auto mixer = LogicMixer::mixerArea(pid);
    const auto position = mixer ? LogicMixer::firstStripX(*mixer) : std::nullopt;
    if (!mixer || !position) {
        hideMixer(showed, pid);
        return Pass::refused(std::string(mixerNotReadSentence));
    }
    auto start = now();
    const auto reading = LogicMixer::read(pid);
    Stopwatch::record("tuners: read the mixer", start);
    if (!reading || reading->channels.empty()) {
        hideMixer(showed, pid);
        return Pass::refused(std::string(mixerNotReadSentence));
    }

    const auto slots = tunerSlots(reading->channels, only);
    std::optional<Tuners::Setting> saved;
    if (!key) {
        saved = settingFromProjectFile(project, slots, pid);
        if (saved && log) log("file: every Auto-Tune Artist reads " + saved->name() + "; no window opened for them");
    }

    Pass pass{{}, reading->unreadable, std::nullopt};
    SliderMaps maps;
    const int total = static_cast<int>(slots.size());
    for (int i = 0; i < total; ++i) {
        if (DriveStop::wasPressed()) {
            pass.problem = std::string(DriveStop::message);
            break;
        }
        const auto& slot = slots[static_cast<std::size_t>(i)];
        if (saved && slot.shown.starts_with(autoTunePrefix))
            pass.found.push_back({slot, {Tuners::Outcome::Read{*saved}}, "Key", "Scale"});
        else
            pass.found.push_back(handleSlot(slot, *mixer, key, pid, maps, log));
        if (progress) progress(i + 1, total);
    }

    start = now();
    {
        // Esc stopped the slots, not the way back.
        DriveStop::PuttingBack puttingBack;
        LogicMixer::scrollTo(*mixer, *position);
        Stopwatch::record("tuners: scroll the mixer back", start);
        hideMixer(showed, pid);
    }
    return pass;
}

}  // namespace tavrel::LogicTuners
