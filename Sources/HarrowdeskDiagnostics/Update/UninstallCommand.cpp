#include "Sources/HarrowdeskDiagnostics/Update/UninstallCommand.h"

#include "QVXCore/Support/Places.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QString>

#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tavrel::app::UninstallCommands {

namespace fs = std::filesystem;

Starter detachedStarter() {
    return [](const fs::path& program) {
        return QProcess::startDetached(QString::fromStdString(program.string()), {});
    };
}

std::optional<fs::path> uninstallerIn(const fs::path& programFolder) {
    std::error_code ec;
    const fs::path candidate = programFolder / programName;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    return std::nullopt;
}

namespace {
std::mutex programFolderLock;
std::optional<fs::path> programFolderOverride;
}  // namespace

void setProgramFolderForTests(std::optional<fs::path> folder) {
    std::lock_guard guard(programFolderLock);
    programFolderOverride = std::move(folder);
}

std::optional<fs::path> uninstallerURL() {
    {
        std::lock_guard guard(programFolderLock);
        if (programFolderOverride) return uninstallerIn(*programFolderOverride);
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return uninstallerIn(program.parent_path());
}

bool shows(Edition edition, const std::optional<fs::path>& uninstaller) {
    return uninstaller && edition != Edition::Case::proTools;
}

namespace {

// A private copy in a folder only this user can enter, made afresh each
// time: in a shared temporary folder another user could otherwise plant
// or swap the program before it runs.
std::optional<fs::path> privateCopy(const fs::path& uninstaller, const fs::path& temporaryFolder) {
    std::string pattern = (temporaryFolder / "tavrel-uninstall-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    const fs::path folder = pattern;  // mkdtemp makes it 0700
    const fs::path copy = folder / programName;
    std::error_code ec;
    if (!fs::copy_file(uninstaller, copy, fs::copy_options::none, ec) || ec) {
        fs::remove_all(folder, ec);
        return std::nullopt;
    }
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        fs::remove_all(folder, ec);
        return std::nullopt;
    }
    return copy;
}

}  // namespace

std::optional<fs::path> openUninstaller(const std::optional<fs::path>& uninstaller, const fs::path& temporaryFolder,
                                        const Starter& start) {
    if (!uninstaller) return std::nullopt;
    if (auto copy = privateCopy(*uninstaller, temporaryFolder)) {
        if (start(*copy)) return copy;
        std::error_code ec;
        fs::remove_all(copy->parent_path(), ec);
    }
    if (start(*uninstaller)) return uninstaller;
    return std::nullopt;
}

void openUninstaller() { (void)openUninstaller(uninstallerURL(), Places::temporaryFolder(), detachedStarter()); }

void addTo(QMenu& menu, Edition edition, const std::optional<fs::path>& uninstaller) {
    if (!shows(edition, uninstaller)) return;
    auto* action = menu.addAction(QString::fromUtf8(title));
    action->setObjectName("uninstall");
    QObject::connect(action, &QAction::triggered, [] { openUninstaller(); });
    menu.addSeparator();
}

}  // namespace tavrel::app::UninstallCommands
