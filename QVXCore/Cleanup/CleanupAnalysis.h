#pragma once

#include "QVXCore/Cleanup/CleanupOptions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct kiss_fftr_state;

namespace tavrel::Cleanup {

enum class SegmentKind { phrase, breath, gap };
std::string_view rawValue(SegmentKind kind);

// Frames [start, end) of one stretch of a recording.
struct Segment {
    SegmentKind kind = SegmentKind::gap;
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const Segment&) const = default;
};
OrderedJson toJson(const Segment& segment);
// Throws DecodeFailure.
Segment segmentFromJson(const Json::Value& json);

namespace PhraseLevels {

struct Phrase {
    double levelDb = -200;
    double peakDb = -200;
    double seconds = 0;
    bool operator==(const Phrase&) const = default;
};

struct Breakpoint {
    int64_t frame = 0;
    double db = 0;
    bool operator==(const Breakpoint&) const = default;
};

struct Piece {
    double from = 0;
    double to = 0;
    double gainDb = 0;
    bool operator==(const Piece&) const = default;
};

// Frames [start, end) of the analysed file played from `seconds` on.
struct Span {
    int64_t start = 0;
    int64_t end = 0;
    double seconds = 0;
};

inline constexpr double shortestSeconds = 0.3;
inline constexpr double quietestDb = -60;
inline constexpr double smallestStepDb = 0.2;
inline constexpr double widestCorrectionDb = 12;

// The duration-weighted median level of the phrases that count.
std::optional<double> target(const std::vector<Phrase>& phrases);
std::vector<double> gains(const std::vector<Phrase>& phrases, double amount, double limit, double fileGainDb,
                          double ceilingDb);
std::optional<double> spread(const std::vector<Phrase>& phrases);
std::vector<std::vector<Piece>> pieces(const std::vector<Segment>& segments, const std::vector<double>& gains,
                                       const std::vector<Span>& spans, double sampleRate, double marginSeconds);
std::vector<Piece> regionPieces(const Span& span, const std::vector<Breakpoint>& cuts, int64_t marginFrames,
                                const std::vector<Segment>& phrases, const std::vector<double>& gains,
                                double sampleRate);

}  // namespace PhraseLevels

// One analysed file.
struct Analysis {
    std::filesystem::path url;
    Kind kind = Kind::instrument;
    int64_t frames = 0;
    double sampleRate = 0;
    int channels = 0;
    std::vector<Segment> segments;
    double noiseFloorDb = -200;
    double referenceDb = -200;
    bool floorIsNoise = false;
    double thresholdDb = 0;
    std::optional<double> breathPeakDb;
    std::vector<float> envelope;
    double activeRmsDb = -200;
    double peakDb = -200;
    double gainDb = 0;
    bool gainLimitedByPeak = false;
    bool identicalChannels = false;
    double dcOffset = 0;
    int clippedRuns = 0;
    bool silent = false;
    bool blank = false;
    std::optional<std::string> blankReason;
    std::vector<PhraseLevels::Phrase> phraseLevels;
    std::vector<double> phraseGainsDb;

    std::vector<Segment> phraseSegments() const;
    std::vector<Segment> breathSegments() const;
    std::vector<Segment> gapSegments() const;
    // Gaps of at least 0.05 s: the ones that count as space.
    std::vector<Segment> countedGaps() const;
    double seconds() const;
};

// How noise-like a short stretch of mono audio is: the geometric over the
// arithmetic mean of its bin powers. One per analysis; not thread-safe.
class SpectralFlatness {
public:
    explicit SpectralFlatness(int64_t windowLength);
    ~SpectralFlatness();
    SpectralFlatness(const SpectralFlatness&) = delete;
    SpectralFlatness& operator=(const SpectralFlatness&) = delete;

    int size() const { return size_; }
    float measure(const float* mono, int64_t start, int64_t count);

private:
    unsigned log2n_ = 4;
    int size_ = 16;
    kiss_fftr_state* setup_ = nullptr;
    std::vector<float> input_;
    std::vector<float> bins_;  // interleaved real/imaginary, size/2 + 1 complex bins
};

namespace Analyzer {

inline constexpr double windowSeconds = 0.01;
inline constexpr int envelopePoints = 360;
inline constexpr double largestBoostDb = 20;
inline constexpr double quietestActiveDb = -45;
inline constexpr int64_t readBlockFrames = 65536;

struct Window {
    float db = -200;
    float zcr = 0;
};

using Range = std::pair<int64_t, int64_t>;  // half-open

int64_t hopFor(double sampleRate);
float percentile(const std::vector<float>& sorted, double q);

struct Threshold {
    float thresholdDb = -60;
    double minimumGapSeconds = 0.25;
    bool floorIsNoise = false;
};
Threshold threshold(Sensitivity sensitivity, float floorDb, float referenceDb);
std::vector<Range> runs(const std::vector<bool>& flags);
std::vector<Range> normalise(std::vector<Range> ranges);
std::vector<Range> subtract(const std::vector<Range>& breaths, const std::vector<Range>& phrases);
std::vector<Segment> segments(const std::vector<Range>& phrases, const std::vector<Range>& breaths, int64_t frames);

// What the segmentation gives for one file.
struct Segmentation {
    float floorDb = -200;
    float referenceDb = -200;
    Threshold threshold;
    std::vector<Range> breathRuns;     // windows, untrimmed
    std::vector<Range> phraseFrames;   // after pre-roll, tail and merging
    std::vector<Segment> segments;
};

struct SegmentationInput {
    const std::vector<Window>& windows;
    const std::vector<float>& mono;
    int64_t hop = 480;
    double sampleRate = 48000;
    Kind kind = Kind::instrument;
    Sensitivity sensitivity = Sensitivity::normal;
    std::optional<double> tailMs;
    double preMs = 25;
    double postMs = 120;
};
Segmentation segment(const SegmentationInput& input);

std::vector<float> envelope(const std::vector<Window>& windows);

struct Gain {
    double db = 0;
    bool limitedByPeak = false;
};
Gain gain(const GainTarget& target, bool hasActive, double activeDb, double peakDb);

// None when the file cannot be read as audio, or has no frames or channels.
std::optional<Analysis> analyze(const std::filesystem::path& url, Kind kind, const Treatment& treatment,
                                const Fades& fades);
// The same with a long file of plain samples measured by up to `threads`
// threads side by side, a stretch each; the result is the same for any
// count.
std::optional<Analysis> analyze(const std::filesystem::path& url, Kind kind, const Treatment& treatment,
                                const Fades& fades, int threads);

}  // namespace Analyzer

}  // namespace tavrel::Cleanup
