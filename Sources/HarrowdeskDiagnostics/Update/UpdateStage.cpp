#include "Sources/HarrowdeskDiagnostics/Update/UpdateStage.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

using Update::UpdateArrival;

namespace ArrivalStage {

double smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return (3 - 2 * x) * x * x;
}

int steps(const UpdateArrival::Digit& digit) {
    if (!digit.rolls) return 0;
    return 10 + (((digit.to - digit.from) % 10) + 10) % 10;
}

double position(const UpdateArrival::Digit& digit, std::size_t index, std::size_t count, double t) {
    const double p = std::clamp((t - 0.4 - 0.07 * static_cast<double>(count - 1 - index)) / 1.25, 0.0, 1.0);
    return digit.from + steps(digit) * (1 - std::pow(1 - p, 4));
}

double rowWidth(const std::vector<UpdateArrival::Column>& columns) {
    double width = 0;
    for (const auto& column : columns)
        width += std::holds_alternative<UpdateArrival::Digit>(column) ? digitWidth : fixedWidth;
    return width;
}

double endsAfter(const UpdateArrival& arrival) { return arrival.notes.empty() ? 3.4 : 5.2; }

}  // namespace ArrivalStage

namespace {

QFont versionFont() {
    QFont font = TextStyle{ArrivalStage::digitSize, QFont::Thin, false, true}.font();
    return font;
}

QColor white(double level, double alpha = 1) { return QColor::fromRgbF(level, level, level, alpha); }

}  // namespace

UpdateArrivalStage::UpdateArrivalStage(UpdateArrival arrival, std::optional<double> fixedTime,
                                       std::function<void()> onDone, bool reduceMotion, QWidget* parent)
    : QWidget(parent), arrival_(std::move(arrival)), fixedTime_(fixedTime), onDone_(std::move(onDone)),
      reduce_(reduceMotion), began_(platform::clock().monotonicNow()) {
    setObjectName("arrivalStage");
    setFocusPolicy(Qt::StrongFocus);
    if (!fixedTime_) {
        // The timer goes by the notes the stage had when it appeared.
        endJob_ = MainScheduler::after(platform::Seconds(ArrivalStage::endsAfter(arrival_)), [this] {
            endJob_.reset();
            finish();
        });
        frames_.setInterval(16);
        connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        if (!reduce_) frames_.start();
    }
}

UpdateArrivalStage::~UpdateArrivalStage() {
    if (endJob_) MainScheduler::cancel(*endJob_);
    if (doneJob_) MainScheduler::cancel(*doneJob_);
}

void UpdateArrivalStage::setArrival(UpdateArrival arrival) {
    arrival_ = std::move(arrival);
    update();
}

double UpdateArrivalStage::elapsed() const {
    if (fixedTime_) return *fixedTime_;
    if (reduce_) return ArrivalStage::settleTime;
    return platform::Seconds(platform::clock().monotonicNow() - began_).count();
}

void UpdateArrivalStage::finish() {
    if (gone_) return;
    gone_ = true;
    fadeBegan_ = platform::clock().monotonicNow();
    if (!frames_.isActive() && !fixedTime_) frames_.start();
    doneJob_ = MainScheduler::after(platform::Seconds(0.32), [this] {
        doneJob_.reset();
        frames_.stop();
        if (onDone_) onDone_();
    });
}

void UpdateArrivalStage::mousePressEvent(QMouseEvent*) { finish(); }

void UpdateArrivalStage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) finish();
    else QWidget::keyPressEvent(event);
}

void UpdateArrivalStage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double opacity = 1;
    if (fadeBegan_) {
        const double s = platform::Seconds(platform::clock().monotonicNow() - *fadeBegan_).count() / 0.3;
        opacity = 1 - std::clamp(s * s, 0.0, 1.0);  // ease-in
    }
    p.setOpacity(opacity);
    p.fillRect(rect(), Qt::black);
    const double t = elapsed();
    using namespace ArrivalStage;

    const auto columns = arrival_.columns();
    const double rowW = rowWidth(columns);
    const std::size_t noteCount = std::min<std::size_t>(arrival_.notes.size(), 3);
    const QFont nameFont = Theme::label.font();
    const double headerH = 28 + 10 + themeLineHeight(nameFont);
    const double totalH = headerH + 34 + cell + 14 + 1 + 26 + 74;
    const double top = (height() - totalH) / 2;
    const double cx = width() / 2.0;

    // Header: the mark and the product's name.
    p.save();
    p.setOpacity(opacity * smooth((t - 0.1) / 0.4));
    Marks::SlitParts parts = Marks::slitMarkParts(28);
    p.translate(cx - 14, top);
    p.fillPath(parts.left, Marks::slitColour(ColourScheme::dark));
    p.fillPath(parts.right, Marks::slitColour(ColourScheme::dark));
    p.restore();
    p.save();
    p.setOpacity(opacity * smooth((t - 0.1) / 0.4));
    QFont name = nameFont;
    name.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    p.setFont(name);
    p.setPen(white(0.62));
    p.drawText(QRectF(0, top + 38, width(), themeLineHeight(nameFont)), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(tavrel::Text::lowercased(Edition::currentProductName())));
    p.restore();

    // The version row.
    const double rowTop = top + headerH + 34;
    const QFont font = versionFont();
    p.save();
    p.setOpacity(opacity * smooth((t - 0.3) / 0.3));
    p.setFont(font);
    p.setPen(white(0.95));
    double x = cx - rowW / 2;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (const auto* fixed = std::get_if<UpdateArrival::Fixed>(&columns[i])) {
            p.drawText(QRectF(x, rowTop, fixedWidth, cell), Qt::AlignCenter, QString::fromStdString(fixed->character));
            x += fixedWidth;
            continue;
        }
        const auto& digit = std::get<UpdateArrival::Digit>(columns[i]);
        const double at = position(digit, i, columns.size(), t);
        const double base = std::floor(at), frac = at - base;
        // The cell's three digits, faded out towards its top and bottom edges.
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
        QImage cellImage(QSize(static_cast<int>(std::ceil(digitWidth * ratio)), static_cast<int>(std::ceil(cell * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
        cellImage.setDevicePixelRatio(ratio);
        cellImage.fill(Qt::transparent);
        {
            QPainter c(&cellImage);
            c.setRenderHint(QPainter::Antialiasing);
            c.setRenderHint(QPainter::TextAntialiasing);
            c.setFont(font);
            c.setPen(white(0.95));
            for (int k = -1; k <= 1; ++k) {
                const int shown = ((static_cast<int>(base) + k) % 10 + 10) % 10;
                c.drawText(QRectF(0, (k - frac) * cell, digitWidth, cell), Qt::AlignCenter, QString::number(shown));
            }
            QLinearGradient mask(0, 0, 0, cell);
            mask.setColorAt(0, Qt::transparent);
            mask.setColorAt(0.16, Qt::black);
            mask.setColorAt(0.84, Qt::black);
            mask.setColorAt(1, Qt::transparent);
            c.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            c.fillRect(QRectF(0, 0, digitWidth, cell), mask);
        }
        p.drawImage(QRectF(x, rowTop, digitWidth, cell), cellImage);
        x += digitWidth;
    }
    p.restore();

    // The rule grows out from the middle.
    const double ruleTop = rowTop + cell + 14;
    const double ruleW = rowW * smooth((t - 1.55) / 0.45);
    p.fillRect(QRectF(cx - ruleW / 2, ruleTop, ruleW, 1), QColor::fromRgb(AccentTheme::currentHex()));

    // Notes rise into place.
    const double notesTop = ruleTop + 1 + 26;
    const QFont noteFont = Theme::body.font();
    p.setFont(noteFont);
    const double lineH = themeLineHeight(noteFont);
    for (std::size_t j = 0; j < noteCount; ++j) {
        const double s = smooth((t - 1.8 - 0.08 * static_cast<double>(j)) / 0.35);
        p.setOpacity(opacity * s);
        p.setPen(white(0.72));
        const QString line = QFontMetricsF(noteFont).elidedText(QString::fromStdString(arrival_.notes[j]),
                                                                Qt::ElideRight, width() - 40);
        p.drawText(QRectF(0, notesTop + j * (lineH + 9) + (1 - s) * 6, width(), lineH), Qt::AlignHCenter | Qt::AlignTop,
                   line);
    }
}

// MARK: Overlay

UpdateStageOverlay::UpdateStageOverlay(UpdateModel& update, QWidget* parent) : QWidget(parent), update_(update) {
    setObjectName("updateStageOverlay");
    curtainFrames_.setInterval(16);
    connect(&curtainFrames_, &QTimer::timeout, this, [this] {
        this->update();
        if (curtainOpacity() >= 1) curtainFrames_.stop();
    });
    token_.emplace(update_.observers, [this] {
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
}

void UpdateStageOverlay::rebuild() {
    if (update_.arrival && !stage_) {
        stage_ = new UpdateArrivalStage(*update_.arrival, std::nullopt, [this] {
            update_.arrival.reset();
            if (stage_) {
                stage_->hide();  // out of the way at once, gone at the next turn
                stage_->deleteLater();
            }
            stage_ = nullptr;
            update_.observers.notify();
        });
        stage_->setParent(this);
        stage_->setGeometry(rect());
        stage_->show();
        stage_->setFocus();  // Esc ends it
        update_.fillArrivalNotes();
    } else if (update_.arrival && stage_) {
        stage_->setArrival(*update_.arrival);
    }
    if (update_.leaving && !curtain_) {
        curtainBegan_ = platform::clock().monotonicNow();
        curtainFrames_.start();
    }
    curtain_ = update_.leaving;
    setAttribute(Qt::WA_TransparentForMouseEvents, !stage_ && !curtain_);
    // Over whatever the window holds while it shows something.
    if (stage_ || curtain_) raise();
    update();
}

void UpdateStageOverlay::resizeEvent(QResizeEvent*) {
    if (stage_) stage_->setGeometry(rect());
}

double UpdateStageOverlay::curtainOpacity() const {
    if (!curtain_) return 0;
    const double x = std::clamp(platform::Seconds(platform::clock().monotonicNow() - curtainBegan_).count() / 0.35,
                                0.0, 1.0);
    return x * x;  // ease-in
}

void UpdateStageOverlay::paintEvent(QPaintEvent*) {
    if (!curtain_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(curtainOpacity());
    p.fillRect(rect(), Qt::black);
    const auto parts = Marks::slitMarkParts(28);
    p.translate(width() / 2.0 - 14, height() / 2.0 - 14);
    p.fillPath(parts.left, Marks::slitColour(ColourScheme::dark));
    p.fillPath(parts.right, Marks::slitColour(ColourScheme::dark));
}

}  // namespace tavrel::app
