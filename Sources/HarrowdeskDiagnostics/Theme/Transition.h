#pragma once

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QRectF>
#include <QTimer>

class QWidget;

namespace tavrel::app {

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
