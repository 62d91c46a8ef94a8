#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

// Picture tests: a widget drawn at a device pixel ratio of 2 and kept as a
// PNG under build/screenshots/ (or $TAVREL_SCREENSHOTS) for people to look at.
namespace tavrel::test {

// The widget laid out at its size hint unless it has a size, drawn at `ratio`.
QImage grab(QWidget& widget, double ratio = 2.0);
// Writes the picture as <name>.png; returns the path.
QString keepPicture(const QImage& image, const QString& name);
// The colour at a point given in points (not pixels).
QColor colourAt(const QImage& image, double x, double y);
// Whether the picture holds more than one colour.
bool isBlank(const QImage& image);
// Channels within `tolerance` of each other (alpha ignored).
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// Whether any pixel of the picture is within `tolerance` of `colour`.
bool contains(const QImage& image, const QColor& colour, int tolerance = 3);

}  // namespace tavrel::test
