#include "TestSupport/TestSupport.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace tavrel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() / ("tavrel-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::optional<fs::path> corpus() {
    if (const char* env = std::getenv("TAVREL_CORPUS"); env && *env) {
        if (fs::is_directory(env)) return fs::path(env);
    }
    auto candidate = fs::path(TAVREL_SOURCE_DIR) / ".." / "shared" / "corpus";
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
    return std::nullopt;
}

fs::path testHome() {
    const char* home = std::getenv("HOME");
    return home ? fs::path(home) : fs::path();
}

void isolateEnvironment(const TempDir& root) {
    const fs::path home = root / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    fs::create_directories(root / "run");
    // Qt, like logind, insists on a private runtime folder.
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("TAVREL_PICTURE_CACHE");
    unsetenv("TAVREL_HUB_DIR");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // No test reaches the machine's own buses (logind, the session bus).
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (root / "run/no-system-bus").string()).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "run/no-session-bus").string()).c_str(), 1);
}

}  // namespace tavrel::test
