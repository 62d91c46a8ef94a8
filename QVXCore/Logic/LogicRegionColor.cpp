#include "QVXCore/Logic/LogicRegionColor.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Logic/RegionSelection.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <memory>

namespace tavrel::LogicRegionColor {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

void deselectAll(int32_t pid) {
    ActionMarks::Action action;
    (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
}

void bringLogicForward(int32_t pid) {
    if (!LogicFront::isFrontmost(pid)) (void)LogicFront::bringForward(pid, bringForwardSeconds);
}

// Puts the track list back however the run ends.
class RestoreOnExit {
public:
    explicit RestoreOnExit(LogicTrackColor::Reach& reach) : reach_(reach) {}
    ~RestoreOnExit() { LogicTrackColor::restoreReach(reach_); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    LogicTrackColor::Reach& reach_;
};

// One batch: the tracks visible together are selected, checked to have
// selected no other regions, coloured, and read back or deselected. False
// when the run ends here.
bool colourBatch(const std::vector<int64_t>& batch, const platform::AXElement& header, int32_t pid,
                 EveryRegion& record) {
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) {
        record.stopped = std::move(wait.sentence);
        return false;
    }
    bool selected = false;
    {
        Stopwatch::Lap lap{std::string(selectTracksStep)};
        TrackSelection::Selection numbers;
        for (const auto number : batch) numbers.insert(static_cast<int>(number));
        selected = TrackSelection::select(numbers, header);
    }
    if (!selected) {
        record.stopped = notSelectedSentence(batch);
        return false;
    }
    {
        Stopwatch::Lap lap{std::string(fixedWaitStep)};
        pause(selectSettleSeconds);
    }
    std::vector<LogicRegions::Region> regions;
    {
        Stopwatch::Lap lap{std::string(readRegionsStep)};
        regions = LogicRegions::read(pid);
    }
    const TrackSet wanted(batch.begin(), batch.end());
    // Logic selects a track's regions with the track; one of another track
    // selected as well would be coloured too.
    if (std::ranges::any_of(regions, [&](const auto& r) { return r.selected && !wanted.contains(r.trackNumber); })) {
        deselectAll(pid);
        record.stopped = std::string(otherRegionsSelectedSentence);
        return false;
    }
    const auto batchSelected = std::ranges::count_if(regions, &LogicRegions::Region::selected);
    record.selected += batchSelected;

    bool pressed = false;
    {
        Stopwatch::Lap lap{std::string(colourCommandStep)};
        pressed = pressAndWait(pid, record);
    }
    if (record.stopped) return false;
    // The command was there for an earlier batch and has gone: this batch
    // keeps its colours, and the record says so rather than counting its
    // regions among those the command was pressed for.
    if (!pressed) {
        record.notPressed.insert(record.notPressed.end(), batch.begin(), batch.end());
        record.selected -= batchSelected;
    }

    if (Verify::isOn()) {
        Stopwatch::Lap lap{std::string(readBackStep)};
        readBack(wanted, pid, record);
        return record.mismatched.empty() && !record.stopped;
    }
    clearSelection(pid);
    return true;
}

EveryRegion runForTracks(const TrackSet& tracks, int32_t pid, LogicTrackColor::Reach& reach) {
    EveryRegion record;
    RestoreOnExit restore(reach);
    std::vector<int64_t> remaining(tracks.begin(), tracks.end());
    for (int turn = 0; turn < turnLimit && !remaining.empty(); ++turn) {
        if (DriveStop::isPressed()) {
            record.stopped = std::string(DriveStop::message);
            return record;
        }
        const int64_t first = remaining.front();
        bool onScreen = false;
        {
            Stopwatch::Lap lap{std::string(bringOnScreenStep)};
            onScreen = LogicTrackColor::bringOnScreen(static_cast<int>(first), reach);
        }
        const auto header = onScreen ? TrackSelection::tracksHeader(pid) : std::nullopt;
        TrackSet visible;
        if (header)
            for (const auto& row : TrackSelection::trackHeaders(*header)) visible.insert(row.number);
        // A row the list calls on screen but the header does not hold could
        // never join a batch; it would be tried again every turn.
        if (!header || !visible.contains(first)) {
            record.unreachable.push_back(first);
            remaining.erase(remaining.begin());
            continue;
        }

        std::vector<int64_t> batch;
        std::erase_if(remaining, [&](int64_t number) {
            if (!visible.contains(number)) return false;
            batch.push_back(number);
            return true;
        });
        if (!colourBatch(batch, *header, pid, record)) break;
    }
    if (!record.stopped) record.leftOver = remaining;
    return record;
}

EveryRegion runForEveryRegion(int32_t pid) {
    EveryRegion record;
    if (LogicRegions::readWithElements(pid).empty()) {
        record.stopped = std::string(noRegionInViewSentence);
        return record;
    }
    const auto buttons = TracksAreaMenus::findAnchor(pid);
    const auto edit = buttons.find("Edit");
    if (edit == buttons.end()) {
        record.stopped = std::string(editMenuSentence);
        return record;
    }
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) {
        record.stopped = std::move(wait.sentence);
        return record;
    }
    const auto opened = TracksAreaMenus::openContextMenu(edit->second, pid);
    if (!opened) {
        record.stopped = std::string(editMenuSentence);
        return record;
    }
    const auto item = TracksAreaMenus::itemAtPath(opened->menu, {"Select", "All"});
    if (!item) {
        (void)TracksAreaMenus::cancelMenu(opened->menu, edit->second, pid);
        record.stopped = std::string(selectAllMissingSentence);
        return record;
    }
    LogicRegionNaming::pressTracksAreaCommand(*item);

    for (int read = 0; read < selectAllReads; ++read) {
        pause(selectAllPauseSeconds);
        const auto regions = LogicRegions::read(pid);
        record.selected = std::ranges::count_if(regions, &LogicRegions::Region::selected);
        if (regions.empty() || record.selected != static_cast<int64_t>(regions.size())) continue;
        (void)pressAndWait(pid, record);
        if (record.stopped) return record;
        if (Verify::isOn())
            readBack(std::nullopt, pid, record);
        else
            clearSelection(pid);
        return record;
    }
    record.stopped = std::string(selectAllFailedSentence);
    return record;
}

}  // namespace

std::string notSelectedSentence(const std::vector<int64_t>& batch) {
    return fmt::format("tracks {} could not be selected.", fmt::join(batch, ", "));
}

EveryRegion run(const std::optional<TrackSet>& tracks, int32_t pid, std::shared_ptr<TrackListSurface> list) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    bringLogicForward(pid);
    if (!tracks) return runForEveryRegion(pid);
    if (tracks->empty()) return {};
    auto reach = list ? std::make_unique<LogicTrackColor::Reach>(std::move(list))
                      : std::make_unique<LogicTrackColor::Reach>(pid);
    return runForTracks(*tracks, pid, *reach);
}

EveryRegion run(const std::optional<TrackSet>& tracks, int32_t pid) { return run(tracks, pid, nullptr); }

EveryRegion runEveryRegion(int32_t pid) { return run(std::nullopt, pid); }

}  // namespace tavrel::LogicRegionColor
