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

// The settings key of the open-files tool's path, and its default.
inline constexpr const char* lsofPathKey = "lsofPath";
// Where the tool usually lives; the first that exists is used.
inline constexpr std::string_view defaultLsofPath = "/usr/sbin/lsof";
inline constexpr std::string_view alternateLsofPath = "/usr/bin/lsof";
inline constexpr double lsofTimeLimitSeconds = 3.0;

// The user's Music/Logic, Music and Documents folders, in that order.
std::vector<std::filesystem::path> searchRoots();

std::optional<LocatedProject> locate(std::optional<int32_t> pid, const std::optional<std::string>& windowTitle,
                                     const std::vector<std::filesystem::path>& roots);

// A bundle among the paths the process holds open (lsof -p <pid> -Fn); a
// path inside a bundle gives the bundle. Only bundles that exist count.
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

// The open-files tool's path: the setting when it holds a text, else the
// default.
std::string lsofPath();

// Runs a tool with an argument list (no shell), its output on a pipe and
// its errors discarded, and gives what it wrote as UTF-8 text. None when
// the tool is not an executable file, cannot be started, outlives the time
// limit (it is terminated) or writes something that is not UTF-8. The time
// limit runs on the injected clock.
std::optional<std::string> runProcess(const std::string& tool, const std::vector<std::string>& arguments,
                                      double timeLimitSeconds);

// How the open-files step runs its tool; runProcess unless a test puts in
// its own.
using ProcessRunner = std::function<std::optional<std::string>(
    const std::string& tool, const std::vector<std::string>& arguments, double timeLimitSeconds)>;
void setProcessRunner(ProcessRunner runner);
// Back to runProcess.
void resetProcessRunner();

}  // namespace ProjectBundleLocator
}  // namespace tavrel
