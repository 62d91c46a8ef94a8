#include "QVXCore/Logic/FolderMembers.h"

namespace tavrel::FolderMemory {

std::vector<std::string> layout(const std::vector<LiveTrack>& tracks) {
    std::vector<ListRow> rows;
    rows.reserve(tracks.size());
    for (const auto& track : tracks) {
        ListRow row;
        row.number = track.trackNumber;
        row.name = track.name;
        row.isFolder = track.isFolder;
        rows.push_back(std::move(row));
    }
    return signature(rows);
}

StackMembers::Result members(TrackListSurface& surface, int lastTrackNumber,
                             const std::optional<std::string>& projectPath, const std::vector<std::string>& layout,
                             const MembersSource& source) {
    const MembersSource read = source ? source : [lastTrackNumber](TrackListSurface& s) {
        return StackMembers::read(s, lastTrackNumber);
    };
    return stackMembers(surface, read, projectPath, layout);
}

}  // namespace tavrel::FolderMemory
