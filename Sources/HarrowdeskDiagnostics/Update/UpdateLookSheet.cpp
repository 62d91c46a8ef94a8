#include "Sources/HarrowdeskDiagnostics/Update/UpdateLookSheet.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateStage.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrel::app {

ArrivalStill::ArrivalStill(const Update::UpdateArrival& arrival, double time, QWidget* parent)
    : QWidget(parent), time_(time), stage_(std::make_unique<UpdateArrivalStage>(arrival, time, [] {})) {
    setObjectName("arrivalStill");
    setFixedSize(stillSize);
    stage_->resize(stillSize);
}

ArrivalStill::~ArrivalStill() = default;

void ArrivalStill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
    QImage frame((QSizeF(stillSize) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    stage_->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    p.setClipPath(Paint::rounded(QRectF(rect()), 10));
    p.drawImage(QRectF(rect()), frame);
}

UpdateLookSheet::UpdateLookSheet(const std::vector<UpdateModel*>& models, const Update::UpdateArrival& arrival,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName("updateLookSheet");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(28);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(24);
    for (auto* model : models) cards->addWidget(new UpdateCard(*model, false, this), 0, Qt::AlignTop);
    cards->addStretch(1);
    column->addLayout(cards);

    auto* stills = new QHBoxLayout;
    stills->setSpacing(16);
    for (double time : stillTimes) stills->addWidget(new ArrivalStill(arrival, time, this), 0, Qt::AlignVCenter);
    stills->addStretch(1);
    column->addLayout(stills);
    column->addStretch(1);
}

void UpdateLookSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::ground.color());
}

}  // namespace tavrel::app
