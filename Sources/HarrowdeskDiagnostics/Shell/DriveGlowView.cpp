#include "Sources/HarrowdeskDiagnostics/Shell/DriveGlowView.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace tavrel::app {

namespace {

constexpr double radius = 11;

// A soft blur: the layer shrunk by the radius and drawn back smoothly.
QImage blurred(const QImage& layer, double blur) {
    if (blur < 1) return layer;
    const double factor = std::max(1.0, blur / 2);
    const QSize small(std::max(1, int(layer.width() / factor)), std::max(1, int(layer.height() / factor)));
    return layer.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(layer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPainterPath roundedInside(QSizeF size, double inset) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(inset, inset), size - QSizeF(2 * inset, 2 * inset)),
                        std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    return path;
}

// A stroke drawn inside the rectangle's edge, `width` wide.
void strokeInside(QPainter& painter, QSizeF size, double width, const QBrush& brush, double inset = 0) {
    painter.setPen(QPen(brush, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedInside(size, inset + width / 2));
}

void drawSparkle(QPainter& painter, QPointF centre, double size, QColor colour) {
    const double r = size / 2;
    QPainterPath star;
    star.moveTo(centre + QPointF(0, -r));
    star.quadTo(centre, centre + QPointF(r, 0));
    star.quadTo(centre, centre + QPointF(0, r));
    star.quadTo(centre, centre + QPointF(-r, 0));
    star.quadTo(centre, centre + QPointF(0, -r));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(star);
}

}  // namespace

double glowClock() {
    // 978307200: 1 January 2001 in seconds since 1970.
    const auto since = platform::clock().now().time_since_epoch();
    return std::chrono::duration<double>(since).count() - 978307200.0;
}

QConicalGradient DriveGlow::greyBands(double t, QPointF centre) {
    static constexpr double stops[][2] = {{0.0, 0.78},  {0.07, 0.42}, {0.13, 0.92}, {0.21, 0.36}, {0.29, 0.70},
                                          {0.36, 0.30}, {0.45, 0.86}, {0.53, 0.40}, {0.61, 0.96}, {0.69, 0.34},
                                          {0.77, 0.74}, {0.85, 0.38}, {0.93, 0.88}, {1.0, 0.78}};
    // Qt's angles go anticlockwise; the bands turn clockwise as on screen.
    QConicalGradient gradient(centre, -std::fmod(12 * t, 360.0));
    for (const auto& [at, grey] : stops) gradient.setColorAt(1 - at, QColor::fromRgbF(grey, grey, grey));
    return gradient;
}

QConicalGradient DriveGlow::whiteSweep(double t, QPointF centre) {
    static constexpr double stops[][2] = {{0.0, 0},  {0.05, 0}, {0.085, 1.0}, {0.12, 0},
                                          {0.55, 0}, {0.58, 0.45}, {0.61, 0},  {1.0, 0}};
    QConicalGradient gradient(centre, -std::fmod(90 * t, 360.0));
    for (const auto& [at, alpha] : stops) gradient.setColorAt(1 - at, QColor::fromRgbF(1, 1, 1, alpha));
    return gradient;
}

QString DriveGlow::pillText(bool driverWaits, bool stopPressed) const {
    if (!time && driverWaits && !stopPressed) return waitingText;
    return label;
}

std::optional<QPointF> DriveGlow::pointerIn(QPoint mouse) const {
    if (pointer) return pointer;
    if (!screenFrame.contains(mouse)) return std::nullopt;
    return QPointF(mouse - screenFrame.topLeft());
}

void DriveGlow::paint(QPainter& painter, QSize size, double t, std::optional<QPointF> marker,
                      const QString& pill) const {
    const QSizeF area(size);
    const QPointF centre(area.width() / 2, area.height() / 2);

    // The glow: five strokes in one layer, blurred where asked, added onto
    // what lies beneath so that it only ever lightens.
    QImage glow(size, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    auto layer = [&](double width, const QBrush& brush, double blur, double opacity) {
        QImage stroke(size, QImage::Format_ARGB32_Premultiplied);
        stroke.fill(Qt::transparent);
        {
            QPainter p(&stroke);
            p.setRenderHint(QPainter::Antialiasing);
            strokeInside(p, area, width, brush);
        }
        QPainter p(&glow);
        p.setOpacity(opacity);
        p.drawImage(0, 0, blurred(stroke, blur));
    };
    layer(26, greyBands(t, centre), 22, 0.45);
    layer(44, whiteSweep(t, centre), 30, 0.95);
    layer(5, greyBands(t, centre), 0, 1);
    layer(5, whiteSweep(t, centre), 1.5, 1);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::Antialiasing);
        strokeInside(p, area, 0.5, QColor::fromRgbF(1, 1, 1, 0.35), 4.5);
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.drawImage(0, 0, glow);
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);

    if (showsPointer && marker) {
        const double p = 0.5 + 0.5 * std::sin(3.2 * t);
        const QPointF topLeft = *marker - QPointF(23, 23);
        QImage halo(QSize(70, 70), QImage::Format_ARGB32_Premultiplied);
        halo.fill(Qt::transparent);
        {
            QPainter h(&halo);
            h.setRenderHint(QPainter::Antialiasing);
            h.setPen(Qt::NoPen);
            h.setBrush(QColor::fromRgbF(1, 1, 1, 0.10 + 0.06 * p));
            h.drawEllipse(QRectF(12, 12, 46, 46));
        }
        painter.drawImage(topLeft - QPointF(12, 12), blurred(halo, 6));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.6), 4));
        painter.drawEllipse(QRectF(topLeft + QPointF(8.75, 8.75), QSizeF(28.5, 28.5)));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.75), 1.5));
        painter.drawEllipse(QRectF(topLeft + QPointF(8.75, 8.75), QSizeF(28.5, 28.5)));
        const QPointF badge = topLeft + QPointF(34 + 9, 34 + 9);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.3));
        painter.drawEllipse(badge, 12, 12);
        painter.setBrush(Qt::white);
        painter.drawEllipse(badge, 9, 9);
        drawSparkle(painter, badge, 10, Qt::black);
    }

    if (showsPill) {
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(pill);
        const double width = 14 + 11 + 8 + textWidth + 14;
        const double height = std::max(metrics.height(), 11.0) + 14;
        const QRectF capsule((area.width() - width) / 2, topInset + 10, width, height);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.25), 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule.adjusted(-2, -2, 2, 2), height / 2 + 2, height / 2 + 2);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35), 1));
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.82));
        painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
        const double sparkle = 0.7 + 0.3 * std::sin(2.4 * t);
        drawSparkle(painter, QPointF(capsule.left() + 14 + 5.5, capsule.center().y()), 11,
                    QColor::fromRgbF(1, 1, 1, std::clamp(sparkle, 0.0, 1.0)));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(capsule.left() + 14 + 11 + 8, capsule.top(), textWidth + 1, capsule.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, pill);
    }
}

QImage DriveGlow::render(QSize size) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x1c, 0x1f, 0x26));
    QPainter painter(&image);
    const double t = time.value_or(glowClock());
    paint(painter, size, t, pointerIn(QCursor::pos()), pillText(UserActivity::isWaiting(), DriveStop::wasPressed()));
    return image;
}

DriveGlowView::DriveGlowView(DriveGlow glow, QWidget* parent) : QWidget(parent), glow_(std::move(glow)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!glow_.time) {
        frames_.setInterval(int(DriveGlow::frameSeconds * 1000));
        connect(&frames_, &QTimer::timeout, this, [this] { update(); });
        frames_.start();
    }
}

void DriveGlowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double t = glow_.time.value_or(glowClock());
    glow_.paint(painter, size(), t, glow_.pointerIn(QCursor::pos()),
                glow_.pillText(UserActivity::isWaiting(), DriveStop::wasPressed()));
}

}  // namespace tavrel::app
