#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Measurements of delivered audio that the checks against a target need:
// the silence at each end of a file, what is left when the mix is taken
// from the summed stems, and what AAC encoding does to a file. Values only;
// nothing here writes outside the probe's own temporary folder.
namespace tavrel::DeliveryAudit {

// A sample counts as sound when its magnitude is above this (about −60 dBFS).
inline constexpr float silenceThreshold = 0.001f;

// Seconds of silence before the first sound and after the last, and the
// file's length.
struct Ends {
    double leadIn = 0;
    double tail = 0;
    double seconds = 0;

    bool operator==(const Ends&) const = default;
};

// What is left when the mix is taken from the summed stems.
struct Sum {
    double residualPeak = 0;      // dBFS; −∞ when nothing is left or nothing was compared
    double residualBelowMix = 0;  // dB below the mix's energy; 0 when the mix has none
    double secondsCompared = 0;   // at the mix's rate

    bool operator==(const Sum&) const = default;
};

// Why the sum could not be made, naming the file at fault.
class SumProblem {
public:
    enum class Kind { unreadable, rate, mono, noStems };

    static SumProblem unreadable(std::string fileName) { return {Kind::unreadable, std::move(fileName)}; }
    static SumProblem rate(std::string fileName) { return {Kind::rate, std::move(fileName)}; }
    static SumProblem mono(std::string fileName) { return {Kind::mono, std::move(fileName)}; }
    static SumProblem noStems() { return {Kind::noStems, {}}; }

    Kind kind() const { return kind_; }
    const std::string& fileName() const { return fileName_; }
    // A sentence, the file name first: "Bass.wav could not be read".
    std::string description() const;

    bool operator==(const SumProblem&) const = default;

private:
    SumProblem(Kind kind, std::string fileName) : kind_(kind), fileName_(std::move(fileName)) {}

    Kind kind_;
    std::string fileName_;
};

// What AAC encoding left of a file.
struct AACResult {
    int64_t overs = 0;    // decoded samples at or over full scale, every channel
    double truePeak = 0;  // dBTP of the encoded file

    bool operator==(const AACResult&) const = default;
};

// None when the file cannot be read.
std::optional<Ends> ends(const std::filesystem::path& url);

// The stems added sample by sample, less the mix, over the shortest of them.
// Problems are looked for in the mix first, then the stems in list order.
std::expected<Sum, SumProblem> sum(const std::vector<std::filesystem::path>& stems,
                                   const std::filesystem::path& mix);

// Encodes the file to AAC at 256 kbit/s in a folder of its own under the
// temporary folder ("oskiva-aac-<UUID>", removed before returning), decodes
// it and measures it. None when any step fails.
std::optional<AACResult> aacProbe(const std::filesystem::path& url);

// The probe's encoding step: `source` as 256 kbit/s AAC in an M4A file at
// `destination`. A source above 48 kHz is converted to 44.1 kHz first. A
// failure is the audio layer's sentence.
std::expected<void, std::string> encodeAAC(const std::filesystem::path& source,
                                           const std::filesystem::path& destination);

}  // namespace tavrel::DeliveryAudit
