#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <vector>

// The marks, drawn from vector geometry at run time. Mark coordinates are
// abstract units with y pointing down; views scale them.
namespace tavrel::app {

namespace Marks {

// The maker's name as the marks' accessible label.
inline constexpr const char* label = "Oskiva";

// The six facets of the circle, in construction order: upper-left, lower-left
// and right segments, then the central quadrilateral and the left and lower
// triangles. Made once, on first use, from any thread.
const std::vector<QPainterPath>& logoPieces();
// The facets sorted by the horizontal centre of their bounds (left triangle
// first), the order the opening flies them in.
const std::vector<QPainterPath>& logoPiecesByX();
// The facets in one path, each its own closed subpath.
const QPainterPath& logoPath();
// Width over height of logoPath's bounds, the height floored at 1.
double logoAspect();
// The maker's name in capitals, one outline a letter, right of the mark.
const QPainterPath& wordmarkPath();
// logoPath followed by wordmarkPath.
const QPainterPath& lockupPath();

// `path` fitted into `rect` from its top-left corner, its aspect kept:
// scaled by min(rect height / bounds height, rect width / bounds width).
QPainterPath fitted(const QPainterPath& path, const QRectF& rect);

// The slit mark for a square of side `side`: the circle split by a vertical
// slit right of the centre, 2 points wide up to a side of 25, then 8%.
struct SlitParts {
    QPainterPath left;
    QPainterPath right;
    QRectF slit;
    QPainterPath circle;
};
SlitParts slitMarkParts(double side);
double slitWidth(double side);
// The slit mark's colour: near black in light, white in dark.
QColor slitColour(ColourScheme scheme);

// A mark `height` points high in one colour, `padding` points clear on each
// side, drawn at `scale` pixels a point (the tray draws logoPath at 15, 1.5, 2).
QImage renderMark(const QPainterPath& path, double height, const QColor& colour, double padding, double scale);

}  // namespace Marks

// A path filled into the view's rectangle, fitted from its top-left corner.
class LogoShape final : public QWidget {
    Q_OBJECT
public:
    LogoShape(QPainterPath path, QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPainterPath path_;
    QColor colour_;
};

// The mark in one flat colour, `height` points high, as wide as its aspect.
class LogoMark final : public QWidget {
    Q_OBJECT
public:
    LogoMark(double height, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double height_;
    QColor colour_;
};

// The mark and the word mark in one flat colour.
class LogoLockup final : public QWidget {
    Q_OBJECT
public:
    LogoLockup(double height, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double height_;
    QColor colour_;
};

// The pro-tools edition's mark, `height` × `height` points, in the scheme
// shown unless one is forced (the update screens force dark).
class SlitMark final : public QWidget {
    Q_OBJECT
public:
    explicit SlitMark(double height, std::optional<ColourScheme> scheme = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double height_;
    std::optional<ColourScheme> scheme_;
};

}  // namespace tavrel::app
