#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::uninstaller {

namespace fs = std::filesystem;

// The application's identifier, as its install.json and desktop entries name it.
inline constexpr const char* bundleID = "com.oskiva.harrowdesk.diagnostics";

// The uninstaller links nothing of the application, so the folders it
// names are restated here, following the application's own rules (its
// places, hub, Live bridge, remote-script installer and trash).
struct Folders {
    fs::path home;
    fs::path dataHome;    // $XDG_DATA_HOME
    fs::path configHome;  // $XDG_CONFIG_HOME
    fs::path cacheHome;   // $XDG_CACHE_HOME
    std::vector<fs::path> dataDirs;  // $XDG_DATA_DIRS

    // This user's: XDG variables that hold absolute paths, else defaults.
    static Folders forUser();
    // Another home's (the command line): the defaults under it.
    static Folders forHome(const fs::path& home);

    fs::path homeApplications() const { return home / "Applications"; }
    fs::path applicationSupport() const { return home / "Library/Application Support"; }
    fs::path remoteScripts() const { return home / "Music/Ableton/User Library/Remote Scripts"; }
};

}  // namespace tavrel::uninstaller
