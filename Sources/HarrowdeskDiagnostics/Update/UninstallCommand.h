#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <filesystem>
#include <functional>
#include <optional>

class QMenu;

// The menu command that starts the uninstaller, a program of its own
// shipped beside the application's. The uninstaller is run from a private
// copy, so it can remove the install it came from.
namespace tavrel::app::UninstallCommands {

inline constexpr const char* programName = "uninstall-tavrel";
inline constexpr const char* title = "Uninstall Tavrel\u2026";

// Starts a program detached, with no arguments; whether it started.
using Starter = std::function<bool(const std::filesystem::path&)>;
Starter detachedStarter();

// The uninstaller beside the program in `programFolder`, when it is there.
std::optional<std::filesystem::path> uninstallerIn(const std::filesystem::path& programFolder);
// The uninstaller of this run: beside the running program.
std::optional<std::filesystem::path> uninstallerURL();
// Tests stand another folder in for the running program's; none: the real one.
void setProgramFolderForTests(std::optional<std::filesystem::path> folder);

// Whether the menu holds the item: never in the pro-tools edition, never
// without the uninstaller.
bool shows(Edition edition, const std::optional<std::filesystem::path>& uninstaller);

// Copies the uninstaller into a fresh folder of its own (0700) inside
// `temporaryFolder` and starts the copy, which removes that folder when it
// ends; when that cannot be done, starts the installed one. Returns the
// program started, or none.
std::optional<std::filesystem::path> openUninstaller(const std::optional<std::filesystem::path>& uninstaller,
                                                     const std::filesystem::path& temporaryFolder,
                                                     const Starter& start);
// The same for this run: the temporary folder of $TMPDIR, else /tmp.
void openUninstaller();

// Adds the item and a divider below it when the edition and the install have one.
void addTo(QMenu& menu, Edition edition, const std::optional<std::filesystem::path>& uninstaller);

}  // namespace tavrel::app::UninstallCommands
