#pragma once

#include "QVXCore/Projects/LocatedProject.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Finds the ".logicx" bundle of the project Logic has open when Logic's
// window does not say: from the files Logic's process holds open, else from
// a bundle named as the window title, else (only a guess) the newest bundle
// in the usual folders. Synchronous; never throws; keeps no state but the
// tool settings below.
namespace ProjectBundleLocator {

// The settings key of the open-files tool's path. Without the setting the
// open files are read from the kernel's process table (procTable) instead
// of asking a tool.
inline constexpr const char* lsofPathKey = "lsofPath";
inline constexpr std::string_view procTable = "/proc";
inline constexpr double lsofTimeLimitSeconds = 3.0;

// The user's Music/Logic, Music and Documents folders, in that order.
std::vector<std::filesystem::path> searchRoots();

std::optional<LocatedProject> locate(std::optional<int32_t> pid, const std::optional<std::string>& windowTitle,
                                     const std::vector<std::filesystem::path>& roots);

// A bundle among the paths the process holds open (asked as "-p <pid> -Fn"
// of the open-files tool); a path inside a bundle gives the bundle. The
// bundle is the first ".logicx" that ends a path component, so a folder
// such as "Old.logicx files" on the way is no false start. Only bundles
// that exist count.
std::optional<std::filesystem::path> projectFromOpenFiles(int32_t pid);
// A bundle directly in a root whose name, without ".logicx", equals one of
// the title's candidates ignoring case; candidates first, then roots.
std::optional<std::filesystem::path> projectMatchingTitle(const std::string& title,
                                                          const std::vector<std::filesystem::path>& roots);
// The bundle directly in a root with the latest modification time; the first
// met wins a tie.
std::optional<std::filesystem::path> mostRecentProject(const std::vector<std::filesystem::path>& roots);
// The title trimmed (and without a trailing "*"), then the part before the
// last " - ", " — " and " – ", each once and only when new.
std::vector<std::string> titleCandidates(const std::string& title);

// The open-files tool's path: the setting when it holds a text, else
// procTable.
std::string lsofPath();

// The files a process holds open, in the tool's field form: "p<pid>", then
// "fcwd" / "n<path>" for its working folder and "f<fd>" / "n<path>" for each
// descriptor in ascending order, one field a line. Read from the links under
// <table>/<pid>; none when the process cannot be looked into (gone, or not
// ours). A line break inside a path is written as "\n", as the tool does,
// so a path never spills onto a line of its own.
std::optional<std::string> readOpenFiles(int32_t pid, const std::filesystem::path& table = procTable);

// Runs a tool with an argument list (no shell), its output on a pipe and
// its errors discarded, and gives what it wrote as UTF-8 text. None when
// the tool is not an executable file, cannot be started, outlives the time
// limit (it is terminated) or writes something that is not UTF-8. The time
// limit runs on the injected clock.
std::optional<std::string> runProcess(const std::string& tool, const std::vector<std::string>& arguments,
                                      double timeLimitSeconds);

// How the open-files step runs its tool. Unless a test puts in its own:
// readOpenFiles for procTable, runProcess for any other tool.
using ProcessRunner = std::function<std::optional<std::string>(
    const std::string& tool, const std::vector<std::string>& arguments, double timeLimitSeconds)>;
void setProcessRunner(ProcessRunner runner);
// Back to the default.
void resetProcessRunner();

}  // namespace ProjectBundleLocator
}  // namespace tavrel
