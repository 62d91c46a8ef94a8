#pragma once

#include "QVXCore/Monitor/MonitorChain.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tavrel::app {

class MonitorModel;
class StreakMaterial;

// Runs `refresh` on `widget` once after each publish of the model (queued,
// so it reads the new values); nothing once the widget is gone.
void observeMonitor(MonitorModel& model, QWidget* widget, std::function<void()> refresh);

// The compact meter: two thin bars, L over R, each with its letter and level.
class OutputMeter final : public QWidget {
    Q_OBJECT
public:
    explicit OutputMeter(QWidget* parent = nullptr);
    void setLevels(float left, float right);
    float left() const { return left_; }
    float right() const { return right_; }
    // The bar's track rectangle of a row (0 left, 1 right).
    QRectF barRect(int row) const;
    QSize sizeHint() const override { return {240, 31}; }
    QSize minimumSizeHint() const override { return {80, 31}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float left_ = -90;
    float right_ = -90;
};

// The tall meter: two segmented bars with a dB scale, and the loudest peak
// of each channel, cleared by a click.
class TallMeter final : public QWidget {
    Q_OBJECT
public:
    explicit TallMeter(MonitorModel& model, QWidget* parent = nullptr);
    QAbstractButton& maxButton() const { return *maxButton_; }
    // The height of the bars' reader.
    double readerHeight() const;
    QSize sizeHint() const override { return {240, 200}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    MonitorModel& model_;
    QAbstractButton* maxButton_;
};

// The row of listening-channel buttons, sharing the width equally.
class ChannelButtons final : public QWidget {
    Q_OBJECT
public:
    ChannelButtons(MonitorModel& model, std::vector<MonitorChain::Channel> order, QWidget* parent = nullptr);
    const std::vector<MonitorChain::Channel>& order() const { return order_; }
    QAbstractButton& button(int index) const { return *buttons_[static_cast<std::size_t>(index)]; }
    QSize sizeHint() const override { return {324, 30}; }
    QSize minimumSizeHint() const override { return {120, 30}; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    MonitorModel& model_;
    std::vector<MonitorChain::Channel> order_;
    std::vector<QAbstractButton*> buttons_;
};

// The live spectrum from 20 Hz to 20 kHz in five bands with their keys;
// clicking a band's column solos it, Alt-click solos it alone.
class BandSpectrum final : public QWidget {
    Q_OBJECT
public:
    BandSpectrum(MonitorModel& model, bool large, QWidget* parent = nullptr);
    std::optional<int> hover() const { return hover_; }
    bool large() const { return large_; }
    QSize sizeHint() const override { return {324, 150}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    void setHover(std::optional<int> band);
    MonitorModel& model_;
    bool large_;
    std::optional<int> hover_;
    std::optional<int> pressed_;
};

// The compact monitor: band spectrum (150 high), channel buttons (30 high)
// and the compact meter, 14 points apart, each of the ends optional.
class MonitorPanel final : public QWidget {
    Q_OBJECT
public:
    MonitorPanel(MonitorModel& model, bool showsSpectrum, bool showsMeter, QWidget* parent = nullptr);
    BandSpectrum* spectrum() const { return spectrum_; }
    ChannelButtons* channelButtons() const { return buttons_; }
    OutputMeter* meter() const { return meter_; }
    static constexpr int spacing = 14;
    static constexpr int spectrumHeight = 150;

private:
    MonitorModel& model_;
    BandSpectrum* spectrum_ = nullptr;
    ChannelButtons* buttons_ = nullptr;
    OutputMeter* meter_ = nullptr;
};

}  // namespace tavrel::app
