#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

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

}  // namespace tavrel::PresetFiles
