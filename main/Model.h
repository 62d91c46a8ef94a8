#pragma once

#include "main/Folders.h"
#include "main/Remover.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace tavrel::uninstaller {

// What an uninstall acts on; the defaults are this user's system.
struct UninstallSetup {
    Folders folders = Folders::forUser();
    fs::path systemApps = "/opt";
    std::function<bool(const std::vector<fs::path>& installs)> quit;
    std::shared_ptr<Keyring> keyring;
    Remover::Recycle recycle = Remover::gioRecycle;
};

// Where an uninstall stands, whether the user wants settings and sign-in
// gone too, and what was moved. `changed` follows every change.
class Model : public QObject {
    Q_OBJECT
public:
    enum class Stage { confirm, working, done, stillOpen };

    using Setup = UninstallSetup;

    explicit Model(bool installed, Setup setup = {});

    Stage stage() const { return stage_; }
    void setStage(Stage stage);
    bool everything() const { return everything_; }
    void setEverything(bool everything);
    const std::vector<Remover::Failure>& failed() const { return failed_; }
    std::int64_t removedCount() const { return removedCount_; }
    bool installed() const { return installed_; }
    // An outcome to show as it is, as the render mode does with the stage.
    void setFailed(std::vector<Remover::Failure> failed);

    // Turns to `working` and queues the work on the event loop, so the
    // window shows that stage before anything starts.
    void uninstall();

signals:
    void changed();

private:
    void run();

    Stage stage_ = Stage::confirm;
    bool everything_ = false;
    std::vector<Remover::Failure> failed_;
    std::int64_t removedCount_ = 0;
    const bool installed_;
    Setup setup_;
};

}  // namespace tavrel::uninstaller
