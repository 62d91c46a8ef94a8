#pragma once

// Replaces every hit of a drum track by a one-shot from the sound library
// and writes the result in the track's own format.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::OneShotSwap {

// The window over which the loudness of an attack ("punch") is measured.
inline constexpr double punchSeconds = 0.06;

inline constexpr std::string_view trackUnreadable = "The track's file could not be read.";
inline constexpr std::string_view soundUnreadable = "The sound could not be read.";
inline constexpr std::string_view noHits = "No hits were found on the track.";
inline constexpr std::string_view noMemory = "No memory for the new file.";
inline constexpr std::string_view notWritten = "The new file could not be written: ";

struct Hit {
    int64_t frame = 0;  // onset in the track
    float peak = 0;     // largest magnitude near the onset
    float punch = 0;    // RMS of the 60 ms from the onset

    bool operator==(const Hit&) const = default;
};

struct Features {
    double sampleRate = 0;
    double seconds = 0;
    double decaySeconds = 0;  // loudest sample to the last 5 ms block within 30 dB of it
    double brightnessHz = 0;  // zero crossings over the first 100 ms from the onset
    int64_t onsetFrame = 0;   // first sample at 20 % of the peak
    float peak = 0;
    float punch = 0;

    bool operator==(const Features&) const = default;
};

struct Mono {
    std::vector<float> samples;
    double sampleRate = 0;
};

// The whole file mixed to mono by the mean of its channels; none when it
// cannot be read, is empty, or holds more frames than a 32-bit count.
std::optional<Mono> readMono(const std::filesystem::path& file);
// Linear interpolation; unchanged when either rate is not above 0 or they
// are within 0.5 Hz.
std::vector<float> resample(std::span<const float> samples, double from, double to);
// RMS of [start, start + length), 0 for an empty range.
float level(std::span<const float> samples, int64_t start, int64_t length);
// Onsets at least 60 ms apart that rise out of the 5 ms block envelope.
std::vector<Hit> hits(std::span<const float> samples, double sampleRate);
// None for an empty or silent sound.
std::optional<Features> features(std::span<const float> samples, double sampleRate);
// `length` samples holding a copy of the one-shot at every hit, scaled to
// the hit's punch.
std::vector<float> render(std::span<const float> oneShot, std::span<const Hit> hits, int64_t length,
                          double oneShotRate, double trackRate);

struct SwapResult {
    int hits = 0;
    std::optional<std::string> failure;  // none on success

    bool operator==(const SwapResult&) const = default;
};
// Writes the swapped track to `output` (which may be the track itself); a
// file already there stays until the new one is whole.
SwapResult swap(const std::filesystem::path& track, const std::filesystem::path& oneShot,
                const std::filesystem::path& output);

}  // namespace tavrel::OneShotSwap
