#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <string>

namespace tavrel::app {

// The listen page's horizontal inset, also the stem preview's row and ruler inset.
inline constexpr double listenHorizontalInset = 16;

namespace ListenLook {
inline constexpr double cornerRadius = 10;
inline constexpr double rulerHeight = 24;
// "m:ss", or "h:mm:ss" from an hour on; negative counts as 0.
QString clockText(double seconds);
// clockText of the seconds, then "." and the tenths, cut, never rounded.
QString tenthsClockText(double seconds);
// Spacing of the ruler's labelled ticks: the first of 1, 2, 5 … 600 s that
// lies at least 64 points apart; 1 for no duration or width.
double rulerStep(double duration, double width);
// The playhead's x: width × progress within 0 … width − 1.
double playheadX(double progress, double width);
// Accent fill and the ink on it, both following the appearance.
ThemeColour accentFill();
ThemeColour inkOnAccent();
}  // namespace ListenLook

// A player card: a dark streak band `barHeight` high holding `bar`, then
// `content`, on a rounded raised card. The band is always drawn dark.
class PlayerCardFrame final : public QWidget {
    Q_OBJECT
public:
    PlayerCardFrame(QString seed, double barHeight, QWidget* bar, QWidget* content, QWidget* parent = nullptr);
    void setSeed(QString seed);
    const QString& seed() const { return seed_; }
    QWidget* bar() const { return bar_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString seed_;
    double barHeight_;
    QWidget* bar_;
    QWidget* content_;
};

// The round play/pause button, 36 points; the space bar presses it.
class PlayCircle final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlayCircle(QWidget* parent = nullptr);
    void setPlaying(bool playing);
    bool playing() const { return playing_; }
    // The symbol shown now.
    std::string symbol() const { return playing_ ? "pause.fill" : "play.fill"; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent*) override;

private:
    bool playing_ = false;
};

// A round icon button of the card's bar, 30 points, white on the band.
class BarIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    BarIconButton(std::string symbol, QString help, QWidget* parent = nullptr);
    bool isHovered() const { return hover_; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::string symbol_;
    bool hover_ = false;
};

// "1:23.4 / 3:25" on the band, in white.
class TransportClock final : public QWidget {
    Q_OBJECT
public:
    explicit TransportClock(QWidget* parent = nullptr);
    void setTimes(double position, double duration);
    QString positionText() const { return ListenLook::tenthsClockText(position_); }
    QString durationText() const { return "/ " + ListenLook::clockText(duration_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double position_ = 0;
    double duration_ = 0;
};

// Ticks and clock labels across its width for `duration` seconds, 24 high.
class TimeRuler final : public QWidget {
    Q_OBJECT
public:
    explicit TimeRuler(QWidget* parent = nullptr);
    void setDuration(double seconds);
    double duration() const { return duration_; }
    QSize sizeHint() const override { return {200, static_cast<int>(ListenLook::rulerHeight)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double duration_ = 0;
};

// A playhead line with a head at `progress` of the width; takes no clicks.
class ListenPlayhead final : public QWidget {
    Q_OBJECT
public:
    explicit ListenPlayhead(QWidget* parent = nullptr);
    void setProgress(double progress, double top = 0);
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_ = 0;
    double top_ = 0;
};

}  // namespace tavrel::app
