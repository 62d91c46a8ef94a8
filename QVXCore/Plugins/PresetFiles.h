#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::PresetFiles {

// A name from someone else's file made fit to be one path component: "/"
// and ":" become "-", white space at the ends goes, and ".", ".." or
// nothing becomes "-". A name that is already safe is unchanged, so folders
// made before still match.
std::string component(std::string_view name);

// Writes `bytes` as a new file in `folder` named `stem` + `extension`, or
// `stem` + " 2" + `extension` and so on while the name is taken. Each try
// creates the name exclusively from a whole hidden file, so no file is ever
// replaced and none is left half-written. Gives the path or the system's error.
std::expected<std::filesystem::path, std::error_code> writeNew(const std::filesystem::path& folder,
                                                               std::string_view stem, std::string_view extension,
                                                               std::string_view bytes);

// What a walk does after an item.
enum class Walk { goOn, skipInside, stop };

// Every item below `root`, depth first in the file system's own order, with
// its path components below the root (its own name last). Symbolic links
// are listed but never followed; folders that cannot be listed are passed
// over. `visit` may keep the walk out of a folder or end it.
void walk(const std::filesystem::path& root, bool withHidden,
          const std::function<Walk(const std::filesystem::directory_entry& item,
                                   const std::vector<std::string>& components)>& visit);

}  // namespace tavrel::PresetFiles
