#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <string_view>

class QPainter;

// The system symbols ("checkmark", "chevron.down", ...): our own drawings in
// Resources/Symbols, one per name, drawn as a mask in the caller's colour.
// An unknown name draws nothing.
namespace tavrel::app::Symbols {

bool exists(std::string_view name);
// Fills `box` (aspect kept, centred) with the symbol in `colour`.
void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour);
// A null icon for an unknown name.
QIcon icon(std::string_view name, const QColor& colour, int size = 16);

}  // namespace tavrel::app::Symbols
