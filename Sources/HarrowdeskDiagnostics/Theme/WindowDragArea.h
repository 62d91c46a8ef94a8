#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace tavrel::app {

// An invisible strip that acts as a title bar: press and drag moves the
// window, a double-click zooms it (Linux has no title-bar preference, so
// the rule falls through to zoom).
class WindowDragArea final : public QWidget {
    Q_OBJECT
public:
    enum class DoubleClick { zoom, minimise, nothing };
    // "Minimize" minimises, "None" does nothing, anything else zooms.
    static DoubleClick doubleClickAction(const std::optional<QString>& preference);

    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
};

}  // namespace tavrel::app
