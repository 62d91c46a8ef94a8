#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tavrel {

// Cutting received stems apart at long silences.
namespace StemSilence {

// Frames [start, end) of a file.
struct Region {
    int64_t start = 0;
    int64_t end = 0;

    bool operator==(const Region&) const = default;
};

// What the stem preparation strips silence with.
inline constexpr double preparationThresholdDb = -60;
inline constexpr double preparationGapSeconds = 1;
inline constexpr double preparationPadSeconds = 0.05;

// The stretches that hold sound, in file order: a frame is loud when any
// channel goes above `thresholdDb`; loud frames at most `gapSeconds` apart
// share a region, and each region reaches `padSeconds` beyond its outermost
// loud frames, clamped to the file. Empty when nothing is loud; none when the
// file cannot be read through or the gap or pad is unusable.
std::optional<std::vector<Region>> soundingRegions(const std::filesystem::path& file, double thresholdDb,
                                                   double gapSeconds, double padSeconds);

// The regions the stem preparation cuts a file into: with the preparation's
// values, and only when that cuts something off (more than one region, or
// one that starts after the first frame) and the file's rate is the
// session's. Empty when the file stays whole.
std::vector<Region> preparationCuts(const std::filesystem::path& file, int sessionRate);

// Writes frames [start, end) of `source` as a file of its own in the source's
// on-disk format; the new file is put in place only when complete. An empty
// range gives a file without audio.
platform::AudioResult<void> copyFrames(const std::filesystem::path& source, int64_t start, int64_t end,
                                       const std::filesystem::path& destination);

}  // namespace StemSilence
}  // namespace tavrel
