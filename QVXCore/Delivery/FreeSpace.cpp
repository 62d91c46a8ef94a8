#include "QVXCore/Delivery/FreeSpace.h"

#include "QVXCore/Support/Files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace tavrel {

namespace FreeSpace {

namespace {

std::mutex queryLock;
VolumeQuery scripted;

// Linux keeps no separate figure for important usage: both are what an
// unprivileged writer may still use.
Capacities askVolume(const std::filesystem::path& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return {};
    const auto bytes = static_cast<int64_t>(volume.f_bavail) * static_cast<int64_t>(volume.f_frsize);
    return {bytes, bytes};
}

}  // namespace

void setVolumeQueryForTests(VolumeQuery query) {
    std::lock_guard lock(queryLock);
    scripted = std::move(query);
}

std::optional<int64_t> available(const std::filesystem::path& path) {
    VolumeQuery query;
    {
        std::lock_guard lock(queryLock);
        query = scripted;
    }
    const Capacities capacities = query ? query(path) : askVolume(path);
    if (capacities.forImportantUsage && capacities.available)
        return std::max(*capacities.forImportantUsage, *capacities.available);
    if (capacities.forImportantUsage) return capacities.forImportantUsage;
    return capacities.available;
}

}  // namespace FreeSpace

namespace {
bool present(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

bool moveToTrash(const std::filesystem::path& path) {
    if (!present(path)) return true;
    if (Files::moveToTrash(path)) return true;
    // An empty folder holds nothing to lose; anything else stays.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) (void)::rmdir(path.c_str());
    return !present(path);
}

}  // namespace tavrel
