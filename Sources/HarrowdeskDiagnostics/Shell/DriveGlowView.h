#pragma once

#include <QConicalGradient>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace tavrel::app {

// What one overlay window shows: the glow along the screen's edges, the
// marker at the pointer and, on the first screen, the pill.
struct DriveGlow {
    QString label;
    QRect screenFrame;  // global coordinates, y down
    bool showsPill = false;
    double topInset = 0;
    bool showsPointer = true;
    std::optional<double> time;      // fixed for still pictures
    std::optional<QPointF> pointer;  // view coordinates, fixed for still pictures

    static constexpr const char* waitingText = "Waiting for you to pause \u00B7 esc to stop";
    static constexpr double frameSeconds = 1.0 / 30;

    // The grey bands turn once in 30 s, the white sweep once in 4 s.
    static QConicalGradient greyBands(double t, QPointF centre = {});
    static QConicalGradient whiteSweep(double t, QPointF centre = {});
    // The pill's words: the waiting line while a driver waits for the user
    // to keep still and no stop was asked for, live only.
    QString pillText(bool driverWaits, bool stopPressed) const;
    // The marker's centre: the fixed pointer, else the mouse when it is on
    // this screen.
    std::optional<QPointF> pointerIn(QPoint mouse) const;

    // Draws the whole picture at time t.
    void paint(QPainter& painter, QSize size, double t, std::optional<QPointF> marker, const QString& pill) const;
    // A still picture of the view.
    QImage render(QSize size) const;
};

// Seconds since 1 January 2001, the clock of the live animation.
double glowClock();

// The content of an overlay window; redraws at most 30 times a second
// while live.
class DriveGlowView final : public QWidget {
public:
    explicit DriveGlowView(DriveGlow glow, QWidget* parent = nullptr);
    const DriveGlow& glow() const { return glow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DriveGlow glow_;
    QTimer frames_;
};

}  // namespace tavrel::app
