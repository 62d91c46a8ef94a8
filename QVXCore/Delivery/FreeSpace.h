#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace tavrel {

namespace FreeSpace {

// The two capacities a volume may report; either may be unknown.
struct Capacities {
    std::optional<int64_t> forImportantUsage;
    std::optional<int64_t> available;
};

// Bytes that can still be written on the volume holding `path` (an existing
// file or folder): the larger of the two capacities, the one known, or none.
std::optional<int64_t> available(const std::filesystem::path& path);

// Tests: answers the volume query in place of statvfs; an empty function
// puts statvfs back.
using VolumeQuery = std::function<Capacities(const std::filesystem::path&)>;
void setVolumeQueryForTests(VolumeQuery query);

}  // namespace FreeSpace

// Gets a file or folder out of the way: into the Trash, or, when it cannot
// go there, removed outright only if it is an empty folder. True when
// nothing is left at the path afterwards; an item that can go neither way
// stays and gives false.
bool moveToTrash(const std::filesystem::path& path);

}  // namespace tavrel
