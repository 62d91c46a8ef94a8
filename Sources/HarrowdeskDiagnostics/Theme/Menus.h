#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"

#include <QAbstractButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace tavrel::app {

// One entry of a small menu.
struct MenuChoice {
    QString title;
    bool checked = false;
    bool enabled = true;
    std::optional<std::string> symbol;
    std::function<void()> action;
};
// The entries in order; an empty entry is a separator.
using MenuEntries = std::vector<std::optional<MenuChoice>>;
// Called at the moment of each click, so the menu shows that moment's state.
using MenuContent = std::function<MenuEntries()>;

// A new menu for the entries: every separator where the list has one, no
// automatic enabling, a check mark only on checked items.
std::unique_ptr<QMenu> buildChoiceMenu(const MenuEntries& entries);
// Shows the entries at the pointer and runs the chosen entry's action once.
// Returns when the menu has closed.
void popUpChoiceMenu(const MenuEntries& entries);
// Tests: what happens in place of showing the menu (the menu is built as
// for the user; the presenter may trigger one of its actions).
void setChoiceMenuPresenter(std::function<void(QMenu&)> presenter);
void resetChoiceMenuPresenter();

// A capsule with a title and an up-and-down chevron that opens a menu.
class ChoiceSelector final : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceSelector(QString title, MenuContent choices, QWidget* parent = nullptr);
    void setTitle(QString title);
    bool isHovered() const { return hover_; }
    // Theme::raised under the pointer, Theme::hover otherwise.
    static ThemeColour fillFor(bool hover);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    MenuContent choices_;
    bool hover_ = false;
};

// A text button with a small down chevron that opens a menu.
class MenuLink final : public StyledButton {
    Q_OBJECT
public:
    MenuLink(QString title, MenuContent choices, bool bright = false, bool small = false, QWidget* parent = nullptr);

private:
    MenuContent choices_;
};

// A filled capsule showing only a symbol, with a tooltip, that opens a menu.
class MenuButton final : public StyledButton {
    Q_OBJECT
public:
    MenuButton(std::string symbol, QString help, MenuContent choices, QWidget* parent = nullptr);

private:
    MenuContent choices_;
};

}  // namespace tavrel::app
