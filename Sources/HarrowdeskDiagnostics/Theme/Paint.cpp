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

namespace {

// One pass of a box blur over the alpha of a premultiplied picture, along x
// or y. Three passes come close to a Gaussian.
void boxBlur(QImage& image, int radius, bool horizontal) {
    if (radius < 1) return;
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    std::vector<int> alpha(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i) alpha[static_cast<std::size_t>(i)] = qAlpha(pixel(i));
        int sum = 0;
        const int span = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? alpha[static_cast<std::size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const int a = sum / span;
            pixel(i) = qRgba(0, 0, 0, a);
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= alpha[static_cast<std::size_t>(out)];
            if (in < length) sum += alpha[static_cast<std::size_t>(in)];
        }
    }
}

}  // namespace

void shadow(QPainter& painter, const QPainterPath& path, const QColor& colour, double radius, const QPointF& offset) {
    const double ratio = pixelRatio(painter);
    const QRectF area = path.boundingRect().adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
    QImage mask((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.translate(-area.topLeft());
        p.fillPath(path, Qt::black);
    }
    // Three box passes of a third of the radius each.
    const int r = std::max(1, static_cast<int>(radius * ratio / 3));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, r, true);
        boxBlur(mask, r, false);
    }
    QImage tinted = mask;
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), colour);
    }
    tinted.setDevicePixelRatio(ratio);
    painter.drawImage(area.topLeft() + offset, tinted);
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
