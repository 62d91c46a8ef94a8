#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavrel::app {

// Runs `refresh` on `widget` once after a burst of the model's publishes
// (queued, so it reads the new values); nothing once the widget is gone.
template <class Model>
void observeQueued(Model& model, QWidget* widget, std::function<void()> refresh) {
    auto pending = std::make_shared<bool>(false);
    model.addObserver([target = QPointer<QWidget>(widget), refresh = std::move(refresh), pending] {
        if (!target || *pending) return;
        *pending = true;
        QMetaObject::invokeMethod(
            target.data(),
            [refresh, pending] {
                *pending = false;
                refresh();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tavrel::app
