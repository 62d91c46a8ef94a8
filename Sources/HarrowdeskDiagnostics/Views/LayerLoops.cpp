#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <cmath>

namespace tavrel::app {

namespace {
std::atomic<bool> renderingPictures{false};
}

bool isRenderingPictures() { return renderingPictures.load(); }
void setRenderingPictures(bool rendering) { renderingPictures.store(rendering); }

LayerLoop::LayerLoop(QWidget* parent) : QWidget(parent), start_(platform::clock().monotonicNow()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frames_.setInterval(1000 / 30);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double LayerLoop::elapsed() const {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
}

void LayerLoop::showEvent(QShowEvent*) {
    if (!isRenderingPictures()) frames_.start();
}

void LayerLoop::hideEvent(QHideEvent*) { frames_.stop(); }

void paintSpinnerArc(QPainter& painter, const QRectF& box, const QColor& colour, double turnDegrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.translate(box.center());
    painter.rotate(turnDegrees);
    const QRectF circle(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    // From the rightmost point, 70 % of the way round (Qt's angles run
    // anticlockwise; screen y runs down, so negative spans go clockwise).
    painter.drawArc(circle, 0, static_cast<int>(-0.7 * 360 * 16));
    painter.restore();
}

SpinnerLayer::SpinnerLayer(ThemeColour colour, QWidget* parent) : LayerLoop(parent), colour_(colour) {}

QRectF SpinnerLayer::ringRect(const QSizeF& bounds) {
    const double s = std::min(bounds.width(), bounds.height());
    return QRectF((bounds.width() - s) / 2 + 0.6, (bounds.height() - s) / 2 + 0.6, s - 1.2, s - 1.2);
}

double SpinnerLayer::turnAt(double seconds) {
    const double phase = std::fmod(std::max(0.0, seconds), period) / period;
    return phase == 0 ? 0 : -360 * phase;
}

void SpinnerLayer::setColour(ThemeColour colour) {
    colour_ = colour;
    update();
}

void SpinnerLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSpinnerArc(p, ringRect(size()), colour_.color(), isRenderingPictures() ? 0 : turnAt(elapsed()));
}

SweepLayer::SweepLayer(ThemeColour colour, double segment, double period, bool gradient, QWidget* parent)
    : LayerLoop(parent), colour_(colour), segment_(segment), period_(period), gradient_(gradient) {}

double SweepLayer::bandWidth(double width, double segment) { return segment > 1 ? segment : width * segment; }

double SweepLayer::centreAt(double seconds, double width, double bw, double period) {
    const double phase = period > 0 ? std::fmod(std::max(0.0, seconds), period) / period : 0;
    return -bw / 2 + phase * (width + bw);
}

void SweepLayer::paintEvent(QPaintEvent*) {
    if (width() <= 0) return;
    QPainter p(this);
    const double bw = bandWidth(width(), segment_);
    const double centre = centreAt(elapsed(), width(), bw, period_);
    const QRectF band(centre - bw / 2, 0, bw, height());
    const QColor c = colour_.color();
    if (gradient_) {
        QLinearGradient g(band.topLeft(), band.topRight());
        QColor clear = c;
        clear.setAlpha(0);
        g.setColorAt(0, clear);
        g.setColorAt(0.5, c);
        g.setColorAt(1, clear);
        p.fillRect(band, g);
    } else {
        p.fillRect(band, c);
    }
}

}  // namespace tavrel::app
