#include "QVXCore/Logic/FolderKeeper.h"

#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <algorithm>
#include <mutex>

namespace tavrel::FolderKeeper {
namespace {

struct Keeper {
    std::mutex mutex;
    State state;
};

Keeper& keeper() {
    static Keeper instance;
    return instance;
}

}  // namespace

bool isActive() {
    auto& k = keeper();
    std::lock_guard lock(k.mutex);
    return k.state.periods > 0;
}

void begin() {
    // Not under our lock: the two locks are never held together.
    FolderMemory::forgetAll();
    auto& k = keeper();
    std::lock_guard lock(k.mutex);
    ++k.state.periods;
}

bool note(const std::vector<int>& openedStacks, bool hiddenShown) {
    auto& k = keeper();
    std::lock_guard lock(k.mutex);
    if (k.state.periods <= 0) return false;
    auto& kept = k.state.openedStacks;
    for (int stack : openedStacks)
        if (std::find(kept.begin(), kept.end(), stack) == kept.end()) kept.push_back(stack);
    if (hiddenShown) k.state.hiddenShown = true;
    return true;
}

int64_t restoreNow(TrackListSurface& surface) {
    auto& k = keeper();
    std::vector<int> stacks;
    bool hiddenShown = false;
    {
        std::lock_guard lock(k.mutex);
        stacks = std::exchange(k.state.openedStacks, {});
        hiddenShown = std::exchange(k.state.hiddenShown, false);
    }
    // Logic is driven with the lock released.
    int64_t shut = 0;
    if (!stacks.empty())
        shut = static_cast<int64_t>(stacks.size() - TrackListReader::shutStacks(stacks, surface).size());
    if (hiddenShown) surface.toggleHiddenTracks(false);
    return shut;
}

int64_t end(TrackListSurface& surface) {
    const int64_t shut = restoreNow(surface);
    auto& k = keeper();
    std::lock_guard lock(k.mutex);
    k.state.periods = std::max(0, k.state.periods - 1);
    return shut;
}

State state() {
    auto& k = keeper();
    std::lock_guard lock(k.mutex);
    return k.state;
}

void resetForTests() {
    auto& k = keeper();
    std::lock_guard lock(k.mutex);
    k.state = {};
}

}  // namespace tavrel::FolderKeeper
