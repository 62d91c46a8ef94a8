#pragma once

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QRectF>
#include <QTimer>

class QWidget;

namespace tavrel::app {

// The ease-out timing curve, cubic Bézier (0, 0) (0.58, 1): progress for a
// fraction of the duration, both in [0, 1]. Every move of the kit uses it.
double easeOut(double fraction);

// A number moving from `from` to `to` over `duration` seconds on the ease-out
// curve, read from the clock (a scroll position, an opacity); its owner
// repaints while it runs.
struct EasedValue {
    double from = 0;
    double to = 0;
    platform::MonoTime start{};
    double duration = 0;

    static EasedValue settled(double value) { return {value, value, {}, 0}; }
    static EasedValue towards(double from, double to, platform::MonoTime start, double duration) {
        return {from, to, start, duration};
    }
    double valueAt(platform::MonoTime now) const;
    bool runningAt(platform::MonoTime now) const;
};

// An ease-out move between off (0) and on (1) over a fixed duration, read
// from the injected clock. The owning widget is repainted while it runs.
// When pages are rendered to pictures it jumps to its end.
class Transition {
public:
    Transition(QWidget* owner, double duration, bool on = false);
    // Moves towards `on` from wherever it is now.
    void setTarget(bool on);
    bool target() const { return target_; }
    // 0 … 1, eased.
    double value() const;
    bool running() const;
    double duration() const { return duration_; }

private:
    double raw() const;
    QWidget* owner_;
    double duration_;
    bool target_;
    double from_;
    platform::MonoTime start_;
    QTimer* frames_;
};

// An ease-out move of a rectangle to a new place over a fixed duration (the
// tabs' underline, a progress fill), read from the injected clock. The
// first place is taken at once.
class Glide {
public:
    Glide(QWidget* owner, double duration);
    void moveTo(const QRectF& target);
    // Forgets the place: the next move is taken at once.
    void reset() { placed_ = false; }
    QRectF value() const;
    bool placed() const { return placed_; }
    const QRectF& target() const { return to_; }

private:
    QWidget* owner_;
    double duration_;
    bool placed_ = false;
    QRectF from_, to_;
    platform::MonoTime start_;
    QTimer* frames_;
};

// Mixes of two values, `t` from 0 (a) to 1 (b).
ThemeColour mix(const ThemeColour& a, const ThemeColour& b, double t);
double mix(double a, double b, double t);

}  // namespace tavrel::app
