#pragma once

#include "Platform/System/Clock.h"

namespace tavrel {

// The time and node budget of one accessibility walk. Host applications can
// block accessibility calls for minutes; the deadline is what keeps a walk
// from hanging with them.
struct AXBudget {
    platform::MonoTime deadline;
    int nodeCap = 0;
    int visited = 0;
    bool exhaustedByTime = false;
    bool exhaustedByCount = false;

    AXBudget(platform::MonoTime deadline, int nodeCap) : deadline(deadline), nodeCap(nodeCap) {}
    // A deadline `seconds` from now on the process clock.
    static AXBudget fromNow(platform::Seconds seconds, int nodeCap) {
        return AXBudget(platform::clock().deadlineAfter(seconds), nodeCap);
    }

    // Takes one node: false (noting why) when the deadline has come or the
    // cap is reached, else counts the node.
    bool take() {
        if (platform::clock().monotonicNow() >= deadline) {
            exhaustedByTime = true;
            return false;
        }
        if (visited >= nodeCap) {
            exhaustedByCount = true;
            return false;
        }
        ++visited;
        return true;
    }

    bool exhausted() const { return exhaustedByTime || exhaustedByCount; }
};

}  // namespace tavrel
