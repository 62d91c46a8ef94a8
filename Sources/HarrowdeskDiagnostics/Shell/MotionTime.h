#pragma once

#include <optional>

class QObject;

// The moment that moving views below a point of the widget tree draw, set by
// renderers of still pictures. Inherited down the parent chain until a
// descendant sets it again; none where no ancestor set it.
namespace tavrel::app {

std::optional<double> motionTime(const QObject* object);
// None hides a time set further up for this subtree.
void setMotionTime(QObject* object, std::optional<double> seconds);

}  // namespace tavrel::app
