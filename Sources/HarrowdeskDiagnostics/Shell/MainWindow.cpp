#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"

#include "Sources/HarrowdeskDiagnostics/Shell/ActionCommands.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SimulatedDAWStrip.h"
#include "Sources/HarrowdeskDiagnostics/Update/UninstallCommand.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace tavrel::app {

MainWindow::MainWindow(ScanViewModel& scanner, QWidget* parent) : QMainWindow(parent) {
    const auto product = QString::fromStdString(Edition::currentProductName());
    setObjectName("main");
    setWindowTitle(product);
    root_ = new RootView(scanner, this);
    if (auto* studio = SimulatedDAWs::studio()) {
        // This build's DAWs are simulated: the strip says so above every page.
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new SimulatedDAWStrip(*studio, scanner, content));
        column->addWidget(root_, 1);
        setCentralWidget(content);
    } else {
        setCentralWidget(root_);
    }

    auto* bar = menuBar();
    applicationMenu_ = bar->addMenu(product);
    auto* file = bar->addMenu("File");
    auto* view = new QMenu("View", bar);
    auto* fullScreen = view->addAction("Enter Full Screen");
    fullScreen->setShortcut(QKeySequence::FullScreen);
    connect(fullScreen, &QAction::triggered, this,
            [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    commands_ = std::make_unique<ActionCommands>(scanner, *bar, *applicationMenu_, *file, *view);
    bar->addMenu(view);
    addUninstallCommand();
    auto* quit = applicationMenu_->addAction("Quit " + product);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);

    setMinimumSize(smallestSize);
    resize(defaultSize);
}

MainWindow::~MainWindow() = default;

void MainWindow::addUninstallCommand() {
    // Just above Quit, with a divider of its own; absent where it cannot run.
    applicationMenu_->addSeparator();
    UninstallCommands::addTo(*applicationMenu_, Edition::current(), UninstallCommands::uninstallerURL());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept();
}

}  // namespace tavrel::app
