#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrel::LogicExportFolders {

// The stem exporter's dated folder "<name> <word> <yyyyMMdd-HHmmss>" under
// `parent`, or the description of why it could not be made.
std::expected<std::filesystem::path, std::string> makeDestination(const std::filesystem::path& parent,
                                                                  std::string_view name, std::string_view word);

// `path` when nothing is there, else "<stem> 2<ext>", "<stem> 3<ext>"…
std::filesystem::path freeName(const std::filesystem::path& path);

// Six characters of a fresh random identifier, upper case.
std::string shortToken();

}  // namespace tavrel::LogicExportFolders
