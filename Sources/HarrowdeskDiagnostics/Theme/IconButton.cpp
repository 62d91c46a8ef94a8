#include "Sources/HarrowdeskDiagnostics/Theme/IconButton.h"

#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QPainter>

namespace tavrel::app {

IconButton::IconButton(std::string symbol, QString help, bool active, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), active_(active) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(help);
    setAccessibleName(spokenLabel(help));
}

void IconButton::setActive(bool active) {
    active_ = active;
    update();
}

IconButton::Look IconButton::lookFor(bool active, bool enabled, bool hover) {
    const ThemeColour symbol = !enabled ? Theme::quiet : (active || hover) ? Theme::ink : Theme::grey;
    const double fill = active ? 0.10 : (hover && enabled) ? 0.06 : 0;
    return {symbol, fill};
}

QString IconButton::spokenLabel(const QString& help) {
    const qsizetype at = help.indexOf(QStringLiteral("  "));
    return at < 0 ? help : help.left(at);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = lookFor(active_, isEnabled(), hover_);
    const QRectF frame(0, 0, 28, 24);
    if (look.fillStrength > 0) Paint::fill(p, Paint::rounded(frame, 6), edgeTint(look.fillStrength));
    Symbols::paint(p, symbol_, QRectF(frame.center().x() - 6.5, frame.center().y() - 6.5, 13, 13),
                   look.symbol.color());
}

void IconButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace tavrel::app
