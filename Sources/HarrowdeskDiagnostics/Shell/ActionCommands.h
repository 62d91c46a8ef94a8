#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppAction.h"

#include <QKeySequence>
#include <QObject>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace tavrel::app {

class ScanViewModel;

// The catalogue as the window's menus: two File items, Settings… in the
// application menu, the Session, Export, Clean Up and Sounds menus and the
// page jumps at the top of the View menu. A key command works exactly when
// its item is there and enabled; titles and enabled states follow the scan
// model at once.
class ActionCommands final : public QObject {
    Q_OBJECT
public:
    // Adds its items to the given application, File and View menus and its
    // own four menus to the bar, after the File menu.
    ActionCommands(ScanViewModel& scanner, QMenuBar& bar, QMenu& applicationMenu, QMenu& fileMenu, QMenu& viewMenu,
                   QObject* parent = nullptr);

    // The key sequence of an action's key command: command Ctrl, option Alt,
    // control Meta.
    static QKeySequence keySequence(const AppAction& action);
    // The catalogue id an item runs ("" for Settings… and Command Bar…).
    static QString idOf(const QAction* item);

    // Enabled states and the inspector item's title, from the model now.
    void refresh();

private:
    enum class Kind { keyed, keyedWithState, plainWithState };
    void add(QMenu& menu, const AppAction& action, Kind kind, QAction* before = nullptr);

    ScanViewModel& scanner_;
    struct Item {
        QAction* item;
        const AppAction* action;
        bool withState;
    };
    std::vector<Item> items_;
};

}  // namespace tavrel::app
