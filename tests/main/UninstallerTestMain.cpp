// Every uninstaller test runs with a temporary HOME and XDG folders.
#include <QCoreApplication>
#ifdef UNINSTALLER_WIDGETS
#include "main/Look.h"

#include <QApplication>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    char pattern[] = "/tmp/uninstaller-tests-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    const auto home = root / "home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    std::filesystem::create_directories(root / "run");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "run/no-bus").string()).c_str(), 1);
#ifdef UNINSTALLER_WIDGETS
    // Widgets offscreen, one pixel a point, the uninstaller's own look.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    tavrel::uninstaller::Look::apply(app);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
