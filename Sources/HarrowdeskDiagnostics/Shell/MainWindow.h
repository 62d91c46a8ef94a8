#pragma once

#include <QMainWindow>

#include <memory>

namespace tavrel::app {

class ActionCommands;
class RootView;
class ScanViewModel;

// The main window: titled with the edition's product name, 1260 by 800 at
// first and never below 1220 by 700 (menu bar included), the root view as its content and the
// catalogue's menus in its menu bar (application items in a first menu
// named after the product).
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ScanViewModel& scanner, QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr QSize defaultSize{1260, 800};
    static constexpr QSize smallestSize{1220, 700};

    RootView& rootView() const { return *root_; }
    QMenu& applicationMenu() const { return *applicationMenu_; }

signals:
    void closing();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addUninstallCommand();

    RootView* root_;
    QMenu* applicationMenu_;
    std::unique_ptr<ActionCommands> commands_;
};

}  // namespace tavrel::app
