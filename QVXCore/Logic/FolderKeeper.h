#pragma once

#include <cstdint>
#include <vector>

namespace tavrel {

class TrackListSurface;

// Keeping periods: a long job (the one-go tidy) lets several track-list
// operations leave the stacks they opened and the hidden tracks they showed,
// and puts them all back once at its end. Periods nest. One process-wide
// lock of its own, never held while Logic is driven.
namespace FolderKeeper {

bool isActive();

// Forgets the folder memory (the job is about to change the session), then
// opens a period.
void begin();

// Inside a period: records the stacks (first notice order, no repeats) and
// whether hidden tracks were shown, and returns true. Outside one: records
// nothing and returns false, and the caller puts things back itself.
bool note(const std::vector<int>& openedStacks, bool hiddenShown);

// Shuts what was noted (last to first) and hides hidden tracks again when
// they were shown, then closes one period (never below 0). Returns how many
// stacks it shut: each is a step in Logic's undo history that the job made.
int64_t end(TrackListSurface& surface);
// Shuts what was noted and hides hidden tracks again, as end() does, but
// leaves the period open: the job goes on keeping after it.
int64_t restoreNow(TrackListSurface& surface);

struct State {
    int periods = 0;
    std::vector<int> openedStacks;
    bool hiddenShown = false;
    bool operator==(const State&) const = default;
};
State state();

// Tests only.
void resetForTests();

}  // namespace FolderKeeper
}  // namespace tavrel
