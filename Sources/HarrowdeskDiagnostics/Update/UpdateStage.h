#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Update/UpdateArrival.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Update/ModelObservers.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrel::app {

// The arrival stage's picture as plain functions of the time t.
namespace ArrivalStage {
inline constexpr double digitSize = 112, digitWidth = 67.2, fixedWidth = 33.6, cell = 134.4;
inline constexpr double settleTime = 2.4;  // the finished picture
double smooth(double x);
// 10 + (to − from) mod 10 when the column rolls, else 0.
int steps(const Update::UpdateArrival::Digit& digit);
// The digit's position at t, column `index` of `count`.
double position(const Update::UpdateArrival::Digit& digit, std::size_t index, std::size_t count, double t);
double rowWidth(const std::vector<Update::UpdateArrival::Column>& columns);
// Seconds until the stage ends by itself: 3.4, 5.2 with notes.
double endsAfter(const Update::UpdateArrival& arrival);
}  // namespace ArrivalStage

// The greeting after an update: the mark and name, the version rolling
// like an odometer, an accent rule and up to three notes. A click or Esc
// ends it; otherwise it ends by itself. Drawn from the injected clock.
class UpdateArrivalStage final : public QWidget {
    Q_OBJECT
public:
    UpdateArrivalStage(Update::UpdateArrival arrival, std::optional<double> fixedTime, std::function<void()> onDone,
                       bool reduceMotion = false, QWidget* parent = nullptr);
    ~UpdateArrivalStage() override;
    void setArrival(Update::UpdateArrival arrival);
    // The time the picture shows.
    double elapsed() const;
    // Fades out, then calls onDone 0.32 s later; once.
    void finish();
    bool gone() const { return gone_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    Update::UpdateArrival arrival_;
    std::optional<double> fixedTime_;
    std::function<void()> onDone_;
    bool reduce_;
    bool gone_ = false;
    platform::MonoTime began_;
    std::optional<platform::MonoTime> fadeBegan_;
    std::optional<MainScheduler::JobId> endJob_, doneJob_;
    QTimer frames_;
};

// Lies over the whole window: the arrival stage while the model has one,
// and the black curtain while the application leaves for an install.
class UpdateStageOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit UpdateStageOverlay(UpdateModel& update, QWidget* parent = nullptr);
    UpdateArrivalStage* stage() const { return stage_; }
    bool showsCurtain() const { return curtain_; }
    // The curtain's opacity now: it eases in over 0.35 s, so it is whole
    // before the application quits 0.4 s after it begins to leave.
    double curtainOpacity() const;
    void rebuild();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    UpdateModel& update_;
    UpdateArrivalStage* stage_ = nullptr;
    bool curtain_ = false;
    platform::MonoTime curtainBegan_{};
    QTimer curtainFrames_;
    std::optional<ObserverToken> token_;
};

}  // namespace tavrel::app
