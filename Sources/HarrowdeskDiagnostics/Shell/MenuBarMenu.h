#pragma once

#include <QIcon>
#include <QObject>

#include <optional>
#include <string>

class QAction;
class QMenu;

namespace tavrel::app {

class ScanViewModel;

// The tray item's menu: the session line, then opening the window and
// quitting. The export entries join it with the export controller.
class MenuBarMenu final : public QObject {
    Q_OBJECT
public:
    MenuBarMenu(ScanViewModel& scanner, QObject* parent = nullptr);
    ~MenuBarMenu() override;

    // The first line: "No session read yet", "The last read of the session
    // did not work", "Song — Logic" or "The session open in Live".
    static std::string statusLine(const ScanViewModel& scanner);

    QMenu& menu() const { return *menu_; }

signals:
    void openRequested();
    void quitRequested();

private:
    void refresh();
    ScanViewModel& scanner_;
    std::unique_ptr<QMenu> menu_;
    QAction* status_;
};

// What the tray item says beside its mark; a tray shows it as the tooltip.
namespace MenuBarLabel {
// The progress while a run goes ("2/5"); after it, until seen, "!" when a
// project stopped, else "✓"; otherwise nothing.
std::optional<std::string> text(bool isRunning, const std::optional<std::string>& progress, bool unseenDone,
                                std::optional<bool> anyStopped);
// The mark, 15 points high and padded 1.5, at scale 2, in the tray's text colour.
QIcon icon();
}  // namespace MenuBarLabel

}  // namespace tavrel::app
