#pragma once

#include "Platform/System/Clock.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavrel {

// The thin seam sidecars and their summaries see the disk through; tests
// replace single operations to fail a read, a listing or the rename.
class SongFileSystem {
public:
    virtual ~SongFileSystem() = default;

    // Something is at the path (links followed).
    virtual bool exists(const std::filesystem::path& path) const;
    // A whole regular file; an error for anything else (a folder included).
    virtual std::expected<std::string, std::error_code> read(const std::filesystem::path& path) const;
    // The names of the folder's entries, hidden ones included.
    virtual std::expected<std::vector<std::string>, std::error_code> list(const std::filesystem::path& folder) const;
    // The modification date of what is at the path; none when it cannot be read.
    virtual std::optional<platform::WallTime> modified(const std::filesystem::path& path) const;
    // Writes a new file whole and flushed to disk before it takes the name,
    // and only while the name is free; nothing is left under the name when
    // it fails.
    virtual std::error_code writeNew(const std::filesystem::path& path, std::string_view bytes);
    // rename(2), replacing the target in one step; 0 or the errno. The
    // folder's entries are flushed after it.
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual std::error_code remove(const std::filesystem::path& path);

    // The process's own disk.
    static SongFileSystem& standard();
};

}  // namespace tavrel
