#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include <QAbstractButton>
#include <QMarginsF>

#include <optional>
#include <string>
#include <variant>

namespace tavrel::app {

// The filled capsule: the accent, or the neutral raised fill when quiet.
struct PrimaryButtonStyle {
    bool quiet = false;
};
// A hairline capsule; compact wins over small.
struct OutlineButtonStyle {
    bool small = false;
    bool compact = false;
};
// Bare text that underlines itself under the pointer.
struct TextButtonStyle {
    bool bright = false;
    bool small = false;
};
// A soft translucent capsule that strengthens under the pointer.
struct FilledButtonStyle {};

using ButtonStyle = std::variant<PrimaryButtonStyle, OutlineButtonStyle, TextButtonStyle, FilledButtonStyle>;

struct ButtonState {
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
};

// What a style draws for a state, from the back: the fill, a black hover
// layer over it (none: no layer at all), a 1 pt border inside the edge,
// the label, an underline along the bottom; the whole at `opacity`.
struct ButtonFace {
    TextStyle font;
    ThemeColour foreground;
    ThemeColour fill = ThemeColour::clear();
    std::optional<double> hoverLayer;
    ThemeColour border = ThemeColour::clear();
    double underlineOpacity = 0;
    QMarginsF padding;
    double opacity = 1;

    bool operator==(const ButtonFace&) const = default;
};

ButtonFace faceOf(const ButtonStyle& style, ButtonState state);
// The face part of the way (`t`) from not hovered to hovered.
ButtonFace hoverBlend(const ButtonStyle& style, ButtonState state, double t);

// A button drawn in one of the kit's styles: a title, optionally a symbol
// before it and one after it (a menu link's chevron). Clicks, keys and the
// accessible name are the platform button's; the only state kept is the
// pointer's hover.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(QString title, ButtonStyle style, QWidget* parent = nullptr);
    void setStyle(ButtonStyle style);
    const ButtonStyle& buttonStyle() const { return style_; }
    void setLeadingSymbol(std::string symbol);
    void setTrailingSymbol(std::string symbol, double size);
    bool isHovered() const { return hover_; }
    // The face of the state now; `shownFace` is the one drawn while the
    // 0.12 s hover fade runs.
    ButtonFace currentFace() const;
    ButtonFace shownFace() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // The size that holds the whole label, ink included, and how far the
    // label moves right so ink reaching before its start is drawn too.
    struct LabelFit {
        QSize size;
        double lead = 0;
    };
    LabelFit labelFit() const;

    ButtonStyle style_;
    std::string leadingSymbol_;
    std::string trailingSymbol_;
    double trailingSize_ = 7;
    bool hover_ = false;
    Transition hoverFade_{this, 0.12};
};

}  // namespace tavrel::app
