#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One audio file tied to a track of the Logic project that is open.
struct TrackAudio {
    // How the file was matched; stored as the raw value.
    enum class Source { regionName, recordingFileNumber };

    int trackNumber = 0;  // as Logic's track list numbers it
    std::filesystem::path url;
    Source source = Source::regionName;

    bool operator==(const TrackAudio&) const = default;
};

// "regionName", "recordingFileNumber".
std::string_view rawValue(TrackAudio::Source source);
std::optional<TrackAudio::Source> trackAudioSourceFromRawValue(std::string_view raw);

// Which audio file of a Logic project belongs to which track: first by the
// names of the regions Logic shows, then by the track number Logic writes
// into the names of the files it records.
namespace TrackAudioLocator {

// Track number to the names of the regions Logic's main window shows on it
// (muted and unselected ones included, each name once). Tracks without a
// region in view are absent; empty when nothing can be read.
std::map<int, std::set<std::string>> regionsByTrack(int32_t pid);

// The audio files directly in the project's "Media/Audio Files" (wav, aif,
// aiff, caf, m4a, mp3, any case) matched to the wanted tracks. A region
// named "Lead Vox.12" finds "lead vox.wav" (else "lead vox.12.wav"); a
// file "Song_7#03.wav" of the project "Song" (its first four letters,
// caseless) belongs to track 7 unless a region name found one. Region
// names come from the caller, else from Logic when a pid is given, else
// only recording numbers are used. Tracks without a file have no entry;
// never fails.
std::map<int, TrackAudio> locate(std::optional<int32_t> pid, const std::filesystem::path& project,
                                 const std::vector<int>& wantedTracks,
                                 const std::optional<std::map<int, std::set<std::string>>>& regionNames);

}  // namespace TrackAudioLocator
}  // namespace tavrel
