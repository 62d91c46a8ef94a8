#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Naming/ColourKind.h"
#include "QVXCore/Naming/KindColours.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Binding.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tavrel::app {

class StyledButton;

// The dot of a kind's colour: filled, or an empty grey ring when the
// kind's tracks keep their own colours.
class KindDot final : public QWidget {
    Q_OBJECT
public:
    KindDot(std::optional<int> rgb, double size, QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& box, std::optional<int> rgb);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<int> rgb_;
    double size_;
};

// One palette swatch as a button: the colour in a small rounded rectangle,
// a white-and-black ring when chosen, a thin ring under the pointer.
class SwatchFace final : public QAbstractButton {
    Q_OBJECT
public:
    SwatchFace(int rgb, QSizeF size, bool chosen, QWidget* parent = nullptr);
    int rgb() const { return rgb_; }
    bool isChosen() const { return chosen_; }
    bool isHovered() const { return hover_; }
    static QString label(int rgb);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int rgb_;
    QSizeF size_;
    bool chosen_;
    bool hover_ = false;
};

// A DAW's palette with "default" and "keep their own" under it.
class PaletteGrid final : public QWidget {
    Q_OBJECT
public:
    PaletteGrid(DAWKind daw, std::optional<int> selected, bool isDefault, std::function<void(int)> choose = {},
                std::function<void()> reset = {}, std::function<void()> leave = {},
                std::optional<std::vector<std::vector<int>>> rows = std::nullopt, QWidget* parent = nullptr);

    static QSizeF swatchSize(DAWKind daw);
    const std::vector<SwatchFace*>& swatches() const { return swatches_; }
    // Rows of swatches as laid out.
    const std::vector<std::vector<SwatchFace*>>& swatchRows() const { return rows_; }
    StyledButton* defaultButton() const { return default_; }
    StyledButton* keepButton() const { return keep_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<SwatchFace*> swatches_;
    std::vector<std::vector<SwatchFace*>> rows_;
    StyledButton* default_;
    StyledButton* keep_;
};

class KindColourPicker;

// A kind's chip: its dot and label in a capsule; a click opens its palette.
class KindChip final : public QAbstractButton {
    Q_OBJECT
public:
    KindChip(ColourKind kind, KindColourPicker& picker);
    ColourKind kind() const { return kind_; }
    std::optional<int> current() const;
    // ink with a colour, grey when keeping their own.
    ThemeColour labelColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColourKind kind_;
    KindColourPicker& picker_;
};

// Which colour each of the ten track kinds gets in the session's DAW, or
// that its tracks keep their own. Each choice is written at once through
// the kind-colours binding, whose owner stores it.
class KindColourPicker final : public QWidget {
    Q_OBJECT
public:
    KindColourPicker(Binding<DAWKind> sessionDAW, Binding<KindColours> kindColours, QWidget* parent = nullptr);

    static const std::array<std::vector<ColourKind>, 2>& layout();
    static QString tooltip(ColourKind kind);

    DAWKind daw() const { return sessionDAW_.get(); }
    KindColours colours() const { return kindColours_.get(); }
    std::optional<ColourKind> open() const { return open_; }
    KindChip* chip(ColourKind kind) const;
    // The palette shown for the open kind, if any.
    PaletteGrid* openGrid() const;
    QWidget* popover() const { return popover_; }

    // A chip's click: closes its own palette, or opens it (closing another).
    void toggle(ColourKind kind);
    // Opens the kind's palette, or closes the open one.
    void setOpen(std::optional<ColourKind> kind);
    // Reads the bindings again, after a change made elsewhere.
    void refresh();

    // The palette's three actions for a kind; each closes the palette.
    void choose(ColourKind kind, int colour);
    void reset(ColourKind kind);
    void leave(ColourKind kind);

private:
    friend class PalettePopover;
    void popoverClosed(ColourKind kind);
    KindChip* chipAt(const QPoint& global) const;
    void write(const std::function<void(KindColours&)>& change);

    Binding<DAWKind> sessionDAW_;
    Binding<KindColours> kindColours_;
    std::optional<ColourKind> open_;
    std::vector<KindChip*> chips_;
    QPointer<QWidget> popover_;
};

}  // namespace tavrel::app
