#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QPainter>

#include <cmath>

namespace tavrel::app {

Rule::Rule(bool strong, bool vertical, QWidget* parent) : QWidget(parent), strong_(strong), vertical_(vertical) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (vertical_) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Rule::sizeHint() const { return vertical_ ? QSize(1, 1) : QSize(1, 1); }

void Rule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double ratio = Paint::pixelRatio(p);
    const double t = thickness(ratio);
    const QColor c = (strong_ ? Theme::lineStrong : Theme::line).color();
    if (vertical_) {
        const double x = std::floor((width() - t) / 2 * ratio) / ratio;
        p.fillRect(QRectF(x, 0, t, height()), c);
    } else {
        const double y = std::floor((height() - t) / 2 * ratio) / ratio;
        p.fillRect(QRectF(0, y, width(), t), c);
    }
}

Tag::Tag(QString text, ThemeColour colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), colour_(colour) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Tag::setText(QString text) {
    text_ = std::move(text);
    updateGeometry();
    update();
}

void Tag::setColour(ThemeColour colour) {
    colour_ = colour;
    update();
}

QString Tag::shownText() const { return QString::fromStdString(Text::uppercased(text_.toStdString())); }

QSize Tag::sizeHint() const { return Paint::textSize(shownText(), style).toSize() + QSize(1, 0); }

void Tag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    Paint::text(p, {0, (height() - Paint::textSize(shownText(), style).height()) / 2}, shownText(), style, colour_);
}

}  // namespace tavrel::app
