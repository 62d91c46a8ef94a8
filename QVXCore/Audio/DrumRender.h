#pragma once

// Rendering a new drum track from the chosen one-shots, replacing or
// layering the source, and writing it.

#include "QVXCore/Audio/DrumReplace.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tavrel::DrumReplace {

struct RenderRow {
    Lane lane;
    std::vector<Hit> hits;  // measured on the source
    std::vector<float> oneShot;
    double oneShotSampleRate = 0;
};

// Missing lanes have gain 1.
using LaneGains = std::map<Lane, float>;

// Exactly the source's length; not limited (see normalized).
std::vector<float> render(std::span<const float> source, std::span<const RenderRow> rows, bool layer, bool wrap,
                          const LaneGains& gains, bool align, double sampleRate);
// This lane's one-shots alone, the onset on each hit's frame.
std::vector<float> placeOneShot(std::span<const float> oneShot, Lane lane, std::span<const Hit> hits,
                                int64_t length, bool wrap, double oneShotSampleRate, double sampleRate);
// Brings a one-shot's energy outside the lane's band within 3 dB of the
// lane's usual share; 0 when it cannot be made.
float gainCorrection(std::span<const float> strikeEnvelope, Lane lane, float broadbandLevel);
// Hit levels lowered where the placed one-shot would peak above the source.
std::vector<Hit> capToSource(std::span<const Hit> hits, std::span<const float> source, int64_t span,
                             std::span<const float> strikeEnvelope, float oneShotPeak, float correction);
std::vector<Hit> capHits(std::span<const Hit> hits, Lane lane, std::span<const float> oneShot,
                         std::span<const float> source, double oneShotSampleRate, double sampleRate);
// Radians that line the one-shot up with the source in the lane's phase band.
std::optional<float> phaseAngle(std::span<const float> oneShot, Lane lane, std::span<const Hit> hits,
                                std::span<const float> levels, std::span<const float> source, double sampleRate);
std::vector<float> rotatePhase(std::span<const float> samples, float angle);
// dB per usable hit: about +3 in phase, 0 unrelated, strongly negative cancelling.
std::vector<float> layerPhaseCheck(std::span<const float> a, std::span<const float> b, Lane lane,
                                   std::span<const Hit> hits, double sampleRate);
// Scaled down to a peak of 0.98 when louder; never raised.
std::vector<float> normalized(std::span<const float> samples);
// Two identical 32-bit float channels in the container the extension names.
bool writeAudio(std::span<const float> samples, const std::filesystem::path& file, double sampleRate);

}  // namespace tavrel::DrumReplace
