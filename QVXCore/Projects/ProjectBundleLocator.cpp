#include "QVXCore/Projects/ProjectBundleLocator.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace tavrel::ProjectBundleLocator {

namespace fs = std::filesystem;
using platform::Seconds;

namespace {

constexpr std::string_view bundleExtension = ".logicx";
// How often the wait for the tool looks again, on the injected clock.
constexpr Seconds pollInterval{0.02};
// After the tool was stopped, how long the reader may still take.
constexpr Seconds readerGrace{1.0};
// Real time one look waits for the reader before the clock moves on.
constexpr std::chrono::milliseconds realSlice{5};

std::mutex runnerMutex;
ProcessRunner installedRunner;  // guarded by runnerMutex; empty means defaultRunner

// The open-files step's arguments are "-p <pid> -Fn"; the process id in
// them, when it is one.
std::optional<int32_t> processIdIn(const std::vector<std::string>& arguments) {
    const auto flag = std::ranges::find(arguments, "-p");
    if (flag == arguments.end() || std::next(flag) == arguments.end()) return std::nullopt;
    const auto& text = *std::next(flag);
    int32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || end != text.data() + text.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::optional<std::string> defaultRunner(const std::string& tool, const std::vector<std::string>& arguments,
                                         double timeLimitSeconds) {
    if (tool != procTable) return runProcess(tool, arguments, timeLimitSeconds);
    const auto pid = processIdIn(arguments);
    if (!pid) return std::nullopt;
    return readOpenFiles(*pid);
}

ProcessRunner currentRunner() {
    std::lock_guard lock(runnerMutex);
    if (installedRunner) return installedRunner;
    return defaultRunner;
}

// Where a link under the process table leads; none when it cannot be read
// (a descriptor closed meanwhile).
std::optional<std::string> linkTarget(const fs::path& link) {
    std::string buffer(PATH_MAX, '\0');
    while (true) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// One "n" field; line breaks escaped as the tool writes them.
std::string nameField(std::string_view path) {
    std::string out = "n";
    for (char c : path) {
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\n";
}

// Where the first ".logicx" that ends a path component ends; npos when none.
std::size_t bundleEnd(std::string_view path) {
    for (auto at = path.find(bundleExtension); at != std::string_view::npos;
         at = path.find(bundleExtension, at + 1)) {
        const auto end = at + bundleExtension.size();
        if (end == path.size() || path[end] == '/') return end;
    }
    return std::string_view::npos;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// What the reader of one run hands over: the bytes, once it is done.
struct Pipe {
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    bool done = false;
    bool stop = false;
    int fd = -1;
};

void readToEnd(const std::shared_ptr<Pipe>& pipe) {
    char buffer[4096];
    while (true) {
        {
            std::lock_guard lock(pipe->mutex);
            if (pipe->stop) break;
        }
        pollfd watch{pipe->fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, 50);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = ::read(pipe->fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        std::lock_guard lock(pipe->mutex);
        pipe->bytes.append(buffer, static_cast<std::size_t>(n));
    }
    std::lock_guard lock(pipe->mutex);
    pipe->done = true;
    pipe->changed.notify_all();
}

// Waits on the injected clock until the reader is done or the deadline
// passes; whether it is done. The reader is real, so each look also gives
// it a short real moment.
bool waitForReader(Pipe& pipe, platform::MonoTime deadline) {
    auto& clock = platform::clock();
    while (true) {
        {
            std::unique_lock lock(pipe.mutex);
            if (pipe.changed.wait_for(lock, realSlice, [&] { return pipe.done; })) return true;
        }
        if (clock.monotonicNow() >= deadline) return false;
        clock.sleep(pollInterval);
    }
}

bool hasExited(pid_t child) {
    int status = 0;
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    return r == child || (r < 0 && errno == ECHILD);
}

// Asks the tool to stop, then makes sure it does and is reaped.
void terminate(pid_t child) {
    ::kill(child, SIGTERM);
    auto& clock = platform::clock();
    const auto until = clock.deadlineAfter(readerGrace);
    while (!hasExited(child)) {
        if (clock.monotonicNow() >= until) {
            ::kill(child, SIGKILL);
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        clock.sleep(pollInterval);
    }
}

}  // namespace

std::vector<fs::path> searchRoots() { return {Places::music() / "Logic", Places::music(), Places::documents()}; }

std::optional<LocatedProject> locate(std::optional<int32_t> pid, const std::optional<std::string>& windowTitle,
                                     const std::vector<fs::path>& roots) {
    if (pid)
        if (auto url = projectFromOpenFiles(*pid)) return LocatedProject{*url, LocatedProject::Source::openFileHandles};
    if (windowTitle)
        if (auto url = projectMatchingTitle(*windowTitle, roots))
            return LocatedProject{*url, LocatedProject::Source::windowTitleMatch};
    if (auto url = mostRecentProject(roots)) return LocatedProject{*url, LocatedProject::Source::mostRecentlyModified};
    return std::nullopt;
}

std::optional<fs::path> projectFromOpenFiles(int32_t pid) {
    const auto output = currentRunner()(lsofPath(), {"-p", std::to_string(pid), "-Fn"}, lsofTimeLimitSeconds);
    if (!output) return std::nullopt;
    std::string_view rest(*output);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.starts_with('n')) continue;
        const auto path = line.substr(1);
        const auto cut = bundleEnd(path);
        if (cut == std::string_view::npos) continue;
        const fs::path bundle(std::string(path.substr(0, cut)));
        if (isDirectory(bundle)) return bundle;
    }
    return std::nullopt;
}

std::vector<std::string> titleCandidates(const std::string& title) {
    auto trimmed = Text::trimmed(title, Text::Trim::spacesAndTabs);
    if (trimmed.ends_with('*')) {
        trimmed.pop_back();
        trimmed = Text::trimmed(trimmed, Text::Trim::spacesAndTabs);
    }
    if (trimmed.empty()) return {};
    std::vector<std::string> candidates{trimmed};
    for (std::string_view separator : {" - ", " \u2014 ", " \u2013 "}) {
        const auto at = trimmed.rfind(separator);
        if (at == std::string::npos) continue;
        auto before = Text::trimmed(std::string_view(trimmed).substr(0, at), Text::Trim::spacesAndTabs);
        if (!before.empty() && std::ranges::find(candidates, before) == candidates.end())
            candidates.push_back(std::move(before));
    }
    return candidates;
}

std::optional<fs::path> projectMatchingTitle(const std::string& title, const std::vector<fs::path>& roots) {
    const auto candidates = titleCandidates(title);
    for (const auto& candidate : candidates) {
        const auto wanted = Text::lowercased(candidate);
        for (const auto& root : roots) {
            std::error_code error;
            for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
                const auto name = it->path().filename().string();
                if (!name.ends_with(bundleExtension)) continue;
                const auto stem = std::string_view(name).substr(0, name.size() - bundleExtension.size());
                if (Text::lowercased(stem) == wanted) return root / name;
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> mostRecentProject(const std::vector<fs::path>& roots) {
    std::optional<fs::path> best;
    fs::file_time_type bestTime = fs::file_time_type::min();
    for (const auto& root : roots) {
        std::error_code error;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            const auto name = it->path().filename().string();
            if (name.starts_with(".") || it->path().extension() != bundleExtension) continue;
            std::error_code timeError;
            auto time = fs::last_write_time(it->path(), timeError);
            if (timeError) time = fs::file_time_type::min();
            if (!best || time > bestTime) {
                best = it->path();
                bestTime = time;
            }
        }
    }
    return best;
}

std::string lsofPath() {
    const auto configured = SettingsStore::shared().get<std::string>(lsofPathKey);
    if (configured && !configured->empty()) return *configured;
    return std::string(procTable);
}

std::optional<std::string> readOpenFiles(int32_t pid, const fs::path& table) {
    const auto process = table / std::to_string(pid);
    std::vector<std::pair<long, std::string>> descriptors;
    std::error_code error;
    fs::directory_iterator it(process / "fd", error);
    if (error) return std::nullopt;
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        long fd = 0;
        const auto [stop, bad] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (bad != std::errc{} || stop != name.data() + name.size()) continue;
        if (auto target = linkTarget(it->path())) descriptors.emplace_back(fd, std::move(*target));
    }
    std::ranges::sort(descriptors);

    std::string out = "p" + std::to_string(pid) + "\n";
    if (auto cwd = linkTarget(process / "cwd")) out += "fcwd\n" + nameField(*cwd);
    for (const auto& [fd, target] : descriptors) out += "f" + std::to_string(fd) + "\n" + nameField(target);
    return out;
}

std::optional<std::string> runProcess(const std::string& tool, const std::vector<std::string>& arguments,
                                      double timeLimitSeconds) {
    struct stat info {};
    if (::stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(tool.c_str(), X_OK) != 0)
        return std::nullopt;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(tool);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }

    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(Seconds(timeLimitSeconds));
    auto pipe = std::make_shared<Pipe>();
    pipe->fd = fds[0];
    std::optional<std::string> result;
    {
        SerialQueue reader("qvx.lsof.read");
        reader.async([pipe] { readToEnd(pipe); });

        if (!waitForReader(*pipe, deadline)) {
            terminate(child);
            (void)waitForReader(*pipe, clock.deadlineAfter(readerGrace));
        } else {
            while (!hasExited(child) && clock.monotonicNow() < deadline) clock.sleep(pollInterval);
            if (!hasExited(child)) terminate(child);
            std::lock_guard lock(pipe->mutex);
            result = std::move(pipe->bytes);
        }
        std::lock_guard lock(pipe->mutex);
        pipe->stop = true;
    }  // the queue finishes the reader before it goes
    ::close(fds[0]);
    if (result && !Text::isValidUTF8(*result)) return std::nullopt;
    return result;
}

void setProcessRunner(ProcessRunner runner) {
    std::lock_guard lock(runnerMutex);
    installedRunner = std::move(runner);
}

void resetProcessRunner() { setProcessRunner({}); }

}  // namespace tavrel::ProjectBundleLocator
