#include "Sources/HarrowdeskDiagnostics/Shell/ActionCommands.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tavrel::app {

namespace {
std::vector<const AppAction*> offeredIn(AppActionGroup group) {
    std::vector<const AppAction*> list;
    for (const auto* action : AppAction::offered())
        if (action->group == group) list.push_back(action);
    return list;
}

int qtKey(const ActionKey& key) {
    switch (key.kind) {
    case ActionKey::Kind::returnKey: return Qt::Key_Return;
    case ActionKey::Kind::deleteKey: return Qt::Key_Backspace;
    case ActionKey::Kind::character: break;
    }
    const char c = key.character;
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    if (c == ',') return Qt::Key_Comma;
    return Qt::Key_unknown;
}
}  // namespace

ActionCommands::ActionCommands(ScanViewModel& scanner, QMenuBar& bar, QMenu& applicationMenu, QMenu& fileMenu,
                               QMenu& viewMenu, QObject* parent)
    : QObject(parent), scanner_(scanner) {
    for (const char* id : {"open_project", "open_elsewhere"})
        for (const auto* action : AppAction::offered())
            if (action->id == id) {
                add(fileMenu, *action, Kind::keyed);
                break;
            }

    auto* settings = applicationMenu.addAction("Settings…");
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { showPage(scanner_, AppScreen::settings); });

    auto* session = bar.addMenu("Session");
    auto* commandBar = session->addAction("Command Bar…");
    commandBar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    connect(commandBar, &QAction::triggered, this,
            [this] { scanner_.update([](ScanViewModel::State& s) { s.isCommandBarPresented = true; }); });
    session->addSeparator();
    for (const auto* action : offeredIn(AppActionGroup::session))
        if (!action->id.starts_with("open_")) add(*session, *action, Kind::keyedWithState);
    session->addSeparator();
    for (const auto* action : offeredIn(AppActionGroup::tidy)) add(*session, *action, Kind::plainWithState);

    const std::pair<const char*, AppActionGroup> menus[] = {{"Export", AppActionGroup::export_},
                                                            {"Clean Up", AppActionGroup::cleanup},
                                                            {"Sounds", AppActionGroup::sounds}};
    for (auto [title, group] : menus) {
        auto* menu = bar.addMenu(title);
        for (const auto* action : offeredIn(group)) add(*menu, *action, Kind::plainWithState);
    }

    // The page jumps go before whatever the View menu already holds.
    QAction* before = viewMenu.actions().isEmpty() ? nullptr : viewMenu.actions().first();
    for (const auto* action : offeredIn(AppActionGroup::go))
        if (action->id != "go_settings") add(viewMenu, *action, Kind::keyed, before);
    viewMenu.insertSeparator(before);

    connect(&scanner_, &ScanViewModel::changed, this, &ActionCommands::refresh);
    refresh();
}

QKeySequence ActionCommands::keySequence(const AppAction& action) {
    if (!action.key) return {};
    int modifiers = 0;
    if (action.modifiers & command) modifiers |= Qt::CTRL;
    if (action.modifiers & option) modifiers |= Qt::ALT;
    if (action.modifiers & control) modifiers |= Qt::META;
    if (action.modifiers & shift) modifiers |= Qt::SHIFT;
    return QKeySequence(modifiers | qtKey(*action.key));
}

QString ActionCommands::idOf(const QAction* item) { return item->data().toString(); }

void ActionCommands::add(QMenu& menu, const AppAction& action, Kind kind, QAction* before) {
    if (kind != Kind::plainWithState && !action.key) return;
    auto* item = new QAction(QString::fromStdString(action.title), &menu);
    menu.insertAction(before, item);
    item->setData(QString::fromStdString(action.id));
    item->setShortcut(keySequence(action));
    item->setToolTip(QString::fromStdString(action.detail));
    connect(item, &QAction::triggered, this, [this, a = &action] { a->run(ActionContext{scanner_}); });
    items_.push_back({item, &action, kind != Kind::keyed});
}

void ActionCommands::refresh() {
    const ActionContext context{scanner_};
    for (auto& [item, action, withState] : items_) {
        if (withState) item->setEnabled(action->enabled(context));
        if (action->id == "toggle_inspector")
            item->setText(scanner_->showInspector ? "Hide Inspector" : "Show Inspector");
    }
}

}  // namespace tavrel::app
