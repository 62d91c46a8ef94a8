#include "main/Folders.h"

#include <cstdlib>
#include <optional>

namespace tavrel::uninstaller {

namespace {

std::optional<fs::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

Folders Folders::forHome(const fs::path& home) {
    return {home, home / ".local/share", home / ".config", home / ".cache", {"/usr/local/share", "/usr/share"}};
}

Folders Folders::forUser() {
    const char* home = std::getenv("HOME");
    Folders folders = forHome(home && *home ? fs::path(home) : fs::path("/"));
    if (auto value = absoluteVariable("XDG_DATA_HOME")) folders.dataHome = *value;
    if (auto value = absoluteVariable("XDG_CONFIG_HOME")) folders.configHome = *value;
    if (auto value = absoluteVariable("XDG_CACHE_HOME")) folders.cacheHome = *value;
    if (const char* dirs = std::getenv("XDG_DATA_DIRS"); dirs && *dirs) {
        folders.dataDirs.clear();
        std::string rest = dirs;
        std::size_t start = 0;
        while (start <= rest.size()) {
            std::size_t colon = rest.find(':', start);
            if (colon == std::string::npos) colon = rest.size();
            fs::path dir = rest.substr(start, colon - start);
            if (dir.is_absolute()) folders.dataDirs.push_back(dir);
            start = colon + 1;
        }
    }
    return folders;
}

}  // namespace tavrel::uninstaller
