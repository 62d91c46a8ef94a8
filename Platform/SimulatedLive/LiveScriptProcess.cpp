#include "Platform/SimulatedLive/LiveScriptProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace tavrel::platform {

namespace fs = std::filesystem;

namespace {

// Whether the child ends within `milliseconds`; true when that cannot be
// watched, so the caller waits for it as before.
bool endsWithin(pid_t pid, int milliseconds) {
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch < 0) return true;
    pollfd ended{watch, POLLIN, 0};
    int polled;
    while ((polled = ::poll(&ended, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    ::close(watch);
    return polled == 1;
}

bool replaced(std::string_view variable) {
    for (std::string_view name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                  "XDG_STATE_HOME=", "PYTHONDONTWRITEBYTECODE="})
        if (variable.starts_with(name)) return true;
    return false;
}

}  // namespace

LiveScriptProcess::LiveScriptProcess(Options options) : options_(std::move(options)) {
    std::error_code error;
    for (const char* folder : {".local/share", ".config", ".cache", ".local/state"})
        fs::create_directories(options_.home / folder, error);
    std::vector<std::string> arguments = {options_.python, options_.runner.string(), options_.scriptParent.string()};
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!replaced(*entry)) environment.emplace_back(*entry);
    const auto home = options_.home.string();
    environment.push_back("HOME=" + home);
    environment.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    environment.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    environment.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    environment.push_back("XDG_STATE_HOME=" + home + "/.local/state");
    // Nothing compiled is left beside the script.
    environment.push_back("PYTHONDONTWRITEBYTECODE=1");

    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child's input is a socket, so a write after it died fails instead
    // of raising SIGPIPE in this process.
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        problem_ = "no pipes";
        return;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        problem_ = "no pipes";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int spawned = ::posix_spawn(&pid_, options_.python.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        problem_ = std::string("python did not start: ") + std::strerror(spawned);
        reap(false);
        return;
    }
    std::lock_guard lock(mutex_);
    const auto first = readLine();
    ready_ = first == "ready";
    if (!ready_) {
        problem_ = first.value_or("the script ended before it was ready");
        reap(true);
    }
}

LiveScriptProcess::~LiveScriptProcess() { stop(); }

bool LiveScriptProcess::running() const {
    std::lock_guard lock(mutex_);
    return pid_ > 0;
}

nlohmann::json LiveScriptProcess::state() {
    const auto line = ask("state");
    if (!line) return nullptr;
    auto parsed = nlohmann::json::parse(*line, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
}

bool LiveScriptProcess::load(const fs::path& set) { return ask("load " + set.string()) == "loaded"; }

bool LiveScriptProcess::moveTrack(int index, std::optional<int> before) {
    return ask("move " + std::to_string(index) + " " + std::to_string(before.value_or(-1))) == "moved";
}

bool LiveScriptProcess::stop() {
    std::lock_guard lock(mutex_);
    bool stopped = false;
    if (pid_ > 0 && toChild_ >= 0) {
        static constexpr std::string_view command = "quit\n";
        const bool sent = send(command);
        ::close(toChild_);
        toChild_ = -1;
        if (sent)
            while (const auto line = readLine())
                if (*line == "stopped") {
                    stopped = true;
                    break;
                }
    }
    reap(!stopped);
    return stopped;
}

std::optional<std::string> LiveScriptProcess::ask(const std::string& line) {
    // The child splits its input at either break: a command holding one
    // would be two, and every later answer one behind.
    if (line.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::string command = line + "\n";
    if (!send(command)) return std::nullopt;
    auto answer = readLine();
    // An answer that comes late would be read as the next command's: a
    // child that missed one is let go.
    if (!answer) reap(true);
    return answer;
}

bool LiveScriptProcess::send(std::string_view command) {
    if (toChild_ < 0) return false;
    while (!command.empty()) {
        const ssize_t n = ::send(toChild_, command.data(), command.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        command.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> LiveScriptProcess::readLine() {
    std::size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos) {
        if (fromChild_ < 0) return std::nullopt;
        pollfd ready{fromChild_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, options_.answerMilliseconds);
        if (polled < 0 && errno == EINTR) continue;
        if (polled != 1) return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

// The child ends once its input closes; one that does not answer, or does
// not end within an answer's wait, is killed.
void LiveScriptProcess::reap(bool kill) {
    if (toChild_ >= 0) ::close(std::exchange(toChild_, -1));
    if (pid_ > 0) {
        if (kill || !endsWithin(pid_, options_.answerMilliseconds)) ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (fromChild_ >= 0) ::close(std::exchange(fromChild_, -1));
    ready_ = false;
}

}  // namespace tavrel::platform
