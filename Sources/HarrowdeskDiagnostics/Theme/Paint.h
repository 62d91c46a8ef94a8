#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

// Small drawing helpers shared by the kit's painted controls.
namespace tavrel::app::Paint {

// Device pixels per point of what the painter really draws on (a widget
// being rendered into a picture draws at the picture's ratio).
double pixelRatio(const QPainter& painter);

// A rectangle with fully rounded ends.
QPainterPath capsule(const QRectF& rect);
QPainterPath rounded(const QRectF& rect, double radius);
void fill(QPainter& painter, const QPainterPath& path, const ThemeColour& colour);
// A line of `width` drawn inside the path's rectangle edge.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const ThemeColour& colour);
void strokeCapsuleInside(QPainter& painter, const QRectF& rect, double width, const ThemeColour& colour);
// A soft shadow of `path`: `colour` blurred over `radius` points, moved by `offset`.
void shadow(QPainter& painter, const QPainterPath& path, const QColor& colour, double radius, const QPointF& offset);
// One line of text at `origin` (top-left of its line box).
void text(QPainter& painter, const QPointF& origin, const QString& text, const TextStyle& style,
          const ThemeColour& colour);
// Width and height of one line of text.
QSizeF textSize(const QString& text, const TextStyle& style);

}  // namespace tavrel::app::Paint
