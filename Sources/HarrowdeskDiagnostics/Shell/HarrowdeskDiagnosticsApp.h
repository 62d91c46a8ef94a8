#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QSystemTrayIcon;
class QTimer;

namespace tavrel::app {

class AppDelegate;
class DiagnosticsViewModel;
class FeedbackCommands;
class FeedbackWindow;
class MainWindow;
class MenuBarMenu;
class ScanViewModel;

// The application object: owns the scan model, the main window, the tray
// item and the delegate for the life of the process, and answers a second
// start of the program by opening its window.
class HarrowdeskDiagnosticsApp final : public QObject {
    Q_OBJECT
public:
    enum class ActivationPolicy { regular, accessory };

    // Needs a QApplication. Arguments exclude the program path.
    explicit HarrowdeskDiagnosticsApp(std::vector<std::string> arguments, QObject* parent = nullptr);
    ~HarrowdeskDiagnosticsApp() override;

    // The local socket a second start talks to, in the user's runtime folder.
    static std::string socketPath();
    // A second start: asks the running one to open its window. Whether one answered.
    static bool handOverToRunningInstance();

    // Binds the main queue and the scheduler to the event loop, shows the
    // window, starts listening for second starts.
    void start();

    ScanViewModel& scanner() const { return *scanner_; }
    MainWindow& mainWindow() const { return *window_; }
    AppDelegate& delegate() const { return *delegate_; }
    ActivationPolicy activationPolicy() const { return policy_; }
    bool hasTray() const { return tray_ != nullptr; }

    // The delegate's reopen, as a tray click or a second start asks it.
    void reopen();
    // The last window closed: quit, or live on from the tray.
    void lastWindowClosed();
    void quit();

    DiagnosticsViewModel& diagnostics() const { return *diagnostics_; }
    // The Help menu's "Send Feedback…": the one feedback window, made on first use.
    void openFeedback();
    FeedbackWindow* feedbackWindow() const { return feedback_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTray();
    void installHelpMenu();
    void startHubWhenShown();

    std::unique_ptr<ScanViewModel> scanner_;
    AppDelegate* delegate_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MenuBarMenu> trayMenu_;
    QSystemTrayIcon* tray_ = nullptr;
    QLocalServer* server_ = nullptr;
    QTimer* schedulerTimer_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    std::unique_ptr<DiagnosticsViewModel> diagnostics_;
    std::unique_ptr<FeedbackWindow> feedback_;
};

}  // namespace tavrel::app
