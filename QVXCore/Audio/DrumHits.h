#pragma once

// Hits per lane from a drum transcription, and further hits like one the
// user points at.

#include "QVXCore/Audio/AudioToMIDI.h"
#include "QVXCore/Audio/DrumReplace.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tavrel::DrumReplace {

struct LaneOnsets {
    Lane lane;
    std::vector<double> onsets;  // seconds, ascending
};
// Lanes with notes, in case order.
std::vector<LaneOnsets> laneOnsets(std::span<const AudioToMIDI::Note> notes);

// Hits at the given times (seconds); `ends` gives each time's window end.
// Times outside the audio give no hit; levels are kept within 12 dB of the
// median.
std::vector<Hit> laneHits(std::span<const double> times, Lane lane, std::span<const float> samples, bool refine,
                          std::optional<std::span<const double>> ends, double sampleRate);
// laneHits of the lane's notes, with hat and cymbal levels capped where a
// kick, snare, clap or tom plays within 15 ms.
std::vector<Hit> noteHits(Lane lane, std::span<const AudioToMIDI::Note> laneNotes,
                          std::span<const AudioToMIDI::Note> allNotes, std::optional<std::span<const double>> ends,
                          std::span<const float> samples, bool refine, double sampleRate);
// Hits closer than 20 ms become the louder one (the first on equal levels).
std::vector<Hit> mergeHits(std::span<const Hit> hits, double sampleRate);

struct LaneHits {
    Lane lane;
    std::vector<Hit> hits;
    bool operator==(const LaneHits&) const = default;
};
std::vector<LaneHits> detectLanes(std::span<const AudioToMIDI::Note> notes, std::span<const float> samples,
                                  bool refine, double sampleRate);

// Frames, ascending, of further hits correlating with the one at `frame` at
// least `threshold`; none within 20 ms of it or of a known frame, and no two
// within 30 ms.
std::vector<int64_t> similarity(int64_t frame, Lane lane, std::span<const float> samples,
                                std::span<const int64_t> knownFrames, double sampleRate, double threshold);

}  // namespace tavrel::DrumReplace
