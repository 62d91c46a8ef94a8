#pragma once

#include "QVXCore/DAW/ArrangementPicture.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the scan wants of a session that the scripting service does not tell:
// the tempo, the audio files and which of them belongs to which track, read
// from the session's files on disk. Nothing here fails: what cannot be read
// counts as absent.
namespace tavrel::ProToolsMusic {

// Tempos outside these bounds (beats per minute) are not believed.
inline constexpr double lowestTempo = 20;
inline constexpr double highestTempo = 400;
// The block of a decoded session that holds the tempo, and where in it.
inline constexpr int tempoBlockType = 0x2028;
inline constexpr std::int64_t tempoValueOffset = 61;

// One entry of a folder with its content modification date when readable.
struct FolderEntry {
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> modified;
};
// The folder's entries, hidden ones included, in name order so that
// results never depend on the file system's order; empty when the folder
// cannot be listed.
std::vector<FolderEntry> folderEntries(const std::filesystem::path& folder);
// The file's extension without the dot, in lower case.
std::string lowercaseExtension(const std::filesystem::path& path);

// The tempo of a session file; none when it cannot be read or holds no
// believable tempo.
std::optional<double> tempo(const std::filesystem::path& sessionFile);
// The same for a session file's bytes.
std::optional<double> tempoInData(std::string_view data);
// The same for data already decoded, with its blocks: the first tempo block
// depth first (a block, its children, then its siblings) gives the value.
std::optional<double> tempoInBlocks(std::string_view decoded, const std::vector<ArrangementPicture::PTBlock>& blocks);

// The "wav", "aif", "aiff" and "bwf" files of the session folder's
// "Audio Files" (caseless), newest first; files whose date cannot be read
// last.
std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& sessionFile);

// Clip names by track name.
using ClipNames = std::map<std::string, std::vector<std::string>>;

// One lane of a session's arrangement: a track's name and its clips' names.
struct Lane {
    std::string name;
    std::vector<std::string> clips;
};
// The lanes' clips by track name, in lane order; lanes of one name share an
// entry and a lane without clips still has one.
ClipNames clipNamesOfLanes(const std::vector<Lane>& lanes);
// The clip names of a session file's tracks; empty when the file cannot be
// read as a session.
ClipNames clipNamesByTrack(const std::filesystem::path& sessionFile);

// A track to be matched: a key of the caller's choosing and the name.
struct Track {
    std::int64_t key = 0;
    std::string name;
};
// For each named track, the first of `files` (in the order of audioFiles)
// whose name without extension is the track's name, begins with the name
// and "_", or begins or is the beginning of one of the track's clip names.
// Tracks without a match are left out; one file may serve several tracks.
std::map<std::int64_t, std::filesystem::path> filesByTrack(const std::vector<Track>& tracks, const ClipNames& clipNames,
                                                           const std::vector<std::filesystem::path>& files);

}  // namespace tavrel::ProToolsMusic
