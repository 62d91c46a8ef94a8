#pragma once

#include <QWidget>

namespace tavrel::app {

class WindowDragArea;

// A view that may hold nothing; the toolbar leaves out the divider before
// an absent leading group.
class MaybeView {
public:
    virtual ~MaybeView() = default;
    virtual bool isAbsent() const = 0;
};

// The 56-point header bar of a page: the page switch (when the shell gives
// one), a divider or a 14-point gap, the page's leading group, flexible
// space of at least 12 points and its trailing group. Empty parts of the bar
// move the window.
class PageToolbar final : public QWidget {
    Q_OBJECT
public:
    // Any group may be null.
    PageToolbar(QWidget* leading, QWidget* trailing, QWidget* pageSwitch = nullptr, QWidget* parent = nullptr);
    // Null is absent; a MaybeView is present unless it says it is absent.
    static bool leadingIsPresent(const QWidget* leading);
    // The divider after the page switch, when there is one.
    QWidget* divider() const { return divider_; }
    static constexpr int barHeight = 56;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    WindowDragArea* drag_;
    QWidget* divider_ = nullptr;
};

}  // namespace tavrel::app
