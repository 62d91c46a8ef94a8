#pragma once

// Drum lanes, hits and characters, and the signal operations every drum tool
// shares. Samples are 32-bit float mono; rates are in Hz.

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// What a drum sound sounds like.
struct DrumCharacter {
    double decay = 0;     // seconds from the loudest 5 ms to 20 dB below it
    double centroid = 0;  // power-weighted mean frequency within the lane's band, Hz
    double click = 0;     // share of the energy in the first 10 ms, dB (0 or below)
    std::optional<double> pitch;  // fractional MIDI note of a kick's low tone

    // 0 for identical characters, growing as they differ; pitch counts only
    // when both have one.
    double distance(const DrumCharacter& other) const;

    bool operator==(const DrumCharacter&) const = default;
};
// Keys "decay", "centroid", "click" (required) and "pitch" (left out when absent).
void to_json(Json::Value& json, const DrumCharacter& character);
void from_json(const Json::Value& json, DrumCharacter& character);

namespace DrumReplace {

// A drum lane. Case order is the order every per-lane loop runs in.
class Lane {
public:
    enum Case : uint8_t { kick, snare, clap, hat, openHat, tom, cymbal };
    static constexpr std::size_t count = 7;

    constexpr Lane(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    std::string_view rawValue() const;
    static std::optional<Lane> fromRawValue(std::string_view raw);
    static const std::array<Lane, count>& allCases();
    // The first lane in case order whose notes hold `note`.
    static std::optional<Lane> forNote(int note);

    // (high-pass cut-off, low-pass cut-off) in Hz.
    std::pair<double, double> band() const;
    const std::set<int>& midiNotes() const;
    // Library roles that fit the lane, best first.
    const std::vector<TrackRole>& roles() const;
    float broadbandDB() const;
    // None for hat, openHat and cymbal.
    std::optional<std::pair<double, double>> phaseBand() const;
    // For messages: "open hat", ...
    std::string_view word() const;

private:
    Case case_;
};

// One hit of one lane.
struct Hit {
    int64_t frame = 0;   // where the hit starts in the analysed audio
    float level = 0;     // loudest smoothed RMS of the lane-filtered audio within `window`
    int64_t window = 0;  // samples measured; 0 means the replacing sound's whole envelope

    bool operator==(const Hit&) const = default;
};

inline constexpr double refineSeconds = 0.03;
inline constexpr double longestWindowSeconds = 0.3;

// Whole part of seconds × rate, the sample counts every drum Part uses.
int64_t samplesFor(double seconds, double sampleRate);

// Second-order high- or low-pass, run in 32-bit floats.
std::vector<float> biquad(std::span<const float> samples, bool highPass, double sampleRate, double cutoff);
// High-passed at `low`, then low-passed at `high` while that is below 0.475 × the rate.
std::vector<float> bandFilter(std::span<const float> samples, double sampleRate, double low, double high);
// bandFilter with the lane's band.
std::vector<float> laneFilter(std::span<const float> samples, Lane lane, double sampleRate);

// count + 1 running sums of squares, the first 0.
std::vector<double> energyPrefix(std::span<const float> samples);
// RMS of [start, start + length) read from a prefix; indices clamped into it.
double windowRMS(int64_t start, int64_t length, std::span<const double> prefix);
// RMS of windows of `length` starting at from, from + hop, ... below `to`.
std::vector<float> rmsCurve(int64_t from, int64_t to, int64_t hop, std::span<const double> prefix, int64_t length);
// Peak-held smoothed RMS (100 ms time constant) over `count` samples from
// `start`; samples outside the array count as silence.
std::vector<float> envelope(std::span<const float> samples, int64_t start, int64_t count, double sampleRate);
float envelopeLevel(std::span<const float> samples, int64_t start, int64_t count, double sampleRate);
// The index in [from, to] (kept inside the signal) with the strongest rise
// of the window level; the first wins ties.
int64_t onsetPick(int64_t from, int64_t to, int64_t length, std::span<const double> prefix);
// The start among from, from + step, ... below `to` with the loudest window.
std::optional<int64_t> loudestWindow(int64_t from, int64_t to, int64_t step, std::span<const double> prefix,
                                     int64_t length);

// How a sound strikes in a lane.
struct Strike {
    int64_t onset = 0;
    std::vector<float> envelope;  // lane-filtered, 300 ms from the onset
    float level = 0;              // the unfiltered envelope's last value
};
std::optional<Strike> strike(std::span<const float> samples, Lane lane, double sampleRate);

struct StrikeLevel {
    int64_t onset = 0;
    float level = 0;  // last value of the lane-filtered envelope
    int64_t length = 0;
};
std::optional<StrikeLevel> strikeLevel(std::span<const float> samples, Lane lane, double sampleRate);

// Bin frequencies and powers (bins 0...N/2) of a Hann-windowed FFT of size N,
// the smallest power of two holding the samples (or `minimumSize` unless
// `lengthOnly`).
struct Spectrum {
    std::vector<double> frequencies;
    std::vector<double> powers;
};
Spectrum spectrum(std::span<const float> samples, std::size_t minimumSize, bool lengthOnly, double sampleRate);

// The Hilbert transform, same length; silence when the FFT cannot be made.
std::vector<float> hilbert(std::span<const float> samples);

}  // namespace DrumReplace
}  // namespace tavrel

template <>
struct std::hash<tavrel::DrumReplace::Lane> {
    std::size_t operator()(tavrel::DrumReplace::Lane lane) const noexcept { return static_cast<std::size_t>(lane); }
};
