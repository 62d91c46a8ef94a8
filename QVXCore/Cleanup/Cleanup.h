#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrel::Cleanup {

// Why no output folder could be made. Our own refusals are of domain "QVX";
// file-system failures carry their error category's name and number.
struct Error {
    std::string domain;
    std::int64_t code = 0;
    std::string description;

    bool operator==(const Error&) const = default;
};

inline constexpr std::string_view errorDomain = "QVX";
inline constexpr std::int64_t tooManyFoldersCode = 18;
inline constexpr std::string_view tooManyFoldersDescription = "Too many cleanup folders there already.";
// Numbered names are tried from 2 up to this one.
inline constexpr int lastFolderNumber = 999;

// Makes a new, empty folder beside `folder` and gives it: "<name> cleanup",
// else the first free "<name> cleanup N" for N from 2 to 999. A name held
// by anything (a file, a folder, a dangling link) counts as taken, so
// earlier copies are never written into.
std::expected<std::filesystem::path, Error> outputFolder(const std::filesystem::path& folder);

}  // namespace tavrel::Cleanup
