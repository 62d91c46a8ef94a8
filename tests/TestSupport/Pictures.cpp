#include "TestSupport/Pictures.h"

#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace tavrel::test {

QImage grab(QWidget& widget, double ratio) {
    if (widget.size().isEmpty() || !widget.testAttribute(Qt::WA_Resized)) widget.resize(widget.sizeHint());
    widget.ensurePolished();
    if (auto* layout = widget.layout()) layout->activate();
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString keepPicture(const QImage& image, const QString& name) {
    const char* dir = std::getenv("TAVREL_SCREENSHOTS");
    const QString folder = dir ? QString::fromLocal8Bit(dir) : QStringLiteral(TAVREL_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    image.save(path);
    return path;
}

QColor colourAt(const QImage& image, double x, double y) {
    const double r = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * r), static_cast<int>(y * r));
}

bool isBlank(const QImage& image) {
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool contains(const QImage& image, const QColor& colour, int tolerance) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) return true;
    return false;
}

}  // namespace tavrel::test
