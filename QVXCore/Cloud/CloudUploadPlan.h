#pragma once

#include "Platform/System/Clock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which local files go up, and where each lands. No network code; reads the
// local file system only.
namespace tavrel::CloudUploadPlan {

inline constexpr std::string_view appFolder = "/Tavrel";

struct Item {
    std::filesystem::path local;
    std::string remote;  // relative, "/"-separated, every segment safe
    bool operator==(const Item&) const = default;
};

// One cloud path component: "/", "\" and control characters become "-",
// trailing dots and blanks go; "untitled" when nothing is left.
std::string safeName(std::string_view name);

// A path under "/Tavrel" moved beneath the chosen root; others unchanged.
std::string remotePath(std::string_view path, const std::optional<std::string>& root);

// "/Tavrel/<safe name>/yyyy-MM-dd HH.mm" in the given time zone (the user's
// when empty), with fixed digits and a 24-hour clock whatever the locale.
std::string datedFolderName(std::string_view name, platform::WallTime date, std::string_view timeZone = {});

// The items of a finished export: stems under "stems/", masters under
// "master/"; each local file once, where it was first met.
std::vector<Item> items(const std::optional<std::filesystem::path>& stemsFolder,
                        const std::optional<std::filesystem::path>& masterFolder,
                        const std::vector<std::filesystem::path>& masterFiles);

// A folder's name (a package keeps its extension), else the name without
// its extension.
std::string itemName(const std::filesystem::path& url);
// "Mix", or "Mix + 2 more".
std::string summaryName(const std::filesystem::path& first, const std::vector<std::filesystem::path>& all);

}  // namespace tavrel::CloudUploadPlan

namespace tavrel {

struct FolderUploadPlan {
    struct File {
        std::filesystem::path url;
        std::vector<std::string> folder;  // from the chosen root down; empty for a chosen file
        std::int64_t bytes = 0;
        bool operator==(const File&) const = default;
    };

    std::vector<std::vector<std::string>> folders;  // parents before children
    std::vector<File> files;                        // in walking order

    // The folder tree of the chosen items with every file's size, children
    // in the file browser's order. Links to folders are followed, but never
    // back into a folder already visited.
    static FolderUploadPlan walk(const std::vector<std::filesystem::path>& chosen);
    std::int64_t totalBytes() const;

    // The chosen files and folders as items under one remote folder,
    // colliding names numbered ("Mix 2.wav"), with the selection's name.
    static std::pair<std::string, std::vector<CloudUploadPlan::Item>> make(
        const std::vector<std::filesystem::path>& chosen);

    bool operator==(const FolderUploadPlan&) const = default;
};

}  // namespace tavrel
