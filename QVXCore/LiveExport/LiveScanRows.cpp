#include "QVXCore/LiveExport/LiveScanRows.h"

#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Logic/LivePalette.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::LiveScanRows {

std::vector<LiveTrack> liveScanRows(const std::vector<AbletonBridge::Track>& tracks) {
    std::map<std::string, int> groups;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].folder) groups.emplace(tracks[i].name, int(i) + 1);
    std::vector<LiveTrack> rows;
    rows.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& track = tracks[i];
        LiveTrack row(int(i) + 1, track.name, track.folder, false, track.muted, track.soloed, std::nullopt,
                      std::nullopt);
        if (track.color) row.color = int(*track.color & 0xFFFFFF);
        else if (track.colorIndex) row.color = AbletonPalette::colour(int(*track.colorIndex));
        if (track.group)
            if (const auto it = groups.find(*track.group); it != groups.end() && it->second != row.trackNumber)
                row.parentFolder = it->second;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::set<int> liveTracksWithClips(const std::vector<AbletonBridge::Track>& tracks) {
    std::set<int> numbers;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& track = tracks[i];
        if (track.folder) continue;
        if (track.arrangementClipCount.value_or(track.clipCount.value_or(0)) > 0) numbers.insert(int(i) + 1);
    }
    return numbers;
}

std::optional<std::string> liveSongKeyName(const AbletonBridge::Song& song) {
    if (song.scaleMode != true || !song.rootNote || !song.scaleName) return std::nullopt;
    const auto scale = Text::lowercased(*song.scaleName);
    const char* mode = nullptr;
    if (scale == "major" || scale == "ionian") mode = "major";
    else if (scale == "minor" || scale == "aeolian") mode = "minor";
    if (!mode) return std::nullopt;
    const auto root = ((*song.rootNote % 12) + 12) % 12;
    return std::string(MusicAnalysis::noteNames[std::size_t(root)]) + " " + mode;
}

std::optional<MusicNotes> liveMusicNotes(const std::vector<AbletonBridge::TrackMusic>& music) {
    MusicNotes notes;
    for (const auto& track : music) {
        if (track.drums || track.noteCount <= 0) continue;
        for (std::size_t i = 0; i < 12; ++i) notes.beats[i] += track.beats[i];
        notes.noteCount += track.noteCount;
        ++notes.trackCount;
    }
    if (notes.trackCount == 0) return std::nullopt;
    return notes;
}

std::map<int, std::filesystem::path> liveTrackFiles(
    const std::vector<AbletonBridge::TrackMusic>& music,
    const std::function<bool(const std::filesystem::path&)>& exists) {
    std::map<int, std::filesystem::path> files;
    for (const auto& track : music)
        for (const auto& file : track.files)
            if (exists(file)) {
                files.emplace(int(track.index) + 1, file);
                break;
            }
    return files;
}

}  // namespace tavrel::LiveScanRows
