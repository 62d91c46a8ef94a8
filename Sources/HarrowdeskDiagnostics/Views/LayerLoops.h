#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QRectF>
#include <QTimer>
#include <QWidget>

#include "Platform/System/Clock.h"

namespace tavrel::app {

// When the process renders pages to pictures, animated views draw a still frame.
bool isRenderingPictures();
void setRenderingPictures(bool rendering);

// Endless busy loops drawn from the injected clock: a timer only asks for a
// repaint, and each frame is a pure function of the time since the loop
// started, so tests move a manual clock and look. They take no clicks.
class LayerLoop : public QWidget {
    Q_OBJECT
public:
    explicit LayerLoop(QWidget* parent = nullptr);
    // Seconds since the loop started.
    double elapsed() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer frames_;
    platform::MonoTime start_;
};

// A 70 % arc that turns once every 0.9 s (negative sense: anticlockwise).
class SpinnerLayer final : public LayerLoop {
    Q_OBJECT
public:
    explicit SpinnerLayer(ThemeColour colour, QWidget* parent = nullptr);
    static constexpr double period = 0.9;
    // The ring's square: the smaller side, centred, inset by 0.6.
    static QRectF ringRect(const QSizeF& bounds);
    // Degrees turned at time t, in (−360, 0].
    static double turnAt(double seconds);
    void setColour(ThemeColour colour);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeColour colour_;
};

// A band sliding across from just outside the leading edge to just outside
// the trailing edge, once a period.
class SweepLayer final : public LayerLoop {
    Q_OBJECT
public:
    SweepLayer(ThemeColour colour, double segment = 0.25, double period = 1.4, bool gradient = false,
               QWidget* parent = nullptr);
    // `segment` above 1 is points, else a fraction of the width.
    static double bandWidth(double width, double segment);
    // The band's centre at time t: from −bw/2 to width + bw/2 in one period.
    static double centreAt(double seconds, double width, double bandWidth, double period);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeColour colour_;
    double segment_, period_;
    bool gradient_;
};

// Draws the still 70 % arc of a spinner in `box`.
void paintSpinnerArc(QPainter& painter, const QRectF& box, const QColor& colour, double turnDegrees = 0);

}  // namespace tavrel::app
