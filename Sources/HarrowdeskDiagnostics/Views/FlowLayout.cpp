#include "Sources/HarrowdeskDiagnostics/Views/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::app {

FlowLayout::FlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

QSizeF FlowLayout::measure(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing,
                           double lineSpacing) {
    const double available = width.value_or(std::numeric_limits<double>::infinity());
    double x = 0, y = 0, line = 0, widest = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && x + size.width() > available) {
            y += line + lineSpacing;
            x = 0;
            line = 0;
        }
        widest = std::max(widest, x + size.width());
        line = std::max(line, size.height());
        x += size.width() + spacing;
    }
    return {width.value_or(widest), y + line};
}

std::vector<QRectF> FlowLayout::place(const std::vector<QSizeF>& sizes, const QRectF& bounds, double spacing,
                                      double lineSpacing) {
    std::vector<QRectF> frames;
    frames.reserve(sizes.size());
    double x = bounds.left(), y = bounds.top(), line = 0;
    for (const QSizeF& size : sizes) {
        if (x > bounds.left() && x + size.width() > bounds.right()) {
            x = bounds.left();
            y += line + lineSpacing;
            line = 0;
        }
        frames.emplace_back(QPointF(x, y), size);
        line = std::max(line, size.height());
        x += size.width() + spacing;
    }
    return frames;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

std::vector<QSizeF> FlowLayout::idealSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items_) {
        // A hidden widget takes no place.
        if (item->isEmpty()) continue;
        sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const QSizeF size = measure(idealSizes(), width - m.left() - m.right(), spacing_, lineSpacing_);
    return static_cast<int>(std::ceil(size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF size = measure(idealSizes(), std::nullopt, spacing_, lineSpacing_);
    return QSizeF(std::ceil(size.width()), std::ceil(size.height())).toSize().grownBy(m);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest child, one child a line at worst.
    double widest = 0;
    for (const QSizeF& size : idealSizes()) widest = std::max(widest, size.width());
    const QMargins m = contentsMargins();
    const int width = static_cast<int>(std::ceil(widest)) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRectF bounds = QRectF(rect.marginsRemoved(contentsMargins()));
    const std::vector<QRectF> frames = place(idealSizes(), bounds, spacing_, lineSpacing_);
    std::size_t next = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        item->setGeometry(frames[next++].toRect());
    }
}

}  // namespace tavrel::app
