#include "QVXCore/ProTools/ProToolsLog.h"

#include "QVXCore/ProTools/ProToolsMusic.h"

#include <system_error>
#include <vector>

namespace tavrel::ProToolsLog {

namespace fs = std::filesystem;

std::optional<fs::path> newestSessionBackup(const fs::path& sessionFile) {
    std::vector<ProToolsMusic::FolderEntry> candidates;
    std::error_code ec;
    if (fs::exists(sessionFile, ec)) {
        std::error_code dateError;
        const auto modified = fs::last_write_time(sessionFile, dateError);
        candidates.push_back({sessionFile, dateError ? std::nullopt : std::optional(modified)});
    }
    for (auto& entry : ProToolsMusic::folderEntries(sessionFile.parent_path() / "Session File Backups"))
        if (ProToolsMusic::lowercaseExtension(entry.path) == "ptx") candidates.push_back(std::move(entry));

    const ProToolsMusic::FolderEntry* best = nullptr;
    // Only a strictly later date wins, so the session file keeps ties.
    for (const auto& candidate : candidates)
        if (!best || candidate.modified > best->modified) best = &candidate;
    if (!best) return std::nullopt;
    return best->path;
}

std::optional<double> believedTempo(std::optional<double> tempo) {
    if (!tempo || !(*tempo >= ProToolsMusic::lowestTempo && *tempo <= ProToolsMusic::highestTempo))
        return std::nullopt;
    return tempo;
}

std::optional<double> sessionTempo(const fs::path& sessionFile) {
    const auto copy = newestSessionBackup(sessionFile);
    if (!copy) return std::nullopt;
    return believedTempo(ProToolsMusic::tempo(*copy));
}

}  // namespace tavrel::ProToolsLog
