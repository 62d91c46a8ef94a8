#include "main/Model.h"

#include "main/Plan.h"

#include <QMetaObject>

#include <unistd.h>

namespace tavrel::uninstaller {

Model::Model(bool installed, Setup setup) : installed_(installed), setup_(std::move(setup)) {
    if (!setup_.quit)
        setup_.quit = [](const std::vector<fs::path>& installs) {
            return Remover::quitTavrel({.installs = installs, .procRoot = "/proc", .sockets = {}});
        };
    if (!setup_.keyring) setup_.keyring = std::make_shared<SecretServiceKeyring>();
}

void Model::setStage(Stage stage) {
    stage_ = stage;
    emit changed();
}

void Model::setEverything(bool everything) {
    everything_ = everything;
    emit changed();
}

void Model::setFailed(std::vector<Remover::Failure> failed) {
    failed_ = std::move(failed);
    emit changed();
}

void Model::uninstall() {
    setStage(Stage::working);
    QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
}

void Model::run() {
    const auto& folders = setup_.folders;
    const auto installs = Plan::make(folders, setup_.systemApps, false, true).apps;
    if (!setup_.quit(installs)) {
        setStage(Stage::stillOpen);
        return;
    }
    // The toggle's value now, not when the uninstall was asked for.
    const Plan plan = Plan::make(folders, setup_.systemApps, everything_, true);
    if (everything_) Remover::forgetSignIn(*setup_.keyring);
    const auto items = plan.all();
    failed_ = Remover::move(items, std::nullopt, folders, setup_.recycle);
    removedCount_ = std::int64_t(items.size()) - std::int64_t(failed_.size());

    // The maker's folder goes only when it held the install we took and
    // nothing is left in it; rmdir refuses anything else.
    const fs::path maker = folders.homeApplications() / "Oskiva";
    if (std::ranges::find(plan.apps, maker / "Tavrel") != plan.apps.end()) (void)::rmdir(maker.c_str());
    setStage(Stage::done);
}

}  // namespace tavrel::uninstaller
