#pragma once

#include "main/Folders.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tavrel::uninstaller {

// What an uninstall takes away. Making one only looks.
struct Plan {
    std::vector<fs::path> apps;
    std::vector<fs::path> leftovers;
    std::vector<fs::path> settings;

    // apps, then leftovers, then settings: the order things are moved in,
    // so folders inside a settings folder go before it.
    std::vector<fs::path> all() const;

    static Plan make(const Folders& folders, const fs::path& systemApps, bool everything, bool askLaunchServices);
};

// Whether an install.json's text names our identifier.
bool namesOurIdentifier(std::string_view installJson);

// The program a desktop entry's Exec line starts, when it names one by an
// absolute path.
std::optional<fs::path> execProgram(std::string_view desktopEntry);

// Whether `folder` is an install of ours: a real folder whose install.json
// is a regular file naming our identifier.
bool isOurInstall(const fs::path& folder);

// The program an entry's Exec line starts, when the line names one.
std::optional<fs::path> desktopEntryProgram(const fs::path& entry);

}  // namespace tavrel::uninstaller
