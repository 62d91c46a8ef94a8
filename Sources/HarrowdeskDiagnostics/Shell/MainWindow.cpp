#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"

#include "Sources/HarrowdeskDiagnostics/Shell/ActionCommands.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace tavrel::app {

MainWindow::MainWindow(ScanViewModel& scanner, QWidget* parent) : QMainWindow(parent) {
    const auto product = QString::fromStdString(Edition::currentProductName());
    setObjectName("main");
    setWindowTitle(product);
    root_ = new RootView(scanner, this);
    setCentralWidget(root_);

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
    applicationMenu_->addSeparator();
    auto* quit = applicationMenu_->addAction("Quit " + product);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);

    setMinimumSize(smallestSize);
    resize(defaultSize);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept();
}

}  // namespace tavrel::app
