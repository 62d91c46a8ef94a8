#pragma once

// A PulseAudio daemon of the test's own: a null sink "tavrel_null" and the
// native protocol on a socket in a temporary folder, PULSE_SERVER pointing
// at it while it lives.

#include "TestSupport/TestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace tavrel::test {

inline bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline pid_t spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

inline int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The daemon daemonizes once it is ready, so starting it waits for nothing else.
class PrivateServer {
public:
    explicit PrivateServer(const test::TempDir& dir) : dir_(dir) {
        socket_ = (dir / "native").string();
        runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : dir.path().string();
        const pid_t starter = spawn({"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1", "--log-target=stderr",
                                     "--log-level=error", "--load=module-null-sink sink_name=tavrel_null",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
        ready_ = starter > 0 && waitFor(starter) == 0;
        if (ready_) setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    }
    ~PrivateServer() {
        unsetenv("PULSE_SERVER");
        std::ifstream pidFile(std::filesystem::path(runtime_) / "pulse" / "pid");
        pid_t pid = 0;
        if (pidFile >> pid && pid > 0) kill(pid, SIGTERM);
    }
    bool ready() const { return ready_; }

private:
    const test::TempDir& dir_;
    std::string socket_, runtime_;
    bool ready_ = false;
};

}  // namespace tavrel::test
