#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"

#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavrel::app {

Spinner::Spinner(double size, ThemeColour colour, QWidget* parent) : QWidget(parent), size_(size), colour_(colour) {
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("working"));
    if (!isRenderingPictures()) {
        loop_ = new SpinnerLayer(colour_, this);
        loop_->setGeometry(rect());
    }
}

QSize Spinner::sizeHint() const {
    const int s = static_cast<int>(std::ceil(size_));
    return {s, s};
}

void Spinner::paintEvent(QPaintEvent*) {
    if (loop_) return;
    QPainter p(this);
    // The still form: the circle fills the frame, the stroke centred on it.
    paintSpinnerArc(p, QRectF(0, 0, size_, size_), colour_.color());
}

StatusDot::StatusDot(bool on, QWidget* parent) : QWidget(parent), on_(on) { setFixedSize(6, 6); }

void StatusDot::setOn(bool on) {
    on_ = on;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, 6, 6);
    if (on_) {
        QPainterPath dot;
        dot.addEllipse(r);
        Paint::fill(p, dot, Theme::green);
    } else {
        Paint::strokeInside(p, r, 3, 1, Theme::grey);
    }
}

StatusMark::StatusMark(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusMark::sizeHint() const {
    switch (kind_) {
    case Kind::working: return {13, 13};
    case Kind::done: return {10, 10};
    case Kind::stopped: return {13, 13};
    case Kind::info: return {7, 7};
    }
    return {13, 13};
}

void StatusMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPointF c = r.center();
    QPainterPath disc;
    switch (kind_) {
    case Kind::working: {
        // The pulsing dot, in its still form: the dot and one ring.
        const double s = std::min(r.width(), r.height());
        QPainterPath dot;
        dot.addEllipse(c, 0.17 * s, 0.17 * s);
        Paint::fill(p, dot, AccentTheme::color());
        Paint::strokeInside(p, QRectF(c.x() - s * 0.35, c.y() - s * 0.35, s * 0.7, s * 0.7), s * 0.35, 1,
                            AccentTheme::color().opacity(0.5));
        break;
    }
    case Kind::done:
        Symbols::paint(p, "checkmark", QRectF(c.x() - 5, c.y() - 5, 10, 10), Theme::green.color());
        break;
    case Kind::stopped: {
        disc.addEllipse(r);
        Paint::fill(p, disc, Theme::red);
        const TextStyle bang{9, QFont::Black};
        const QSizeF size = Paint::textSize("!", bang);
        Paint::text(p, {c.x() - size.width() / 2, c.y() - size.height() / 2}, "!", bang, AccentTheme::inkOnAccent());
        break;
    }
    case Kind::info:
        disc.addEllipse(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7));
        Paint::fill(p, disc, Theme::amber);
        break;
    }
}

ThemeColour StatusLine::sentenceColour(StatusMark::Kind kind) {
    return kind == StatusMark::Kind::working ? Theme::grey : Theme::ink;
}

StatusLine::StatusLine(StatusMark::Kind kind, QString text, QStringList details, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    auto* markBox = new QWidget;
    markBox->setFixedSize(14, 15);
    auto* mark = new StatusMark(kind, markBox);
    const QSize m = mark->sizeHint();
    mark->setGeometry((14 - m.width()) / 2, 1 + (14 - m.height()) / 2, m.width(), m.height());
    row->addWidget(markBox, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->setContentsMargins(0, 0, 0, 0);
    sentence_ = new KitLabel(text, Theme::body, sentenceColour(kind));
    sentence_->setMaxLines(0);
    column->addWidget(sentence_);
    for (const QString& detail : details) {
        auto* line = new KitLabel(detail, Theme::small, Theme::grey);
        line->setMaxLines(2);
        column->addWidget(line);
    }
    row->addLayout(column, 1);
    row->addSpacing(16);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double t = 1.0 / Paint::pixelRatio(p);
    p.fillRect(QRectF(0, height() - t, width(), t), Theme::line.color());
}

ProgressLine::ProgressLine(std::optional<double> fraction, double width, QWidget* parent)
    : QWidget(parent), width_(width) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFraction(fraction);
}

void ProgressLine::setFraction(std::optional<double> fraction) {
    // From unknown to a value the fill appears at once; between values it slides.
    if (!fraction_) fill_.reset();
    fraction_ = fraction;
    if (fraction_) fill_.moveTo(QRectF(0, 0, fillWidth(*fraction_, width_), 1));
    if (!fraction_ && !isRenderingPictures() && !sweep_) {
        sweep_ = new SweepLayer(Theme::ink, 0.25, 1.4, false, this);
        placeSweep();
        sweep_->show();
    } else if (fraction_ && sweep_) {
        delete sweep_;
        sweep_ = nullptr;
    }
    update();
}

double ProgressLine::fillWidth(double fraction, double width) {
    return std::max(2.0, width * std::clamp(fraction, 0.0, 1.0));
}

QSize ProgressLine::sizeHint() const { return {static_cast<int>(std::ceil(width_)), 2}; }

void ProgressLine::placeSweep() {
    if (sweep_) sweep_->setGeometry(0, 0, static_cast<int>(std::ceil(width_)), 1);
}

void ProgressLine::resizeEvent(QResizeEvent*) { placeSweep(); }

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width_, 1), Theme::line.color());
    if (fraction_) p.fillRect(QRectF(0, 0, shownFillWidth(), 1), Theme::ink.color());
    else if (!sweep_) p.fillRect(QRectF(0, 0, width_ / 4, 1), Theme::ink.color());
}

ConfidenceBar::ConfidenceBar(double level, bool known, QWidget* parent)
    : QWidget(parent), level_(level), known_(known) {
    setFixedSize(30, 2);
    setAccessibleName(spokenLabel(level, known));
}

double ConfidenceBar::fillWidth(double level) {
    if (level <= 0) return 2;
    if (level > 1) return 30;
    return std::max(2.0, 30 * level);
}

double ConfidenceBar::fillOpacity(double level) { return std::clamp(0.45 + 0.55 * level, 0.0, 1.0); }

QString ConfidenceBar::spokenLabel(double level, bool known) {
    if (!known) return QStringLiteral("unidentified");
    return QString::asprintf("confidence %.0f percent", level * 100);
}

void ConfidenceBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, 30, 2), Theme::line.color());
    if (known_) p.fillRect(QRectF(0, 0, fillWidth(level_), 2), Theme::ink.opacity(fillOpacity(level_)).color());
}

}  // namespace tavrel::app
