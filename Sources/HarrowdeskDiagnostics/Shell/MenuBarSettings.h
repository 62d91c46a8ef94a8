#pragma once

#include <QObject>

namespace tavrel::app {

// The switch that keeps the application's item in the system tray and the
// process running after its last window closes. Stored as a Boolean under
// "keepInMenuBar"; absent or of another type reads as on.
class MenuBarSettings final : public QObject {
    Q_OBJECT
public:
    static MenuBarSettings& shared();
    bool keepInMenuBar() const { return stored_; }
    // An equal value announces and writes nothing.
    void setKeepInMenuBar(bool keep);
    // Tests: read the setting again.
    static void resetForTests();

signals:
    void changed(bool keep);

private:
    MenuBarSettings();
    bool stored_;
};

}  // namespace tavrel::app
