#pragma once

#include "QVXCore/Cleanup/CleanupAnalysis.h"
#include "QVXCore/StemExport/StemFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::Cleanup {

// The result of writing one analysed file.
struct Written {
    std::filesystem::path source;
    std::optional<std::filesystem::path> clean;
    std::optional<std::filesystem::path> breaths;
    std::optional<std::string> skipped;
    std::vector<StemCheck> checks;
    double gainDb = 0;
    std::vector<std::string> changes;

    bool allChecksPass() const;
    // The written files moved to `baseName` (and "<baseName> breaths"); a
    // file whose new name is taken keeps its old one.
    Written renamingFiles(const std::string& baseName) const;
    static std::optional<std::filesystem::path> movedFile(const std::optional<std::filesystem::path>& file,
                                                          const std::string& newName);
    bool operator==(const Written&) const = default;
};

struct Ramp {
    int64_t start = 0;
    int64_t end = 0;
    float from = 0;
    float to = 0;
    Curve curve = Curve::linear;
    bool operator==(const Ramp&) const = default;
    float value(int64_t frame) const;
};

namespace Processor {

// The level of every frame of the clean and breaths files.
struct GainPlan {
    std::vector<Segment> segments;
    std::vector<float> levels;
    std::vector<std::optional<Ramp>> startRamps;
    std::vector<std::optional<Ramp>> endRamps;
    bool separate = false;
    int64_t fadeInFrames = 0;
    int64_t fadeOutFrames = 0;
    std::vector<double> startGains;
    std::vector<double> endGains;
    int64_t rampFrames = 1;

    static GainPlan make(const std::vector<Segment>& segments, const Treatment& treatment, Curve curve,
                         const std::vector<double>& phraseGainsDb, double fadeInMs, double fadeOutMs,
                         double sampleRate);
    float level(int64_t frame, std::size_t segment) const;
    float phraseGain(int64_t frame, std::size_t segment) const;
    float breathWeight(int64_t frame, std::size_t segment) const;
    // The first frame from `n` on (in segment `s`) where level, phrase gain
    // or breath weight may differ from frame n's; n itself when they may
    // change from frame to frame there.
    int64_t steadyUntil(int64_t n, std::size_t s) const;
    void fillWeights(int64_t first, int64_t count, float* clean, float* breath) const;
    std::optional<std::vector<float>> phraseGainCurve(int64_t count) const;
};

// A file read back as one mono signal.
struct Audio {
    int64_t frames = 0;
    double rate = 0;
    std::optional<int> bits;
    std::vector<float> mono;

    // Streamed in blocks, only the mono kept; none when it cannot be read
    // or held.
    static std::optional<Audio> read(const std::filesystem::path& url);
};

std::vector<float> removeDC(std::vector<float> signal, double sampleRate);

struct EditSteps {
    int points = 0;
    double worstRatio = 0;
};
EditSteps editSteps(const std::vector<float>& clean, const std::vector<float>& source, const GainPlan& plan,
                    double gain, double sampleRate);

std::vector<StemCheck> checks(const Analysis& analysis, const GainPlan& plan, const Options& options,
                              const Written& written);

std::vector<std::string> changes(const Analysis& analysis, const Treatment& treatment, bool breathsWritten,
                                 bool foldedToMono, bool removedDC);

// Writes the clean copy (and the breaths file) into `folder`. Never writes
// over the analysed file; each file is written under a hidden name and
// takes its own name only when whole.
Written write(const Analysis& analysis, const Options& options, const std::filesystem::path& folder);

}  // namespace Processor

}  // namespace tavrel::Cleanup
