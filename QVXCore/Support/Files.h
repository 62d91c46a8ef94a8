#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrel::Files {

// Every failure is a sentence fit for the user.
using Status = std::expected<void, std::string>;

// Writes through a temporary file in the same folder, flushes it and renames
// it over `path`, so readers see the old file or the new one, never half.
// Creates missing parent folders. The file keeps the mode of the one it
// replaces, unless `mode` is given.
Status writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                       std::optional<unsigned> mode = std::nullopt);

// Reads a whole regular file; none when it cannot be read or is anything
// else (a folder, a pipe, a device), without waiting on it. `limit` caps the
// size read (a larger file gives none).
std::optional<std::string> read(const std::filesystem::path& path,
                                 std::uintmax_t limit = std::uintmax_t(1) << 32);

// The last `count` bytes of a regular file (all of a smaller one), read in
// the same way; none when it cannot be read or is not a regular file.
std::optional<std::string> readTail(const std::filesystem::path& path, std::uintmax_t count);

// Moves `from` to `to` unless something is already at `to`
// (renameat2 with RENAME_NOREPLACE). Same file system only. The folders'
// entries are flushed to disk after the move.
Status moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies the file `source` to `target` through a hidden file beside the
// target, given the target's name only while that name is free: a copy that
// fails part-way leaves nothing under the name, and nothing is replaced. The
// copy is on disk before it gets the name, as with writeAtomically.
// Gives the system's error; file_exists when the name is taken.
std::error_code copyNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes `bytes` as the new file `target` in the same way: whole and on
// disk before it takes the name, and only while the name is free.
// Gives the system's error; file_exists when the name is taken.
std::error_code writeNoReplace(const std::filesystem::path& target, std::string_view bytes);

// Flushes a folder's entries (names made, moved or removed in it) to disk.
// A file system that cannot is let be.
void syncFolder(const std::filesystem::path& folder);

// Tests: called before each flush to disk made here, with the path and
// whether it is a folder. An errno it gives stands for the flush failing.
using SyncHook = std::function<int(const std::filesystem::path& path, bool folder)>;
void setSyncHookForTests(SyncHook hook);

// Moves a file or folder to the user's Trash (freedesktop.org Trash: the
// home trash under $XDG_DATA_HOME/Trash, with its .trashinfo record).
// Gives the path it now has in the Trash.
std::expected<std::filesystem::path, std::string> moveToTrash(const std::filesystem::path& path);

}  // namespace tavrel::Files
