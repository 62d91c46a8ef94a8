#include "Sources/HarrowdeskDiagnostics/Theme/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace tavrel::app {

WindowDragArea::DoubleClick WindowDragArea::doubleClickAction(const std::optional<QString>& preference) {
    if (preference == QStringLiteral("Minimize")) return DoubleClick::minimise;
    if (preference == QStringLiteral("None")) return DoubleClick::nothing;
    return DoubleClick::zoom;
}

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QWidget* top = window();
    switch (doubleClickAction(std::nullopt)) {
    case DoubleClick::zoom: top->isMaximized() ? top->showNormal() : top->showMaximized(); break;
    case DoubleClick::minimise: top->showMinimized(); break;
    case DoubleClick::nothing: break;
    }
}

}  // namespace tavrel::app
