#pragma once

// What a lane's hits and a library one-shot sound like, measured the same
// way so the two can be compared.

#include "QVXCore/Audio/DrumReplace.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tavrel::DrumReplace {

// None for a window of 64 samples or fewer, silence, or no power in the band.
std::optional<DrumCharacter> measureCharacter(std::span<const float> window, Lane lane,
                                              std::optional<std::span<const float>> pitchSource,
                                              double sampleRate);
// The fractional MIDI note of a kick's low tone; none unless a tone holds
// for 60 ms after the first 80 ms.
std::optional<double> kickPitch(std::span<const float> samples, double sampleRate);
// Sample-by-sample median of the windows, each scaled to unit RMS.
std::vector<float> medianHit(const std::vector<std::vector<float>>& windows);

struct LaneCharacter {
    DrumCharacter character;
    int64_t window = 0;  // samples measured per hit
};
std::optional<LaneCharacter> hitsCharacter(std::span<const Hit> hits, Lane lane, std::span<const float> samples,
                                           double sampleRate);
// A one-shot as a hit of the lane, over the lane's window length.
std::optional<DrumCharacter> oneShotCharacter(std::span<const float> oneShot, Lane lane, int64_t window,
                                              double sampleRate);

struct Ring {
    double ring = 0;  // seconds to fall 30 dB from the loudest point
    double tail = 0;  // seconds between the 20 dB and 40 dB fall points
};
std::optional<Ring> analyzeLane(std::span<const float> oneShot, Lane lane, double sampleRate);

struct FallTime {
    double seconds = 0;
    int64_t points = 0;
};
FallTime fallTime(std::span<const float> curve, int64_t from, int64_t hop, double dB, double sampleRate);

}  // namespace tavrel::DrumReplace
