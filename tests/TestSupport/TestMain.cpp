// Every test process runs with a temporary HOME and XDG folders, so no test
// can touch the real home folder.
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    tavrel::test::TempDir root;
    const fs::path home = root / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    fs::create_directories(root / "run");
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("TAVREL_PICTURE_CACHE");
    unsetenv("TAVREL_HUB_DIR");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // No test reaches the machine's own buses (logind, the session bus).
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (root / "run/no-system-bus").string()).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "run/no-session-bus").string()).c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
