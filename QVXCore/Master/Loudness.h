#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tavrel {

// Integrated loudness, true peak, sample peak and length of some audio.
struct LoudnessReading {
    std::optional<double> integrated;  // LUFS; none when no block passes the gates
    double truePeak = 0;               // dBTP
    double samplePeak = 0;             // dBFS
    double seconds = 0;

    bool operator==(const LoudnessReading&) const = default;

    // "integrated" only when present; "truePeak", "samplePeak" and "seconds"
    // always. JSON holds no infinity: the peaks of digital silence (−∞) are
    // written as null and read back as −∞.
    Json::Value toJson() const;
    static std::optional<LoudnessReading> fromJson(const Json::Value& json);
};

namespace Loudness {

// The two-section K-weighting filter of one channel; state runs on from
// chunk to chunk. Samples are single precision, the recursion double.
class KWeighting {
public:
    explicit KWeighting(double sampleRate);
    // b0, b1, b2, a1, a2 of the shelf, then of the high-pass.
    static std::array<double, 10> coefficients(double sampleRate);
    void process(const float* in, float* out, std::size_t count);

private:
    std::array<double, 10> setup_;
    std::array<double, 6> delay_{};  // x1, x2, then y1, y2 of each section
};

// The oversampled peak of one channel.
struct TruePeak {
    int factor = 1;
    std::vector<std::array<float, 32>> phases;  // reversed taps, unit gain each
    std::vector<float> history;                 // the last 31 input samples
    float peak = 0;

    static TruePeak make(double sampleRate);
    void process(const float* x, std::size_t count);

private:
    std::vector<float> extended_;  // scratch
};

// The running state of one measurement.
class Accumulator {
public:
    Accumulator(int channelCount, double sampleRate);

    // One chunk, one buffer per channel; only the shortest length is used.
    void add(std::span<const std::span<const float>> channels);
    LoudnessReading finish() const;

    int channelCount;
    double sampleRate;
    std::vector<double> weights;
    long blockLength;
    std::vector<KWeighting> weightingFilters;
    std::vector<TruePeak> truePeaks;
    std::vector<double> blocks;
    double blockSum = 0;
    long blockFill = 0;
    float peakLinear = 0;
    long long frameCount = 0;

private:
    std::vector<std::vector<float>> scratch_;
};

// Gated loudness of 100 ms sub-block energies of `blockLength` samples.
std::optional<double> gatedLoudness(const std::vector<double>& blocks, long blockLength);

// None when the file cannot be opened or read.
std::optional<LoudnessReading> measure(const std::filesystem::path& url);
// The shortest channel's length is measured.
LoudnessReading measureChannels(const std::vector<std::vector<float>>& channels, double sampleRate);

}  // namespace Loudness
}  // namespace tavrel
