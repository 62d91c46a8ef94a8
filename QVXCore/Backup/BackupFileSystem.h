#pragma once

#include "QVXCore/Support/Files.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavrel {

// The thin POSIX seam that backups, restores and local versions see the disk
// through; tests replace single operations to make a folder unlistable or a
// name appear at the wrong moment.
class BackupFileSystem {
public:
    struct Entry {
        enum class Kind { folder, link, regular, other };
        std::string name;
        // None when the entry's attributes could not be read.
        std::optional<Kind> kind;
        std::optional<std::int64_t> size;
        std::optional<double> modified;  // seconds since 1970, with the fraction
    };
    struct Attributes {
        std::optional<std::int64_t> size;
        std::optional<double> modified;
    };

    virtual ~BackupFileSystem() = default;

    // Whether something is at the path (links followed) and if so whether it
    // is a folder; none when nothing is there.
    virtual std::optional<bool> isDirectory(const std::filesystem::path& path) const;
    // Whether something is at the path itself, a dangling link included.
    virtual bool existsNoFollow(const std::filesystem::path& path) const;
    // The folder's direct entries, hidden ones included, each described by
    // fstatat without following links.
    virtual std::expected<std::vector<Entry>, std::error_code> list(const std::filesystem::path& folder) const;
    // A mount point: its device differs from its parent's (links followed);
    // none when that cannot be read.
    virtual std::optional<bool> isVolume(const std::filesystem::path& path) const;
    // The path with every link resolved, or the path itself when that fails.
    virtual std::filesystem::path resolvingLinks(const std::filesystem::path& path) const;
    // Size and modification time of what is at the path, links followed.
    virtual Attributes attributes(const std::filesystem::path& path) const;
    // Files::moveNoReplace.
    virtual Files::Status moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

    // The process's own disk.
    static BackupFileSystem& standard();
};

// The path with "." and ".." resolved by its text and no trailing "/"
// (the root stays "/").
std::filesystem::path standardizedPath(const std::filesystem::path& path);

}  // namespace tavrel
