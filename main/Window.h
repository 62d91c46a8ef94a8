#pragma once

#include "main/Model.h"

#include <QWidget>

namespace tavrel::uninstaller {

class UninstallView;

// Whether a copy of the application is installed: leftovers alone are none.
bool copyInstalled(const Folders& folders, const fs::path& systemApps);

// The uninstaller's one window: an empty title, only a close button, a fixed
// size and the light look whatever the desktop's theme. Closing it ends the
// program, as the last window.
class UninstallWindow : public QWidget {
    Q_OBJECT
public:
    explicit UninstallWindow(bool installed, UninstallSetup setup = {});

    Model& model() { return model_; }
    UninstallView& view() { return *view_; }

    // Centred on its screen, shown, raised and activated.
    void present();

private:
    Model model_;
    UninstallView* view_;
};

}  // namespace tavrel::uninstaller
