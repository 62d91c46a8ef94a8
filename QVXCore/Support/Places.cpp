#include "QVXCore/Support/Places.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::Places {

namespace fs = std::filesystem;

namespace {

// XDG: a variable that is unset, empty or relative counts as unset.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

// The value of `key` in the user-dirs file: a quoted "$HOME/..." or an
// absolute path; anything else is ignored, as xdg-user-dirs does.
std::optional<fs::path> userDirectory(std::string_view key) {
    auto contents = Files::read(configHome() / "user-dirs.dirs", 1 << 20);
    if (!contents) return std::nullopt;

    std::optional<fs::path> found;
    std::string_view rest = *contents;
    while (!rest.empty()) {
        auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);

        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() != '=') continue;
        line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() != '"') continue;
        line.remove_prefix(1);

        // Shell-style double-quoted value with backslash escapes.
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed) continue;

        std::optional<fs::path> candidate;
        if (value == "$HOME") {
            candidate = home();
        } else if (value.starts_with("$HOME/")) {
            std::string tail = value.substr(6);
            candidate = tail.empty() ? home() : home() / tail;
        } else if (value.starts_with('/')) {
            candidate = fs::path(value);
        }
        // The last assignment wins, as when the file is sourced.
        if (candidate) found = candidate;
    }
    return found;
}

fs::path userDirectoryOr(std::string_view key, const char* fallback) {
    if (auto dir = userDirectory(key)) return *dir;
    return home() / fallback;
}

}  // namespace

fs::path home() {
    if (auto value = absoluteFromEnvironment("HOME")) return *value;
    // No usable HOME: ask the password database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return fs::path(result->pw_dir);
    return fs::path("/");
}

fs::path dataHome() {
    if (auto value = absoluteFromEnvironment("XDG_DATA_HOME")) return *value;
    return home() / ".local" / "share";
}

fs::path cacheHome() {
    if (auto value = absoluteFromEnvironment("XDG_CACHE_HOME")) return *value;
    return home() / ".cache";
}

fs::path configHome() {
    if (auto value = absoluteFromEnvironment("XDG_CONFIG_HOME")) return *value;
    return home() / ".config";
}

fs::path temporaryFolder() {
    if (auto value = absoluteFromEnvironment("TMPDIR")) return *value;
    return fs::path("/tmp");
}

fs::path projectSupport() { return dataHome() / "Harrowdesk"; }
fs::path productSupport() { return dataHome() / "Tavrel"; }
fs::path productCaches() { return cacheHome() / "Tavrel"; }
fs::path settingsFolder() { return configHome() / "Tavrel"; }

fs::path music() { return userDirectoryOr("XDG_MUSIC_DIR", "Music"); }
fs::path documents() { return userDirectoryOr("XDG_DOCUMENTS_DIR", "Documents"); }
fs::path desktop() { return userDirectoryOr("XDG_DESKTOP_DIR", "Desktop"); }
fs::path downloads() { return userDirectoryOr("XDG_DOWNLOAD_DIR", "Downloads"); }

namespace {
std::mutex dawHomeMutex;
std::optional<fs::path> dawHomeFolder;
}  // namespace

void setDAWHome(std::optional<fs::path> folder) {
    std::lock_guard lock(dawHomeMutex);
    dawHomeFolder = std::move(folder);
}

fs::path inHome(const fs::path& relative) {
    {
        std::lock_guard lock(dawHomeMutex);
        if (dawHomeFolder) return *dawHomeFolder / relative.relative_path();
    }
    return home() / relative.relative_path();
}

std::optional<fs::path> resources() {
    if (auto value = settingValue("resourcesPath"); value && value->is_string()) {
        auto text = value->get<std::string>();
        if (!text.empty()) return fs::path(text);
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const fs::path candidate = program.parent_path().parent_path() / "share" / "tavrel";
    if (fs::is_directory(candidate, ec)) return candidate;
    return std::nullopt;
}

}  // namespace tavrel::Places
