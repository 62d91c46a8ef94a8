#include "QVXCore/LiveExport/LiveScriptTracks.h"

#include <algorithm>

#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Logic/LivePalette.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::LiveScriptTracks {

namespace {

template <class T>
std::vector<const T*> inIndexOrder(const std::vector<T>& entries) {
    std::vector<const T*> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries) sorted.push_back(&entry);
    std::ranges::stable_sort(sorted, {}, [](const T* e) { return e->index; });
    return sorted;
}

std::optional<int> colourOf(const AbletonBridge::Track& track) {
    if (track.color) return static_cast<int>(*track.color);
    if (!track.colorIndex || *track.colorIndex < 0 ||
        *track.colorIndex >= static_cast<std::int64_t>(AbletonPalette::table().size()))
        return std::nullopt;
    return AbletonPalette::colour(static_cast<int>(*track.colorIndex));
}

}  // namespace

std::vector<LiveTrack> rows(const std::vector<AbletonBridge::Track>& tracks) {
    std::vector<LiveTrack> made;
    made.reserve(tracks.size());
    for (const auto* track : inIndexOrder(tracks)) {
        LiveTrack row(static_cast<int>(made.size()) + 1, track->name, track->folder, false, track->muted,
                      track->soloed, std::nullopt, std::nullopt);
        row.color = colourOf(*track);
        if (track->group) {
            const auto parent = std::ranges::find_if(made.rbegin(), made.rend(), [&](const LiveTrack& earlier) {
                return earlier.isFolder && Text::canonicallyEqual(earlier.name, *track->group);
            });
            if (parent != made.rend()) row.parentFolder = parent->trackNumber;
        }
        made.push_back(std::move(row));
    }
    return made;
}

std::vector<int> clipTrackNumbers(const std::vector<AbletonBridge::Track>& sorted) {
    std::vector<int> numbers;
    int number = 0;
    for (const auto& track : sorted) {
        ++number;
        if (track.folder) continue;
        const auto clips = track.arrangementClipCount ? track.arrangementClipCount : track.clipCount;
        if (clips && *clips > 0) numbers.push_back(number);
    }
    return numbers;
}

std::set<int> tracksWithClips(const std::vector<AbletonBridge::Track>& tracks) {
    std::vector<AbletonBridge::Track> sorted;
    sorted.reserve(tracks.size());
    for (const auto* track : inIndexOrder(tracks)) sorted.push_back(*track);
    const auto numbers = clipTrackNumbers(sorted);
    return {numbers.begin(), numbers.end()};
}

std::optional<PitchTotals> pitchClassTotals(const std::vector<AbletonBridge::TrackMusic>& music) {
    PitchTotals sum;
    for (const auto& entry : music) {
        if (entry.drums || entry.noteCount <= 0) continue;
        for (std::size_t k = 0; k < 12; ++k) sum.totals[k] += entry.beats[k];
        sum.notes += entry.noteCount;
        sum.tracks += 1;
    }
    if (sum.notes == 0) return std::nullopt;
    return sum;
}

std::map<int, std::filesystem::path> firstFiles(const std::vector<AbletonBridge::TrackMusic>& music,
                                                const std::function<bool(const std::string&)>& exists) {
    std::map<int, std::filesystem::path> files;
    int number = 0;
    for (const auto* entry : inIndexOrder(music)) {
        ++number;
        for (const auto& path : entry->files)
            if (exists(path)) {
                files.emplace(number, std::filesystem::path(path));
                break;
            }
    }
    return files;
}

std::optional<std::string> keyName(const AbletonBridge::Song& song) {
    if (song.scaleMode != true || !song.rootNote || !song.scaleName) return std::nullopt;
    const std::string scale = Text::lowercased(*song.scaleName);
    // Pitch class of any whole number, negative ones wrapped.
    const int root = static_cast<int>(((*song.rootNote % 12) + 12) % 12);
    if (scale == "major" || scale == "ionian") {
        if (root == 0) return std::nullopt;
        return MusicAnalysis::keyName(root, false);
    }
    if (scale == "minor" || scale == "aeolian" || scale == "natural minor") return MusicAnalysis::keyName(root, true);
    return std::nullopt;
}

}  // namespace tavrel::LiveScriptTracks
