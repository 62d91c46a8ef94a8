#pragma once

#include <filesystem>
#include <optional>

namespace tavrel::Places {

// Where the system keeps things, following the XDG base directories. Every
// function reads the environment on each call, so tests can point HOME and
// the XDG variables at temporary folders.

std::filesystem::path home();             // $HOME
std::filesystem::path dataHome();         // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path cacheHome();        // $XDG_CACHE_HOME, else ~/.cache
std::filesystem::path configHome();       // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path temporaryFolder();  // $TMPDIR, else /tmp

// The support folder named after the project: export history, naming
// profiles, sounds, the rename audit log.
std::filesystem::path projectSupport();   // dataHome()/"Harrowdesk"
// The support folder named after the product: sockets, DAW names, delivery
// reports, caches and the Logic menu map.
std::filesystem::path productSupport();   // dataHome()/"Tavrel"
std::filesystem::path productCaches();    // cacheHome()/"Tavrel"
std::filesystem::path settingsFolder();   // configHome()/"Tavrel"

// The user's Music folder: XDG_MUSIC_DIR from the user-dirs file, else ~/Music.
std::filesystem::path music();
std::filesystem::path documents();  // XDG_DOCUMENTS_DIR, else ~/Documents
std::filesystem::path desktop();    // XDG_DESKTOP_DIR, else ~/Desktop
std::filesystem::path downloads();  // XDG_DOWNLOAD_DIR, else ~/Downloads

// The application's resources folder: the setting "resourcesPath" when it
// is set, else share/tavrel beside the program's bin folder when that
// exists; none otherwise.
std::optional<std::filesystem::path> resources();

// A folder that belongs to a DAW keeps its home-relative layout, e.g.
// inHome("Library/Preferences/Ableton").
std::filesystem::path inHome(const std::filesystem::path& relative);
// A build whose DAWs are simulated keeps their home-relative folders in a
// sandbox: inHome answers under `folder` from then on (none: HOME again).
void setDAWHome(std::optional<std::filesystem::path> folder);

}  // namespace tavrel::Places
