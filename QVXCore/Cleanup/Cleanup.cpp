#include "QVXCore/Cleanup/Cleanup.h"

#include <fmt/format.h>

#include <system_error>

namespace tavrel::Cleanup {

namespace {

namespace fs = std::filesystem;

Error fileSystemError(const std::error_code& error) {
    return Error{error.category().name(), error.value(), error.message()};
}

// Whether anything holds the name; a name that cannot be looked at is the
// file system's failure, not a reason to try the next one.
std::expected<bool, std::error_code> taken(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) return std::unexpected(error);
    return fs::exists(status);
}

}  // namespace

std::expected<fs::path, Error> outputFolder(const fs::path& folder) {
    fs::path source = folder.lexically_normal();
    if (!source.has_filename() && source.has_parent_path() && source != source.root_path()) {
        source = source.parent_path();  // "Song/" names the folder "Song"
    }
    const fs::path parent = source.parent_path();
    const std::string name = source.filename().string();

    std::error_code error;
    if (!parent.empty()) {
        fs::create_directories(parent, error);
        if (error) return std::unexpected(fileSystemError(error));
    }

    for (int number = 1; number <= lastFolderNumber; ++number) {
        const std::string candidateName =
            number == 1 ? fmt::format("{} cleanup", name) : fmt::format("{} cleanup {}", name, number);
        const fs::path candidate = parent / candidateName;
        const auto isTaken = taken(candidate);
        if (!isTaken) return std::unexpected(fileSystemError(isTaken.error()));
        if (*isTaken) continue;
        // create_directory answers false when the folder appeared meanwhile:
        // then it is someone else's and the next name is tried.
        if (fs::create_directory(candidate, error)) return candidate;
        if (error && error != std::errc::file_exists) return std::unexpected(fileSystemError(error));
        error.clear();
    }
    return std::unexpected(
        Error{std::string(errorDomain), tooManyFoldersCode, std::string(tooManyFoldersDescription)});
}

}  // namespace tavrel::Cleanup
