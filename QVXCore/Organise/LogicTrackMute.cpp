#include "QVXCore/Organise/LogicTrackMute.h"

#include "QVXCore/Cleanup/LogicCleanTracks.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/TrackListReader.h"

#include <vector>

namespace tavrel::LogicTrackMute {

bool setByName(const std::string& name, bool muted, int32_t pid) {
    AXTrackListSurface surface(pid);
    const auto read = TrackListReader::read(surface, false, false, TrackListReader::Limits{});
    if (read.aborted) return false;
    std::vector<int> named;
    for (const auto& row : read.rows)
        if (row.name == name) named.push_back(row.number);
    if (named.size() != 1) return false;
    return LogicCleanTracks::setMute(named.front(), muted, pid, &surface);
}

bool setByNumber(int number, bool muted, int32_t pid) {
    AXTrackListSurface surface(pid);
    bool result = false;
    TrackListReader::read(surface, true, false, TrackListReader::Limits{}, std::nullopt,
                          [&](TrackListSurface& open, const std::vector<ListRow>&) {
                              result = LogicCleanTracks::setMute(number, muted, pid, &open);
                          });
    return result;
}

}  // namespace tavrel::LogicTrackMute
