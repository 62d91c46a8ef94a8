#include "Sources/HarrowdeskDiagnostics/Shell/MotionTime.h"

#include <QObject>
#include <QVariant>

namespace tavrel::app {

namespace {
// A property holding a double, or an invalid variant for an explicit none.
constexpr const char* key = "tavrelMotionTime";
constexpr const char* setKey = "tavrelMotionTimeSet";
}  // namespace

std::optional<double> motionTime(const QObject* object) {
    for (; object; object = object->parent()) {
        if (!object->property(setKey).toBool()) continue;
        const QVariant value = object->property(key);
        if (!value.isValid()) return std::nullopt;
        return value.toDouble();
    }
    return std::nullopt;
}

void setMotionTime(QObject* object, std::optional<double> seconds) {
    object->setProperty(setKey, true);
    object->setProperty(key, seconds ? QVariant(*seconds) : QVariant());
}

}  // namespace tavrel::app
