#include "ScriptHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace tavrel::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* python = "/usr/bin/python3";
// A bound on every wait for the child, never reached when things work.
constexpr int safetyMilliseconds = 20'000;

}  // namespace

bool ScriptHost::pythonAvailable() { return ::access(python, X_OK) == 0; }

ScriptHost::ScriptHost(Options options) {
    const fs::path source(TAVREL_SOURCE_DIR);
    std::vector<std::string> arguments = {python, (source / "Platform/SimulatedLive/stub_live/run_script.py").string(),
                                          (source / "Resources/AbletonRemoteScript").string(), "--live",
                                          std::to_string(options.live)};
    arguments.push_back("--scenario");
    arguments.push_back(options.scenario);
    for (const auto& [name, value] : options.knobs) arguments.push_back("--knob=" + name + "=" + value);
    if (options.version) {
        arguments.push_back("--version");
        arguments.push_back(std::to_string(*options.version));
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("HOME=") && !variable.starts_with("PYTHONDONTWRITEBYTECODE="))
            environment.emplace_back(variable);
    }
    environment.push_back("HOME=" + home_.path().string());
    // Nothing compiled is left beside the script in the source tree.
    environment.push_back("PYTHONDONTWRITEBYTECODE=1");

    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        problem_ = "no pipes";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int spawned = ::posix_spawn(&pid_, python, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        problem_ = std::string("python did not start: ") + std::strerror(spawned);
        return;
    }
    const auto first = readLine();
    ready_ = first == "ready";
    if (!ready_) problem_ = first.value_or("the script ended before it was ready");
}

ScriptHost::~ScriptHost() {
    if (pid_ > 0 && !stopped_ && !stop()) ::kill(pid_, SIGKILL);
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

fs::path ScriptHost::folder() const { return home_.path() / "Library/Application Support/Tavrel/bridge"; }

Json::Value ScriptHost::state() {
    static constexpr std::string_view command = "state\n";
    if (::write(toChild_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return {};
    const auto line = readLine();
    return line ? Json::parse(*line).value_or(Json::Value()) : Json::Value();
}

std::optional<std::string> ScriptHost::ask(const std::string& line) {
    const std::string command = line + "\n";
    if (toChild_ < 0 || ::write(toChild_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        return std::nullopt;
    return readLine();
}

bool ScriptHost::moveTrack(int index, std::optional<int> before) {
    return ask("move " + std::to_string(index) + " " + std::to_string(before.value_or(-1))) == "moved";
}

bool ScriptHost::addTrack(const std::string& name) { return ask("add " + name) == "added"; }

bool ScriptHost::knob(const std::string& name, const std::string& value) {
    return ask("knob " + name + " " + value) == "set";
}

bool ScriptHost::load(const fs::path& set) { return ask("load " + set.string()) == "loaded"; }

bool ScriptHost::stop() {
    if (toChild_ < 0) return false;
    static constexpr std::string_view command = "quit\n";
    const bool sent = ::write(toChild_, command.data(), command.size()) == static_cast<ssize_t>(command.size());
    ::close(toChild_);
    toChild_ = -1;
    if (!sent) return false;
    while (const auto line = readLine())
        if (*line == "stopped") return stopped_ = true;
    return false;
}

std::optional<std::string> ScriptHost::readLine() {
    std::size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos) {
        pollfd ready{fromChild_, POLLIN, 0};
        if (fromChild_ < 0 || ::poll(&ready, 1, safetyMilliseconds) != 1) return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

}  // namespace tavrel::test
