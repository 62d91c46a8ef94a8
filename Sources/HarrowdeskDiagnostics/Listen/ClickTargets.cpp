#include "Sources/HarrowdeskDiagnostics/Listen/ClickTargets.h"

#include <QEvent>
#include <QMap>
#include <QObject>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace tavrel::app::ClickTargets {

namespace {

std::atomic<bool> recording{false};
std::mutex tableLock;
QMap<QString, QRectF>& table() {
    static QMap<QString, QRectF> frames;
    return frames;
}

void store(QWidget* widget, const QString& key) {
    if (!recording || !widget->isVisible()) return;
    const QRectF frame(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    std::lock_guard lock(tableLock);
    table().insert(key, frame);
}

class Recorder final : public QObject {
public:
    Recorder(QWidget* widget, QString key) : QObject(widget), widget_(widget), key_(std::move(key)) {
        widget->installEventFilter(this);
        // Moves of an ancestor move the widget on screen too.
        for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) w->installEventFilter(this);
        store(widget_, key_);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize: store(widget_, key_); break;
            default: break;
        }
        return false;
    }

private:
    QWidget* widget_;
    QString key_;
};

}  // namespace

bool isRecording() { return recording; }
void setRecording(bool on) { recording = on; }

void record(QWidget* widget, const QString& key) {
    if (!recording || !widget) return;
    new Recorder(widget, key);
}

std::optional<QRectF> frame(const QString& key) {
    std::lock_guard lock(tableLock);
    if (auto it = table().constFind(key); it != table().constEnd()) return *it;
    return std::nullopt;
}

void clear() {
    std::lock_guard lock(tableLock);
    table().clear();
}

}  // namespace tavrel::app::ClickTargets
