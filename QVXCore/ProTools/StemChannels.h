#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Channels of received stems: left/right file pairs joined into one stereo
// file, and two-channel files that carry one signal made one-channel.
//
// Writing operations fail with the audio layer's error; a pair or file that
// does not fit (rates, channel counts) fails with AudioError::Kind::unsupported
// and a buffer that cannot be made with AudioError::Kind::noBuffer. A new file
// is written beside its destination under a hidden name and put in place only
// when complete, so a failure never leaves a half-written destination.
namespace StemChannels {

// One stereo source delivered as two one-channel files.
struct Pair {
    std::filesystem::path left;
    std::filesystem::path right;
    std::string name;  // the base name both share, spelled as on the left file

    // Where the joined file belongs: beside the left file, named after the
    // pair with the left file's extension ("Guitar.L.wav" gives "Guitar.wav").
    std::filesystem::path joinedURL() const;

    bool operator==(const Pair&) const = default;
};

// A file's on-disk channel count and rate, with the change stamp it was read
// under.
struct Header {
    int channels = 0;
    int rate = 0;       // whole hertz, truncated
    std::string stamp;  // "<size or -1>|<modification seconds or 0>"

    bool operator==(const Header&) const = default;
};

// The side mark at the end of a file name ("Kick.L", "Pad_Right").
struct Side {
    std::string base;  // the name before the mark, trimmed of spaces and tabs
    bool isLeft = false;

    bool operator==(const Side&) const = default;
};

// Cached per standardized path while the file's size and modification time
// stay the same. None when the file cannot be opened as audio.
std::optional<Header> header(const std::filesystem::path& file);
std::optional<int> channelCount(const std::filesystem::path& file);
std::optional<int> sampleRate(const std::filesystem::path& file);
// Forgets every cached header (tests).
void resetHeaderCache();

// None when the name carries no side mark or nothing is left before it.
std::optional<Side> side(const std::filesystem::path& file);

// The left/right pairs among `files`, sorted by the left file's path. A file
// whose known channel count is not 1 does not pair; one missing from
// `channelCounts` may.
std::vector<Pair> pairs(const std::vector<std::filesystem::path>& files,
                        const std::map<std::filesystem::path, int>& channelCounts);

// `files` with each paired left file replaced by its joined file and each
// paired right file left out; the order is kept.
std::vector<std::filesystem::path> afterJoining(const std::vector<std::filesystem::path>& files,
                                                const std::vector<Pair>& pairs);

// Writes the pair as one two-channel file in the left file's sample format;
// the container follows the destination's extension. The shorter side is
// padded with silence.
platform::AudioResult<void> join(const Pair& pair, const std::filesystem::path& destination);

// Two channels carrying the same sound (to about 90 dB below the peak). False
// for a silent file and for one that cannot be read.
bool isFakeStereo(const std::filesystem::path& file);

// Writes the left channel of a two-channel file as a one-channel file in the
// source's sample format.
platform::AudioResult<void> makeMono(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace StemChannels
}  // namespace tavrel
