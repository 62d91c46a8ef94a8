#pragma once

#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tavrel {
namespace LogicTrackColor {

// What one colouring run changed in Logic's track list to get tracks on
// screen: the stacks it opened and whether it showed hidden tracks, so the
// run can put the list back when it ends. One per run, touched only by the
// run's thread.
class Reach {
public:
    // Over a fresh AXTrackListSurface for Logic's process.
    explicit Reach(int32_t pid);
    // Over a given surface (tests hand in memory surfaces).
    explicit Reach(std::shared_ptr<TrackListSurface> list);

    Reach(const Reach&) = delete;
    Reach& operator=(const Reach&) = delete;

    const std::shared_ptr<TrackListSurface> list;
    // Stacks opened on the way, in opening order, repeats kept.
    std::vector<int> opened;
    // Set once this run showed Logic's hidden tracks.
    bool hiddenShown = false;
};

// Page moves (and stack openings) one scroll to a track may spend.
inline constexpr int scrollBudget = 400;
// The pause after hidden tracks were shown, before looking again.
inline constexpr double hiddenShownPauseSeconds = 0.3;
// The pause after the selection was cleared.
inline constexpr double clearSelectionPauseSeconds = 0.3;
inline constexpr std::string_view finishStep = "colour: clear selection + finish";

// Records a stack opened while reaching a track.
void noteOpened(int number, Reach& reach);

// Scrolls the track's row on screen, opening the stacks that hide it. When
// that fails and this run has not shown hidden tracks yet, shows them once,
// waits 0.3 s and scrolls again. True when the row is on screen.
bool bringOnScreen(int number, Reach& reach);

// Puts the track list back as far as the reach recorded: a session tidy that
// keeps the list open takes the stacks and hidden tracks over; otherwise the
// opened stacks are shut (last first) and hidden tracks hidden again. Best
// effort; the reach's fields are left as they are.
void restoreReach(Reach& reach);

// Clears Logic's track selection (through the tracks header when there is
// one, then Edit > Select > Deselect All, then 0.3 s), unless asked not to,
// and restores the reach. Best effort; timed as "colour: clear selection +
// finish".
void finish(int32_t pid, Reach& reach, bool clearSelection = true);

}  // namespace LogicTrackColor
}  // namespace tavrel
