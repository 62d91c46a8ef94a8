#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// The small pieces that fitting exported audio shares with the track
// bounces and the clip exports. The fitting itself (trim, place, pad, the
// silent-ends tests) is in ProTools, defined in ProToolsAudioFit.cpp.
namespace ProToolsAudioFit {

// Frames per block when copying a file.
inline constexpr int64_t copyBlockFrames = 65536;
// Frames per block when scanning for silence.
inline constexpr int64_t scanBlockFrames = 16384;

// True when no sample of any channel in `count` frames from `first` is
// louder than `threshold` (absolute value). A range that is empty or lies
// beyond the end is silent; one that cannot be read (no buffer, a failed
// seek or read) is not.
bool isSilent(platform::AudioFile& file, int64_t first, int64_t count, float threshold);

// Appends `count` frames of silence through `buffer` (any capacity, the
// file's channel count). Nothing for a count of 0 or less.
platform::AudioResult<void> writeSilence(int64_t count, platform::AudioBuffer& buffer,
                                         platform::AudioFileWriter& file);

// The entries, in order, that are not in `seen` and are not hidden (no
// leading full stop).
// The names in a folder, in the file system's order; none when it cannot be
// listed.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);
std::vector<std::string> newFolderEntries(const std::vector<std::string>& entries, const std::set<std::string>& seen);

}  // namespace ProToolsAudioFit
}  // namespace tavrel
