#include "Platform/Workspace/LinuxWorkspace.h"

#include "Platform/System/Clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tavrel::platform {

namespace fs = std::filesystem;

namespace {

std::optional<int32_t> parsePid(const std::string& name) {
    int32_t pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// How long openFile waits for xdg-open's answer before taking it as started.
constexpr Seconds kOpenWait{5};
constexpr Seconds kOpenPoll{0.05};

}  // namespace

LinuxWorkspace::LinuxWorkspace(fs::path procRoot) : procRoot_(std::move(procRoot)) {}

std::vector<RunningApplication> LinuxWorkspace::runningApplications() {
    std::vector<RunningApplication> apps;
    std::error_code ec;
    for (fs::directory_iterator it(procRoot_, ec), end; !ec && it != end; it.increment(ec)) {
        auto pid = parsePid(it->path().filename().string());
        if (!pid) continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        // A process that ended during the scan has no comm left to read.
        if (!comm || !std::getline(comm, name)) continue;
        RunningApplication app;
        app.pid = *pid;
        app.bundleIdentifier = name;
        app.localizedName = name;
        std::error_code linkError;
        auto exe = fs::read_symlink(it->path() / "exe", linkError);
        if (!linkError) app.bundlePath = exe.string();
        apps.push_back(std::move(app));
    }
    std::ranges::sort(apps, {}, &RunningApplication::pid);
    return apps;
}

OpenResult LinuxWorkspace::openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) {
    // Applications here carry no bundle identifiers.
    if (bundleIdentifier) return std::unexpected(OpenFailure{true, {}});
    const auto failed = [](std::string description) { return std::unexpected(OpenFailure{false, std::move(description)}); };
    std::error_code ec;
    // Absolute, so that a name starting with "-" cannot pass for an option.
    const fs::path file = path.empty() ? fs::path() : fs::absolute(path, ec);
    if (file.empty() || ec || !fs::exists(file, ec)) return failed("The file could not be found.");

    const std::string program = "xdg-open";
    const std::string argument = file.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ); error != 0)
        return failed(fmt::format("The file could not be opened: xdg-open could not start ({}).",
                                  std::generic_category().message(error)));

    const auto deadline = clock().deadlineAfter(kOpenWait);
    while (clock().monotonicNow() < deadline) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            return failed("No application could open the file.");
        }
        if (done < 0 && errno != EINTR) return failed("The file could not be opened.");
        clock().sleep(kOpenPoll);
    }
    // Still running (some openers wait for the viewer): reap it later.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

bool LinuxWorkspace::activate(int32_t) { return false; }

bool LinuxWorkspace::setHidden(int32_t, bool) { return false; }

}  // namespace tavrel::platform
