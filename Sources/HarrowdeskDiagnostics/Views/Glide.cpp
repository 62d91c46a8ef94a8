#include "Sources/HarrowdeskDiagnostics/Views/Glide.h"

#include <algorithm>
#include <chrono>

namespace tavrel::app {

namespace {
constexpr double x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;

double bezier(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
}  // namespace

double easeOut(double fraction) {
    const double x = std::clamp(fraction, 0.0, 1.0);
    if (x == 0 || x == 1) return x;
    // x(t) rises monotonically: bisect for the curve parameter.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bezier(t, x1, x2) < x) lo = t;
        else hi = t;
    }
    return bezier(t, y1, y2);
}

double Glide::valueAt(platform::MonoTime now) const {
    if (duration <= 0) return to;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    return from + (to - from) * easeOut(elapsed / duration);
}

bool Glide::runningAt(platform::MonoTime now) const {
    return duration > 0 && std::chrono::duration<double>(now - start).count() < duration;
}

}  // namespace tavrel::app
