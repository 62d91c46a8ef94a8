#pragma once

#include "Platform/System/Clock.h"

namespace tavrel::app {

// The ease-out timing curve, cubic Bézier (0, 0) (0.58, 1): progress for a
// fraction of the duration, both in [0, 1].
double easeOut(double fraction);

// A number moving from `from` to `to` over `duration` seconds on the ease-out
// curve, read from the clock; widgets repaint while it runs.
struct Glide {
    double from = 0;
    double to = 0;
    platform::MonoTime start{};
    double duration = 0;

    static Glide settled(double value) { return {value, value, {}, 0}; }
    static Glide towards(double from, double to, platform::MonoTime start, double duration) {
        return {from, to, start, duration};
    }
    double valueAt(platform::MonoTime now) const;
    bool runningAt(platform::MonoTime now) const;
};

}  // namespace tavrel::app
