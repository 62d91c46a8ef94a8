#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QFontMetricsF>
#include <QPaintEngine>

namespace tavrel::app::Paint {

double pixelRatio(const QPainter& painter) {
    if (auto* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QPainterPath capsule(const QRectF& rect) {
    return rounded(rect, std::min(rect.width(), rect.height()) / 2);
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void fill(QPainter& painter, const QPainterPath& path, const ThemeColour& colour) {
    const QColor c = colour.color();
    if (c.alpha() == 0) return;
    painter.fillPath(path, c);
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const ThemeColour& colour) {
    const QColor c = colour.color();
    if (c.alpha() == 0 || width <= 0) return;
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(c, width));
    painter.drawRoundedRect(inner, std::max(0.0, radius - width / 2), std::max(0.0, radius - width / 2));
    painter.restore();
}

void strokeCapsuleInside(QPainter& painter, const QRectF& rect, double width, const ThemeColour& colour) {
    strokeInside(painter, rect, std::min(rect.width(), rect.height()) / 2, width, colour);
}

void text(QPainter& painter, const QPointF& origin, const QString& string, const TextStyle& style,
          const ThemeColour& colour) {
    painter.save();
    const QFont font = style.font();
    painter.setFont(font);
    painter.setPen(colour.color());
    painter.drawText(QPointF(origin.x(), origin.y() + QFontMetricsF(font).ascent()), string);
    painter.restore();
}

QSizeF textSize(const QString& string, const TextStyle& style) {
    const QFontMetricsF metrics(style.font());
    return {metrics.horizontalAdvance(string), metrics.height()};
}

}  // namespace tavrel::app::Paint
