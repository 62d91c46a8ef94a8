#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace tavrel::app::Symbols {

namespace {

QString resourcePath(std::string_view name) {
    return QStringLiteral(":/symbols/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

// A tinted picture of the symbol `pixels` square.
QImage tinted(std::string_view name, const QColor& colour, int pixels) {
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || pixels <= 0) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
    return image;
}

}  // namespace

bool exists(std::string_view name) { return !name.empty() && QFile::exists(resourcePath(name)); }

void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour) {
    if (!exists(name)) return;
    const double side = std::min(box.width(), box.height());
    const double ratio = Paint::pixelRatio(painter);
    QImage image = tinted(name, colour, static_cast<int>(std::ceil(side * ratio)));
    if (image.isNull()) return;
    image.setDevicePixelRatio(ratio);
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.drawImage(target, image);
}

QIcon icon(std::string_view name, const QColor& colour, int size) {
    if (!exists(name)) return {};
    QIcon result;
    for (int scale : {1, 2}) {
        QPixmap pixmap = QPixmap::fromImage(tinted(name, colour, size * scale));
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace tavrel::app::Symbols
