#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

// Unpacks tar (any compression libarchive knows) and zip archives from
// outside into a folder, never writing outside it: an entry with an absolute
// path or a "..", a link leading out, a hard link, a device or any other
// special file refuses the whole archive, as do the caps below. What was
// written before a refusal stays inside the folder; the caller removes it.
namespace tavrel::SafeUnpack {

struct Limits {
    std::uint64_t maxEntries = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();  // unpacked, counted as written
    // Unpacked bytes over the archive's own size; 0: no cap.
    double maxRatio = 0;
};

// Entries it answers true for (by their relative path) are not written;
// they still count against maxEntries and are checked like the rest.
using Skip = std::function<bool(const std::filesystem::path& relative)>;

struct Refusal {
    enum class Kind {
        notAnArchive,  // it does not open as one
        damaged,       // it opened but could not be read to its end
        unsafeEntry,   // `entry` would land outside, or is a link out or a special file
        tooMany,       // more entries than maxEntries
        tooLarge,      // more bytes than maxBytes, or past maxRatio
        couldNotWrite, // the folder refused a file
    };
    Kind kind = Kind::damaged;
    std::string entry;   // the entry's name as the archive gives it, when one is to blame
    std::string detail;  // libarchive's or the system's words
};

std::expected<void, Refusal> unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                    const Limits& limits = {}, const Skip& skip = {});

}  // namespace tavrel::SafeUnpack
