#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::StemPrep {

// Lower-case extensions of the files a received folder may hold as stems.
inline constexpr std::array<std::string_view, 9> audioExtensions{
    "wav", "wave", "aif", "aiff", "caf", "mp3", "m4a", "flac", "bwf"};
// The folders a Pro Tools session keeps beside its session file, lower case.
inline constexpr std::array<std::string_view, 5> skippedFolderNames{
    "audio files", "session file backups", "bounced files", "clip groups", "video files"};
inline constexpr int defaultDepthLimit = 4;

// The audio files of a received folder and of its sub-folders down to
// `depthLimit` levels, sorted by full path in the file browser's order.
// Hidden entries, "._" side files, packages, Pro Tools session folders,
// "_" folders, " cleanup" folders and the Buses and Folders beside a Tracks
// folder are left out. Never fails: an unreadable or missing folder gives
// what could be read, possibly nothing.
std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& folder,
                                              int depthLimit = defaultDepthLimit);

// The walk behind audioFiles, for one folder at `depth` (0 at the top):
// appends to `files` in listing order, sorts nothing.
void collectAudioFiles(const std::filesystem::path& folder, int depth, int depthLimit,
                       std::vector<std::filesystem::path>& files);

// The tempo that the names (file and folder names) state, by vote: a name
// gives at most one whole number from 50 to 220, written before "bpm" or
// ending the name after "_", "-" or a space. Most votes win, the smaller
// tempo on a tie; none when no name voted. A bare trailing number (Kick_120)
// is a vote only when the same name also says bpm or another name gives the
// same value, so that a lone take or mic number (Take_100, Vox_57) never
// sets the tempo.
std::optional<int> tempoFromNames(const std::vector<std::string>& names);

}  // namespace tavrel::StemPrep
