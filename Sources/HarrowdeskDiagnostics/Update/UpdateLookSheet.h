#pragma once

#include "QVXCore/Update/UpdateArrival.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tavrel::app {

class UpdateArrivalStage;

// One still frame of the arrival stage, clipped to a rounded rectangle.
class ArrivalStill final : public QWidget {
    Q_OBJECT
public:
    ArrivalStill(const Update::UpdateArrival& arrival, double time, QWidget* parent = nullptr);
    ~ArrivalStill() override;
    static constexpr QSize stillSize{560, 360};
    double time() const { return time_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double time_;
    // Drawn into this frame, never shown on its own.
    std::unique_ptr<UpdateArrivalStage> stage_;
};

// The developer's contact sheet of the update screens: the card of each
// model side by side, and below them the arrival at three moments.
class UpdateLookSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double stillTimes[] = {0.75, 1.15, 3.2};

    // The models outlive the sheet.
    UpdateLookSheet(const std::vector<UpdateModel*>& models, const Update::UpdateArrival& arrival,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tavrel::app
