#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrel::LogicExportFolders {

// A new folder "<name> <word> <YYYY-MM-DD HH.MM>" under `parent` (local time
// of the injected clock), " 2", " 3"… when taken; the error's description
// when it cannot be made.
std::expected<std::filesystem::path, std::string> make(const std::filesystem::path& parent, std::string_view name,
                                                       std::string_view word);

// `path` when nothing is there, else "<stem> 2<ext>", "<stem> 3<ext>"…
std::filesystem::path freeName(const std::filesystem::path& path);

// Six characters of a fresh random identifier, upper case.
std::string shortToken();

}  // namespace tavrel::LogicExportFolders
