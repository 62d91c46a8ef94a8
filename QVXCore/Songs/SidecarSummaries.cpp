#include "QVXCore/Songs/SidecarSummaries.h"

#include "QVXCore/Backup/BackupFileSystem.h"
#include "QVXCore/Songs/SongSidecar.h"

namespace tavrel {

namespace fs = std::filesystem;

std::unordered_map<std::string, SongIndex::Summary> SidecarSummaries::summaries(const std::vector<fs::path>& projects,
                                                                               const SongFileSystem& files,
                                                                               const SkipRead& skipRead) {
    std::unordered_map<std::string, SongIndex::Summary> out;
    for (const auto& project : projects) {
        const auto location = SongSidecar::sidecarURL(project);
        if (!location) continue;
        const auto modified = files.modified(*location);
        if (!modified) continue;
        const std::string key = standardizedPath(project).string();
        {
            std::lock_guard guard(lock_);
            if (auto found = held_.find(key); found != held_.end() && found->second.modified == *modified) {
                if (found->second.summary) out.insert_or_assign(key, *found->second.summary);
                else out.erase(key);
                continue;
            }
        }
        if (skipRead && skipRead(*location)) {
            out.insert_or_assign(key, SongIndex::Summary{{}, false, *modified});
            continue;
        }
        std::optional<SongIndex::Summary> summary;
        if (files.exists(*location)) {
            if (auto bytes = files.read(*location)) {
                try {
                    summary = SongIndex::Summary::fromSidecar(SongSidecar::decode(*bytes), *modified);
                } catch (const SongSidecar::DecodeError&) {
                }
            }
        }
        {
            std::lock_guard guard(lock_);
            held_.insert_or_assign(key, Held{*modified, summary});
            ++reads_;
        }
        if (summary) out.insert_or_assign(key, *summary);
        else out.erase(key);
    }
    return out;
}

void SidecarSummaries::remember(const SongSidecar& sidecar, const fs::path& project, platform::WallTime modified) {
    std::lock_guard guard(lock_);
    held_.insert_or_assign(standardizedPath(project).string(),
                           Held{modified, SongIndex::Summary::fromSidecar(sidecar, modified)});
}

std::int64_t SidecarSummaries::reads() const {
    std::lock_guard guard(lock_);
    return reads_;
}

}  // namespace tavrel
