#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarMenu.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"

#include <QAction>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QMenu>

namespace tavrel::app {

MenuBarMenu::MenuBarMenu(ScanViewModel& scanner, QObject* parent)
    : QObject(parent), scanner_(scanner), menu_(std::make_unique<QMenu>()) {
    status_ = menu_->addAction(QString());
    status_->setEnabled(false);
    menu_->addSeparator();
    const auto product = QString::fromStdString(Edition::currentProductName());
    connect(menu_->addAction("Open " + product), &QAction::triggered, this, &MenuBarMenu::openRequested);
    connect(menu_->addAction("Quit " + product), &QAction::triggered, this, &MenuBarMenu::quitRequested);
    connect(&scanner_, &ScanViewModel::changed, this, &MenuBarMenu::refresh);
    refresh();
}

MenuBarMenu::~MenuBarMenu() = default;

std::string MenuBarMenu::statusLine(const ScanViewModel& scanner) {
    const auto& scan = scanner->scan;
    const auto daw = std::string(displayWord(scanner->sessionDAW));
    if (!scan) return "No session read yet";
    if (scan->failure) return "The last read of the session did not work";
    if (scan->projectName) return *scan->projectName + " — " + daw;
    return "The session open in " + daw;
}

void MenuBarMenu::refresh() { status_->setText(QString::fromStdString(statusLine(scanner_))); }

namespace MenuBarLabel {

std::optional<std::string> text(bool isRunning, const std::optional<std::string>& progress, bool unseenDone,
                                std::optional<bool> anyStopped) {
    if (isRunning && progress) return progress;
    if (unseenDone) return anyStopped.value_or(false) ? "!" : "✓";
    return std::nullopt;
}

QIcon icon() {
    // A tray takes no template images: the mark comes in the tray's own text colour.
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    return QIcon(QPixmap::fromImage(Marks::renderMark(Marks::logoPath(), 15, ink, 1.5, 2)));
}

}  // namespace MenuBarLabel

}  // namespace tavrel::app
