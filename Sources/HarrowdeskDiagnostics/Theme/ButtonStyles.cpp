#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"

#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace {

constexpr double symbolGap = 6;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

ButtonFace primary(PrimaryButtonStyle s, ButtonState st) {
    ButtonFace f;
    f.font = TextStyle{13, QFont::DemiBold};
    f.padding = {18, 8, 18, 8};
    if (!st.enabled) {
        f.foreground = Theme::quiet;
        f.fill = Theme::hover;
    } else {
        f.foreground = s.quiet ? Theme::ink : AccentTheme::inkOnAccent();
        f.fill = s.quiet ? Theme::raised : AccentTheme::color();
        f.hoverLayer = st.hover ? 0.12 : 0.0;
    }
    f.opacity = st.pressed ? 0.8 : 1;
    return f;
}

ButtonFace outline(OutlineButtonStyle s, ButtonState st) {
    ButtonFace f;
    if (s.compact) {
        f.font = TextStyle{12, QFont::Medium};
        f.padding = {10, 3, 10, 3};
    } else if (s.small) {
        f.font = Theme::small;
        f.padding = {12, 5, 12, 5};
    } else {
        f.font = TextStyle{13};
        f.padding = {16, 7, 16, 7};
    }
    f.foreground = st.enabled ? Theme::ink : Theme::quiet;
    f.fill = st.enabled && st.hover ? Theme::wash : ThemeColour::clear();
    f.border = !st.enabled ? Theme::line : st.hover ? Theme::ink.opacity(0.6) : Theme::lineStrong;
    f.opacity = st.pressed ? 0.7 : 1;
    return f;
}

ButtonFace text(TextButtonStyle s, ButtonState st) {
    ButtonFace f;
    f.font = s.small ? Theme::small : TextStyle{13};
    f.foreground = !st.enabled ? Theme::quiet : (st.hover || s.bright) ? Theme::ink : Theme::grey;
    f.padding = {0, 0, 0, 2};
    f.underlineOpacity = st.enabled && st.hover ? 0.8 : 0;
    f.opacity = st.pressed ? 0.6 : 1;
    return f;
}

ButtonFace filled(FilledButtonStyle, ButtonState st) {
    ButtonFace f;
    f.font = TextStyle{13, QFont::Medium};
    f.foreground = st.enabled ? Theme::ink : Theme::quiet;
    f.padding = {14, 8, 14, 8};
    f.fill = edgeTint(!st.enabled ? 0.05 : st.hover ? 0.16 : 0.10);
    f.opacity = st.pressed ? 0.7 : 1;
    return f;
}

// Where a label's ink lies, from the pen's start: a "k"'s arm, a slanted or
// wide glyph can reach past the advance on the right or before the start.
QRectF inkOf(const QString& string, const TextStyle& style) {
    const QFontMetricsF metrics(style.font());
    return metrics.boundingRect(string).united(metrics.tightBoundingRect(string));
}

}  // namespace

ButtonFace faceOf(const ButtonStyle& style, ButtonState state) {
    return std::visit(Overloaded{[&](PrimaryButtonStyle s) { return primary(s, state); },
                                 [&](OutlineButtonStyle s) { return outline(s, state); },
                                 [&](TextButtonStyle s) { return text(s, state); },
                                 [&](FilledButtonStyle s) { return filled(s, state); }},
                      style);
}

ButtonFace hoverBlend(const ButtonStyle& style, ButtonState state, double t) {
    ButtonState off = state, on = state;
    off.hover = false;
    on.hover = true;
    ButtonFace a = faceOf(style, off);
    const ButtonFace b = faceOf(style, on);
    if (t <= 0) return a;
    if (t >= 1) return b;
    a.foreground = mix(a.foreground, b.foreground, t);
    a.fill = mix(a.fill, b.fill, t);
    a.border = mix(a.border, b.border, t);
    if (a.hoverLayer && b.hoverLayer) a.hoverLayer = mix(*a.hoverLayer, *b.hoverLayer, t);
    a.underlineOpacity = mix(a.underlineOpacity, b.underlineOpacity, t);
    return a;
}

StyledButton::StyledButton(QString title, ButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
}

void StyledButton::setStyle(ButtonStyle style) {
    style_ = style;
    updateGeometry();
    update();
}

void StyledButton::setLeadingSymbol(std::string symbol) {
    leadingSymbol_ = std::move(symbol);
    updateGeometry();
    update();
}

void StyledButton::setTrailingSymbol(std::string symbol, double size) {
    trailingSymbol_ = std::move(symbol);
    trailingSize_ = size;
    updateGeometry();
    update();
}

ButtonFace StyledButton::currentFace() const { return faceOf(style_, {isEnabled(), hover_, isDown()}); }

ButtonFace StyledButton::shownFace() const {
    return hoverBlend(style_, {isEnabled(), hover_, isDown()}, hoverFade_.value());
}

StyledButton::LabelFit StyledButton::labelFit() const {
    const ButtonFace face = faceOf(style_, {});
    QSizeF content = Paint::textSize(text(), face.font);
    const double symbol = face.font.size;
    double textStart = 0;
    if (!leadingSymbol_.empty()) {
        textStart = symbol + symbolGap;
        content.rwidth() += symbol + (text().isEmpty() ? 0 : symbolGap);
    }
    if (!trailingSymbol_.empty()) content.rwidth() += trailingSize_ + 5;
    if (text().isEmpty()) content.setHeight(std::max(content.height(), 16.0));
    const QMarginsF& p = face.padding;
    LabelFit fit;
    fit.size = QSizeF(content.width() + p.left() + p.right(), content.height() + p.top() + p.bottom()).toSize() +
               QSize(1, 0);
    if (text().isEmpty()) return fit;
    // The label sits half a point in at its natural width. Where the padding
    // does not cover its ink, the label moves right until no ink is before
    // the edge, and the face widens until the ink ends a point short of it.
    const QRectF ink = inkOf(text(), face.font);
    if (leadingSymbol_.empty()) fit.lead = std::max(0.0, -ink.left() - p.left() - 0.5);
    if (trailingSymbol_.empty()) {
        const double inkEnd = p.left() + fit.lead + 0.5 + textStart + ink.right();
        fit.size.setWidth(std::max(fit.size.width() + static_cast<int>(std::ceil(fit.lead)),
                                   static_cast<int>(std::ceil(inkEnd + 1))));
    } else {
        fit.size.rwidth() += static_cast<int>(std::ceil(fit.lead));
    }
    return fit;
}

QSize StyledButton::sizeHint() const { return labelFit().size; }

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ButtonFace face = shownFace();
    p.setOpacity(face.opacity);
    const QRectF r = QRectF(rect());
    const QPainterPath shape = Paint::capsule(r);
    Paint::fill(p, shape, face.fill);
    if (face.hoverLayer && *face.hoverLayer > 0) p.fillPath(shape, QColor::fromRgbF(0, 0, 0, *face.hoverLayer));
    Paint::strokeCapsuleInside(p, r, 1, face.border);

    const QRectF content = r.marginsRemoved(face.padding);
    const QColor ink = face.foreground.color();
    // The label keeps its natural place, centred when the face is given more.
    const LabelFit fit = labelFit();
    double x = content.left() + fit.lead + std::max(0.0, (1.0 + width() - fit.size.width()) / 2);
    const double symbol = face.font.size;
    if (!leadingSymbol_.empty()) {
        const double side = text().isEmpty() ? std::min(content.height(), 16.0) : symbol;
        const double left = text().isEmpty() ? content.center().x() - side / 2 : x;
        Symbols::paint(p, leadingSymbol_, QRectF(left, content.center().y() - side / 2, side, side), ink);
        x += side + symbolGap;
    }
    if (!text().isEmpty()) {
        const QSizeF size = Paint::textSize(text(), face.font);
        Paint::text(p, {x, content.center().y() - size.height() / 2}, text(), face.font, face.foreground);
        x += size.width() + 5;
    }
    if (!trailingSymbol_.empty())
        Symbols::paint(p, trailingSymbol_,
                       QRectF(x, content.center().y() - trailingSize_ / 2, trailingSize_, trailingSize_), ink);
    if (face.underlineOpacity > 0) {
        QColor line = Theme::ink.color();
        line.setAlphaF(line.alphaF() * static_cast<float>(face.underlineOpacity));
        p.fillRect(QRectF(0, r.bottom() - 1, r.width(), 1), line);
    }
}

void StyledButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    hoverFade_.setTarget(true);
    QAbstractButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event) {
    hover_ = false;
    hoverFade_.setTarget(false);
    QAbstractButton::leaveEvent(event);
}

void StyledButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

}  // namespace tavrel::app
