#include "main/Window.h"

#include "main/Look.h"
#include "main/Plan.h"
#include "main/UninstallView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrel::uninstaller {

bool copyInstalled(const Folders& folders, const fs::path& systemApps) {
    return !Plan::make(folders, systemApps, false, true).apps.empty();
}

UninstallWindow::UninstallWindow(bool installed, UninstallSetup setup)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(installed, std::move(setup)) {
    setWindowTitle(QString());
    setPalette(Look::palette());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new UninstallView(model_, {}, this);
    layout->addWidget(view_);
    setFixedSize(UninstallView::width, UninstallView::height);
    setFocusProxy(view_);
}

void UninstallWindow::present() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
    view_->setFocus();
}

}  // namespace tavrel::uninstaller
