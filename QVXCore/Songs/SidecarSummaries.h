#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Songs/SongFileSystem.h"
#include "QVXCore/Songs/SongIndex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel {

struct SongSidecar;

// What each project's sidecar says in short, read again only when the
// sidecar's modification date changes. Safe to share between threads; no
// file is read under the lock.
class SidecarSummaries {
public:
    using SkipRead = std::function<bool(const std::filesystem::path& sidecar)>;

    // Keyed by the project's standardised path; only projects with a summary.
    std::unordered_map<std::string, SongIndex::Summary> summaries(const std::vector<std::filesystem::path>& projects,
                                                                 const SongFileSystem& files,
                                                                 const SkipRead& skipRead = {});
    // A sidecar just written: the next query at that date reads nothing.
    void remember(const SongSidecar& sidecar, const std::filesystem::path& project, platform::WallTime modified);
    // Sidecar reads done by queries so far.
    std::int64_t reads() const;

private:
    struct Held {
        platform::WallTime modified;
        std::optional<SongIndex::Summary> summary;  // none: it could not be read at that date
    };
    mutable std::mutex lock_;
    std::map<std::string, Held> held_;
    std::int64_t reads_ = 0;
};

}  // namespace tavrel
