#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavrel::app {

// What happens around the windows: whether closing the last one quits,
// reopening the main window, quitting, folders opened with the
// application, and the developer flag that closes a window.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { now, cancel, later };
    using FoldersHandler = std::function<void(std::vector<std::filesystem::path>)>;

    explicit AppDelegate(QObject* parent = nullptr);

    // Keeps windows from being restored at the next start.
    void willFinishLaunching();
    // Schedules the developer close test of "--close-after".
    void didFinishLaunching(std::function<std::vector<QWidget*>()> windows);
    // Quits with the last window unless the tray item keeps the process.
    static bool shouldTerminateAfterLastWindowClosed(bool trayAvailable);
    // Nothing runs that must stop first (session prep arrives later).
    TerminateReply shouldTerminate();
    // With no window visible: opens the main window through the stored
    // action, else brings forward the first window that can be main.
    void reopen(bool hasVisibleWindows, const std::vector<QWidget*>& windows);

    // Only editions with the prep page take folders; only existing folders
    // count, in order. Delivered to the handler, or kept until there is one.
    void openFolders(const std::vector<std::string>& paths);
    void setOpenFoldersHandler(FoldersHandler handler);
    const std::vector<std::filesystem::path>& pendingFolders() const { return pending_; }

    // "--close-after" followed by a whole decimal number of seconds.
    static std::optional<double> closeAfterSeconds(const std::vector<std::string>& arguments);
    // Closes the largest visible window; writes "closing (1260.0, 800.0)"
    // or "closing nothing" to standard error. Gives the line.
    static std::string closeTest(const std::vector<QWidget*>& windows);

signals:
    // The activation policy becomes regular (the window is shown).
    void becameRegular();

private:
    FoldersHandler handler_;
    std::vector<std::filesystem::path> pending_;
};

}  // namespace tavrel::app
