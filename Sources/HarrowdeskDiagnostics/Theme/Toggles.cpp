#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"

#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QPainter>

namespace tavrel::app {

namespace {
constexpr double trackWidth = 26, trackHeight = 14, knob = 8, switchGap = 9;
}

SwitchToggle::SwitchToggle(QString label, Binding<bool> isOn, QWidget* parent)
    : QAbstractButton(parent), isOn_(std::move(isOn)), slide_(this, 0.14, isOn_.get()) {
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        isOn_.set(!isOn_.get());
        slide_.setTarget(isOn_.get());
    });
}

ThemeColour SwitchToggle::labelColour(bool on, bool enabled) {
    return !enabled ? Theme::quiet : on ? Theme::ink : Theme::grey;
}

QRectF SwitchToggle::knobRect(double t, const QRectF& track) {
    const double x = mix(track.left() + 3, track.right() - 3 - knob, std::clamp(t, 0.0, 1.0));
    return {x, track.top() + 3, knob, knob};
}

QSize SwitchToggle::sizeHint() const {
    const QSizeF label = Paint::textSize(text(), Theme::small);
    const double w = (text().isEmpty() ? 0 : label.width() + switchGap) + trackWidth;
    return QSizeF(std::ceil(w), std::max(label.height(), trackHeight)).toSize();
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isOn();
    // A change made by the page slides as well as one made by a click.
    if (slide_.target() != on) slide_.setTarget(on);
    const double t = slide_.value();
    p.setOpacity(isEnabled() ? 1 : 0.5);
    if (!text().isEmpty()) {
        const QSizeF label = Paint::textSize(text(), Theme::small);
        Paint::text(p, {0, (height() - label.height()) / 2}, text(), Theme::small, labelColour(on, isEnabled()));
    }
    const QRectF track(width() - trackWidth, (height() - trackHeight) / 2, trackWidth, trackHeight);
    Paint::fill(p, Paint::capsule(track), mix(ThemeColour::clear(), AccentTheme::color(), t));
    Paint::strokeCapsuleInside(p, track, 1, mix(Theme::lineStrong, ThemeColour::clear(), t));
    QPainterPath dot;
    dot.addEllipse(knobRect(t, track));
    Paint::fill(p, dot, mix(Theme::grey, AccentTheme::inkOnAccent(), t));
}

CheckBox::CheckBox(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setState(false, true);
}

void CheckBox::setState(bool isOn, bool isAvailable, bool mixed, std::optional<QString> helpText) {
    isOn_ = isOn;
    isAvailable_ = isAvailable;
    mixed_ = mixed;
    setEnabled(isAvailable);
    const QString hint = hoverText(isOn, isAvailable, helpText);
    setToolTip(hint);
    setAccessibleDescription(hint);
    update();
}

CheckBox::Mark CheckBox::markFor(bool isOn, bool isAvailable, bool mixed) {
    if (!isAvailable) return Mark::dash;
    if (isOn) return Mark::tick;
    return mixed ? Mark::bar : Mark::none;
}

QString CheckBox::hoverText(bool isOn, bool isAvailable, const std::optional<QString>& helpText) {
    if (helpText) return *helpText;
    if (!isAvailable) return QStringLiteral("Nothing to change. Type a new name to rename this track.");
    if (isOn) return QStringLiteral("Will be renamed. Click to leave it. Shift-click ticks or unticks a run.");
    return QStringLiteral("Click to include. Shift-click includes every track since the last click.");
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14);
    const Mark m = mark();
    if (m == Mark::dash) {
        p.fillRect(QRectF(box.center().x() - 3, box.center().y() - 0.5, 6, 1), Theme::quiet.color());
        return;
    }
    const bool filled = isOn_ || mixed_;
    if (filled) Paint::fill(p, Paint::rounded(box, 4), AccentTheme::color());
    Paint::strokeInside(p, box, 4, 1, filled ? AccentTheme::color() : Theme::lineStrong);
    const QColor ink = AccentTheme::inkOnAccent().color();
    if (m == Mark::tick) Symbols::paint(p, "checkmark", box.adjusted(3, 3, -3, -3), ink);
    if (m == Mark::bar) p.fillRect(QRectF(box.center().x() - 3.5, box.center().y() - 0.75, 7, 1.5), ink);
}

}  // namespace tavrel::app
