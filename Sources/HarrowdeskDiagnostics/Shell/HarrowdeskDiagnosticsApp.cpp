#include "Sources/HarrowdeskDiagnostics/Shell/HarrowdeskDiagnosticsApp.h"

#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/DiagnosticsViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackCommands.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackModel.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackView.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppDelegate.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarMenu.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarSettings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"
#include "Sources/HarrowdeskDiagnostics/Products/HubModel.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <QApplication>
#include <QClipboard>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

#include <chrono>
#include <unistd.h>

namespace tavrel::app {

namespace {
constexpr const char* openMessage = "open\n";

class WindowActivation final : public Activation {
public:
    explicit WindowActivation(QPointer<QWidget> window) : window_(std::move(window)) {}
    bool isActive() const override { return QGuiApplication::applicationState() == Qt::ApplicationActive; }
    void activate() override {
        if (window_) window_->activateWindow();
    }
    void openSelf(std::function<void()> done) override {
        if (window_) {
            window_->show();
            window_->raise();
            window_->activateWindow();
        }
        done();
    }

private:
    QPointer<QWidget> window_;
};
}  // namespace

HarrowdeskDiagnosticsApp::HarrowdeskDiagnosticsApp(std::vector<std::string> arguments, QObject* parent)
    : QObject(parent), schedulerTimer_(new QTimer(this)) {
    RunConditions::setArguments(arguments);
    delegate_ = new AppDelegate(this);
    delegate_->willFinishLaunching();
    scanner_ = std::make_unique<ScanViewModel>();
    scanner_->setPasteboard([](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    });
    scanner_->setIsActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    OpenProjectsWatcher::shared().setSession(scanner_.get());
    AppAppearance::apply();
    window_ = std::make_unique<MainWindow>(*scanner_);
    connect(window_.get(), &MainWindow::quitRequested, this, &HarrowdeskDiagnosticsApp::quit);
    connect(delegate_, &AppDelegate::becameRegular, this, [this] { policy_ = ActivationPolicy::regular; });
    setActivation(std::make_shared<WindowActivation>(window_.get()));
    // One diagnostics model for the process; scripted runs leave the Live script alone.
    diagnostics_ = std::make_unique<DiagnosticsViewModel>(DiagnosticsViewModel::Environment::current(),
                                                          !RunConditions::isScriptedRun());
    installHelpMenu();

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayMenu_ = std::make_unique<MenuBarMenu>(*scanner_);
        connect(trayMenu_.get(), &MenuBarMenu::openRequested, this, [this] {
            policy_ = ActivationPolicy::regular;
            window_->show();
            window_->raise();
            window_->activateWindow();
        });
        connect(trayMenu_.get(), &MenuBarMenu::quitRequested, this, &HarrowdeskDiagnosticsApp::quit);
        tray_ = new QSystemTrayIcon(MenuBarLabel::icon(), this);
        tray_->setContextMenu(&trayMenu_->menu());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) reopen();
        });
        connect(&MenuBarSettings::shared(), &MenuBarSettings::changed, this, &HarrowdeskDiagnosticsApp::updateTray);
        updateTray();
    }
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &HarrowdeskDiagnosticsApp::lastWindowClosed);
}

HarrowdeskDiagnosticsApp::~HarrowdeskDiagnosticsApp() {
    MainScheduler::bind(nullptr);
    setActivation(nullptr);
}

std::string HarrowdeskDiagnosticsApp::socketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path folder = runtime && *runtime ? std::filesystem::path(runtime) : Places::temporaryFolder();
    const std::string name = Edition::current() == Edition::Case::proTools ? "brisolt" : "tavrel";
    return (folder / (name + "-" + std::to_string(getuid()) + ".socket")).string();
}

bool HarrowdeskDiagnosticsApp::handOverToRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath()));
    if (!socket.waitForConnected(500)) return false;
    socket.write(openMessage);
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

void HarrowdeskDiagnosticsApp::start() {
    MainQueue::bind([](std::function<void()> job) {
        QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection);
    });
    MainScheduler::bind([this](platform::Seconds wait) {
        schedulerTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    });
    schedulerTimer_->setSingleShot(true);
    connect(schedulerTimer_, &QTimer::timeout, this, [] { MainScheduler::runDue(); });

    server_ = new QLocalServer(this);
    const auto path = QString::fromStdString(socketPath());
    QLocalServer::removeServer(path);  // a socket left by a run that crashed
    if (server_->listen(path))
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (auto* peer = server_->nextPendingConnection()) {
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                    const QByteArray message = peer->readAll();
                    if (message.startsWith("open")) reopen();
                    // The uninstaller asks a running copy to quit before it removes it.
                    else if (message.startsWith("quit")) quit();
                    peer->disconnectFromServer();
                });
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            }
        });

    OpenProjectsWatcher::shared().watchWorkspace();
    window_->show();
    // The self-update checks the feed this build names (none: it stays idle)
    // and swaps a waiting update in at quit when the user chose that.
    auto& updates = UpdateModel::shared();
    updates.bindApplication([](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
                            [] { QCoreApplication::quit(); });
    updates.start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { UpdateModel::shared().installAtQuit(); });
    startHubWhenShown();
    policy_ = ActivationPolicy::regular;
    // A picture of the window shows what a read of the open session gives.
    if (RunConditions::valueAfter("--snapshot-window")) scanner_->scanWhatIsOpen(std::nullopt);
    delegate_->didFinishLaunching([this] { return std::vector<QWidget*>{window_.get()}; });
}

void HarrowdeskDiagnosticsApp::startHubWhenShown() {
    // Each showing of the window starts the plug-in hub; once it runs this does nothing,
    // so a failed start is tried again at the next.
    HubModel::instance().start();
    window_->installEventFilter(this);
}

bool HarrowdeskDiagnosticsApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Show) HubModel::instance().start();
    return QObject::eventFilter(watched, event);
}

void HarrowdeskDiagnosticsApp::reopen() {
    delegate_->reopen(window_->isVisible(), {window_.get()});
    policy_ = ActivationPolicy::regular;
}

void HarrowdeskDiagnosticsApp::lastWindowClosed() {
    if (AppDelegate::shouldTerminateAfterLastWindowClosed(hasTray())) {
        quit();
        return;
    }
    policy_ = ActivationPolicy::accessory;
}

void HarrowdeskDiagnosticsApp::quit() {
    if (delegate_->shouldTerminate() == AppDelegate::TerminateReply::now) QCoreApplication::quit();
}

void HarrowdeskDiagnosticsApp::installHelpMenu() {
    auto* help = window_->menuBar()->addMenu("Help");
    new FeedbackCommands(*help, [this] { openFeedback(); }, help);
}

void HarrowdeskDiagnosticsApp::openFeedback() {
    if (!feedback_) feedback_ = std::make_unique<FeedbackWindow>(FeedbackModel::shared(), *diagnostics_);
    feedback_->bringForward();
}

void HarrowdeskDiagnosticsApp::updateTray() {
    if (!tray_) return;
    const bool keep = MenuBarSettings::shared().keepInMenuBar();
    tray_->setVisible(keep);
    tray_->setToolTip(QString::fromStdString(Edition::currentProductName()));
}

}  // namespace tavrel::app
