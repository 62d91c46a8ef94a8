#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavrel::WordLists {

// Settings keys of the two system word lists and their defaults.
inline constexpr const char* mainListKey = "wordListPath";
inline constexpr const char* nameListKey = "properNamesPath";
inline constexpr const char* defaultMainList = "/usr/share/dict/web2";
inline constexpr const char* defaultNameList = "/usr/share/dict/propernames";

// The configured path (a string setting), else the default.
std::filesystem::path mainListPath();
std::filesystem::path nameListPath();

// The list's text: the file itself when present, else the same path with
// ".gz" (gzip). None when neither reads, the text is not valid UTF-8, or it
// is implausibly large.
std::optional<std::string> read(const std::filesystem::path& path);

}  // namespace tavrel::WordLists
