#pragma once

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Update/ModelObservers.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tavrel::app {

// The thin progress line: a fill and its end mark, or, without a share, a
// moving band (a still full line with reduced motion or in pictures).
class UpdateLine final : public QWidget {
    Q_OBJECT
public:
    UpdateLine(std::optional<double> fraction, double width, bool reduce, QWidget* parent = nullptr);
    double fillWidth() const;
    bool sweeps() const { return sweep_ != nullptr; }
    QSize sizeHint() const override { return {static_cast<int>(width_), 9}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<double> fraction_;
    double width_;
    QWidget* sweep_ = nullptr;
};

// The tick that draws itself from its left end when an update is ready.
class DrawnCheck final : public QWidget {
    Q_OBJECT
public:
    explicit DrawnCheck(QWidget* parent = nullptr);
    // The share of the stroke drawn now: 0.1 s still, then 0.3 s easing out.
    double drawn() const;
    QSize sizeHint() const override { return {16, 12}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    platform::MonoTime began_;
    QTimer frames_;
};

// The floating card of an update: offer, download, check, staged, failed.
// Present only while the model shows the card and its phase has a release.
class UpdateCard final : public QWidget {
    Q_OBJECT
public:
    UpdateCard(UpdateModel& update, bool busy, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isPresent() const { return present_; }
    void rebuild();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    UpdateModel& update_;
    bool busy_;
    bool present_ = false;
    QVBoxLayout* layout_;
    std::optional<ObserverToken> token_;
};

// The settings window's update line: version, status and "check now" or "show".
class UpdateSettingsLine final : public QWidget {
    Q_OBJECT
public:
    explicit UpdateSettingsLine(UpdateModel& update, QWidget* parent = nullptr);
    void rebuild();

private:
    UpdateModel& update_;
    std::optional<ObserverToken> token_;
};

}  // namespace tavrel::app
