#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include <QAbstractButton>

#include <optional>

namespace tavrel::app {

// A label on the left and a 26 × 14 pill on the right; a click anywhere on
// the row writes the negation of the bound value.
class SwitchToggle final : public QAbstractButton {
    Q_OBJECT
public:
    SwitchToggle(QString label, Binding<bool> isOn, QWidget* parent = nullptr);
    bool isOn() const { return isOn_.get(); }
    // Label colour: quiet when disabled, else ink when on and grey when off.
    static ThemeColour labelColour(bool on, bool enabled);
    // The knob's place part of the way (`t`) from off to on.
    static QRectF knobRect(double t, const QRectF& track);
    // How far the 0.14 s slide has gone: 0 off, 1 on.
    double slide() const { return slide_.value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Binding<bool> isOn_;
    Transition slide_;
};

// A 14-point box in a 24-point hit square. It never changes itself: clicks
// are reported and the page passes the new state back in.
class CheckBox final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Mark { none, tick, bar, dash };

    explicit CheckBox(QWidget* parent = nullptr);
    void setState(bool isOn, bool isAvailable, bool mixed = false, std::optional<QString> helpText = std::nullopt);
    Mark mark() const { return markFor(isOn_, isAvailable_, mixed_); }

    // The tick wins over the bar; nothing to choose draws a dash.
    static Mark markFor(bool isOn, bool isAvailable, bool mixed);
    // The tooltip, also the accessible description.
    static QString hoverText(bool isOn, bool isAvailable, const std::optional<QString>& helpText);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isOn_ = false;
    bool isAvailable_ = true;
    bool mixed_ = false;
};

}  // namespace tavrel::app
