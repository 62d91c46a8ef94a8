#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"

#include "Sources/HarrowdeskDiagnostics/Brand/SVGPath.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace tavrel::app {

namespace Marks {

namespace {

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.size() < 2) return path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) path.lineTo(*it);
    path.closeSubpath();
    return path;
}

QPainterPath circle() {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(0.62, -0.35, 117.64, 117.64));
    return path;
}

std::vector<QPainterPath> circleFacets() {
    const QPainterPath round = circle();
    std::vector<QPainterPath> facets;
    for (const auto& cut : {polygon({{-200, 198.2498221044663}, {80.4, 3.7811367650769583}, {80.4, -200}, {-200, -200}}),
                            polygon({{-200, -66.12258942457225}, {80.4, 116.1228745463971}, {80.4, 200}, {-200, 200}}),
                            polygon({{82.86, -200}, {200, -200}, {200, 200}, {82.86, 200}})})
        facets.push_back(round.intersected(cut));
    facets.push_back(polygon({{39.86, 34.9}, {80.39, 6.79}, {80.4, 85.96}, {39.74, 85.96}}));
    facets.push_back(polygon({{37.28, 85.16}, {1.19, 61.71}, {37.39, 36.6}}));
    facets.push_back(polygon({{80.4, 88.42}, {80.4, 113.18}, {42.29, 88.42}}));
    return facets;
}

// One closed outline a capital of the maker's name.
constexpr std::array<const char*, 6> wordmarkLetters{
    "M175.4,33.4c14.36,0 26,10.21 26,22.8c0,12.59 -11.64,22.8 -26,22.8c-14.36,0 -26,-10.21 -26,-22.8c0,-12.59 "
    "11.64,-22.8 26,-22.8v8.4c-9.72,0 -17.6,6.45 -17.6,14.4c0,7.95 7.88,14.4 17.6,14.4c9.72,0 17.6,-6.45 "
    "17.6,-14.4c0,-7.95 -7.88,-14.4 -17.6,-14.4z",
    "M260.46,33.4h-26.5c-7.46,0 -13.5,6.04 -13.5,13.5c0,7.46 6.04,13.5 13.5,13.5h13c2.82,0 5.1,2.28 5.1,5.1c0,2.82 "
    "-2.28,5.1 -5.1,5.1h-26.5v8.4h26.5c7.46,0 13.5,-6.04 13.5,-13.5c0,-7.46 -6.04,-13.5 -13.5,-13.5h-13c-2.82,0 "
    "-5.1,-2.28 -5.1,-5.1c0,-2.82 2.28,-5.1 5.1,-5.1h26.5z",
    "M279.52,33.4h8.4v20.2l20,-20.2h11.6l-21.4,19.6l21.4,26h-11.2l-16.4,-20.4l-4,4v16.4h-8.4z",
    "M338.58,33.4h8.4v45.6h-8.4z",
    "M366.04,33.4h10l14,32.1l14,-32.1h10l-18.8,45.6h-10.4z",
    "M433.1,79l18.8,-45.6h10.4l18.8,45.6h-10l-14,-32.1l-14,32.1z",
};

}  // namespace

const std::vector<QPainterPath>& logoPieces() {
    static const std::vector<QPainterPath> pieces = circleFacets();
    return pieces;
}

const std::vector<QPainterPath>& logoPiecesByX() {
    static const std::vector<QPainterPath> sorted = [] {
        auto pieces = logoPieces();
        std::ranges::stable_sort(pieces, {}, [](const QPainterPath& p) { return p.boundingRect().center().x(); });
        return pieces;
    }();
    return sorted;
}

const QPainterPath& logoPath() {
    static const QPainterPath path = [] {
        QPainterPath all;
        all.setFillRule(Qt::WindingFill);
        for (const auto& piece : logoPieces()) all.addPath(piece);
        return all;
    }();
    return path;
}

double logoAspect() {
    const QRectF b = logoPath().boundingRect();
    return b.width() / std::max(1.0, b.height());
}

const QPainterPath& wordmarkPath() {
    static const QPainterPath path = [] {
        QPainterPath word;
        word.setFillRule(Qt::WindingFill);
        for (const char* letter : wordmarkLetters) word.addPath(SVGPath::path(letter));
        return word;
    }();
    return path;
}

const QPainterPath& lockupPath() {
    static const QPainterPath path = [] {
        QPainterPath both = logoPath();
        both.addPath(wordmarkPath());
        return both;
    }();
    return path;
}

QPainterPath fitted(const QPainterPath& path, const QRectF& rect) {
    const QRectF b = path.boundingRect();
    if (b.width() <= 0 || b.height() <= 0 || rect.isEmpty()) return {};
    const double k = std::min(rect.height() / b.height(), rect.width() / b.width());
    QTransform transform;
    transform.translate(rect.left(), rect.top());
    transform.scale(k, k);
    transform.translate(-b.left(), -b.top());
    QPainterPath result = transform.map(path);
    result.setFillRule(Qt::WindingFill);
    return result;
}

double slitWidth(double side) { return std::max(0.08, 2.0 / std::max(1.0, side)) * side; }

SlitParts slitMarkParts(double s) {
    const double w = slitWidth(s);
    SlitParts parts;
    parts.circle.setFillRule(Qt::WindingFill);
    parts.circle.addEllipse(QRectF(0.08 * s, 0.08 * s, 0.84 * s, 0.84 * s));
    QPainterPath leftBox, rightBox;
    leftBox.addRect(QRectF(0, 0, 0.56 * s, s));
    rightBox.addRect(QRectF(0.56 * s + w, 0, s - 0.56 * s - w, s));
    parts.left = parts.circle.intersected(leftBox);
    parts.right = parts.circle.intersected(rightBox);
    parts.slit = QRectF(0.56 * s, 0, w, s);
    return parts;
}

QColor slitColour(ColourScheme scheme) {
    return scheme == ColourScheme::light ? QColor::fromRgbF(0.06f, 0.06f, 0.06f) : QColor(Qt::white);
}

QImage renderMark(const QPainterPath& path, double height, const QColor& colour, double padding, double scale) {
    const QRectF b = path.boundingRect();
    const double width = height * b.width() / std::max(1.0, b.height());
    const QSize pixels(static_cast<int>(std::ceil((width + 2 * padding) * scale)),
                       static_cast<int>(std::ceil((height + 2 * padding) * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fitted(path, QRectF(padding, padding, width, height)), colour);
    return image;
}

}  // namespace Marks

namespace {
void fill(QWidget& widget, const QPainterPath& path, const QColor& colour, const QRectF& rect) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Marks::fitted(path, rect), colour);
}

QSize markSize(double height, const QPainterPath& path) {
    const QRectF b = path.boundingRect();
    return QSizeF(height * b.width() / std::max(1.0, b.height()), height).toSize();
}
}  // namespace

LogoShape::LogoShape(QPainterPath path, QColor colour, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), colour_(colour) {}

void LogoShape::paintEvent(QPaintEvent*) { fill(*this, path_, colour_, rect()); }

LogoMark::LogoMark(double height, QColor colour, QWidget* parent) : QWidget(parent), height_(height), colour_(colour) {
    setAccessibleName(Marks::label);
    setFixedSize(sizeHint());
}

QSize LogoMark::sizeHint() const { return markSize(height_, Marks::logoPath()); }

void LogoMark::paintEvent(QPaintEvent*) {
    const QSizeF frame(height_ * Marks::logoAspect(), height_);
    fill(*this, Marks::logoPath(), colour_, QRectF(QPointF(), frame));
}

LogoLockup::LogoLockup(double height, QColor colour, QWidget* parent)
    : QWidget(parent), height_(height), colour_(colour) {
    setAccessibleName(Marks::label);
    setFixedSize(sizeHint());
}

QSize LogoLockup::sizeHint() const { return markSize(height_, Marks::lockupPath()); }

void LogoLockup::paintEvent(QPaintEvent*) { fill(*this, Marks::lockupPath(), colour_, rect()); }

SlitMark::SlitMark(double height, std::optional<ColourScheme> scheme, QWidget* parent)
    : QWidget(parent), height_(height), scheme_(scheme) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize SlitMark::sizeHint() const { return QSizeF(height_, height_).toSize(); }

void SlitMark::paintEvent(QPaintEvent*) {
    const double s = height();
    if (s <= 0) return;
    const auto parts = Marks::slitMarkParts(s);
    const QColor colour = Marks::slitColour(scheme_.value_or(currentColourScheme()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((width() - s) / 2, 0);
    painter.fillPath(parts.left, colour);
    painter.fillPath(parts.right, colour);
}

}  // namespace tavrel::app
