#include "QVXCore/Logic/LogicTrackColorReach.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <utility>

namespace tavrel::LogicTrackColor {

Reach::Reach(int32_t pid) : list(std::make_shared<AXTrackListSurface>(pid)) {}

Reach::Reach(std::shared_ptr<TrackListSurface> list) : list(std::move(list)) {}

void noteOpened(int number, Reach& reach) { reach.opened.push_back(number); }

namespace {

bool scrollTo(int number, Reach& reach) {
    return TrackListReader::scrollToTrack(
        number, *reach.list, [&reach](int stack) { noteOpened(stack, reach); }, scrollBudget);
}

}  // namespace

bool bringOnScreen(int number, Reach& reach) {
    if (scrollTo(number, reach)) return true;
    if (reach.hiddenShown) return false;
    if (reach.list->toggleHiddenTracks(true) != true) return false;
    reach.hiddenShown = true;
    // The surface counts this as a fixed pause.
    reach.list->pause(hiddenShownPauseSeconds);
    return scrollTo(number, reach);
}

void restoreReach(Reach& reach) {
    DriveStop::PuttingBack puttingBack;
    // A session tidy that keeps the list open puts everything back itself.
    if (FolderKeeper::note(reach.opened, reach.hiddenShown)) return;
    if (!reach.opened.empty()) (void)TrackListReader::shutStacks(reach.opened, *reach.list);
    if (reach.hiddenShown) (void)reach.list->toggleHiddenTracks(false);
}

void finish(int32_t pid, Reach& reach, bool clearSelection) {
    const auto start = platform::clock().monotonicNow();
    if (clearSelection) {
        if (const auto header = TrackSelection::tracksHeader(pid)) (void)TrackSelection::select({}, *header);
        (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
        platform::clock().sleep(platform::Seconds(clearSelectionPauseSeconds));
    }
    restoreReach(reach);
    Stopwatch::record(finishStep, start);
}

}  // namespace tavrel::LogicTrackColor
