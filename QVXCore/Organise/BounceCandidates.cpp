#include "QVXCore/Organise/BounceCandidates.h"

#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/TrackSelection.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tavrel {

namespace BounceInPlace {

namespace {

std::vector<std::string> uniqueNamesOfKindIf(const std::vector<LiveTrack>& tracks, const std::set<int>& kind,
                                             const std::set<int>& unused,
                                             const std::function<bool(const LiveTrack&)>& passes);

}  // namespace

Kinds readKinds(int32_t pid) {
    AXTrackListSurface surface(pid);
    std::optional<std::set<int>> instrument, unused;
    const auto read = TrackListReader::read(
        surface, true, false, TrackListReader::Limits{}, std::nullopt,
        [&](TrackListSurface& open, const std::vector<ListRow>& rows) {
            TrackSelection::Selection keep;
            for (const auto& row : rows)
                if (row.selected == true) keep.insert(row.number);
            instrument = TrackSelection::selectTracks("Instrument", pid, &open, keep).answer();
            unused = TrackSelection::selectTracks("Unused", pid, &open, keep).answer();
        });
    if (!instrument || !unused) return {};
    return {std::move(instrument), std::move(unused), read.foldersRestored.value_or(true)};
}

namespace {

std::vector<std::string> uniqueNamesOfKindIf(const std::vector<LiveTrack>& tracks, const std::set<int>& kind,
                                             const std::set<int>& unused,
                                             const std::function<bool(const LiveTrack&)>& passes) {
    std::vector<const LiveTrack*> kept;
    for (const auto& track : tracks)
        if (!track.isFolder && kind.contains(track.trackNumber) && !unused.contains(track.trackNumber))
            kept.push_back(&track);
    std::map<std::string, int> counts;
    for (const auto* track : kept) ++counts[track->name];
    std::vector<std::string> names;
    for (const auto* track : kept)
        if (counts[track->name] == 1 && (!passes || passes(*track))) names.push_back(track->name);
    return names;
}

}  // namespace

std::vector<std::string> candidates(const BouncePattern& pattern, const std::vector<LiveTrack>& tracks,
                                    const std::map<int, TrackRole>& roles, const std::set<int>& instrument,
                                    const std::set<int>& unused) {
    return uniqueNamesOfKindIf(tracks, instrument, unused, [&](const LiveTrack& track) {
        const auto it = roles.find(track.trackNumber);
        return pattern.matches(track.name, it == roles.end() ? TrackRole(TrackRole::unknown) : it->second);
    });
}

std::vector<std::string> uniqueNamesOfKind(const std::vector<LiveTrack>& tracks, const std::set<int>& kind,
                                           const std::set<int>& unused) {
    return uniqueNamesOfKindIf(tracks, kind, unused, {});
}

bool bringIntoView(const std::string& name, TrackListSurface& surface, std::optional<int> number,
                   const TrackListReader::OnOpened& onOpened) {
    return TrackListReader::scrollToNamedTrack(name, number.value_or(0), surface, !number.has_value(), onOpened);
}

}  // namespace BounceInPlace

std::set<std::string> projectAudioFiles(const std::filesystem::path& project) {
    static constexpr std::array<std::string_view, 4> folders{"Media/Audio Files", "Media/Bounces", "Bounces",
                                                             "Audio Files"};
    std::set<std::string> files;
    for (const auto folder : folders) {
        std::error_code error;
        std::filesystem::directory_iterator it(project / folder, error);
        if (error) continue;
        for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
            if (error) break;
            files.insert(std::string(folder) + "/" + it->path().filename().string());
        }
    }
    return files;
}

}  // namespace tavrel
