#pragma once

#include "Platform/Audio/AudioFormat.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrel {

// Levels of received stems: measuring a whole file and writing a levelled
// copy.
namespace StemLevel {

// The level that normalising follows. Stored as its raw value.
enum class Measure { peak, rms };

inline constexpr std::array<Measure, 2> allMeasures{Measure::peak, Measure::rms};
// "peak", "rms".
std::string_view rawValue(Measure measure);
std::optional<Measure> measureFromRawValue(std::string_view raw);

// One JSON string, the raw value; anything else throws
// nlohmann::json::type_error.
void to_json(Json::Value& json, Measure measure);
void from_json(const Json::Value& json, Measure& measure);

// dBFS over all channels of a whole file.
struct Levels {
    double peak = 0;  // 20 log10 of the largest magnitude
    double rms = 0;   // 10 log10 of the mean square

    bool operator==(const Levels&) const = default;
};

// The peak a levelled file may reach, in dBFS.
inline constexpr double peakCeilingDb = -0.1;
// Gains this small are not worth rewriting a file for, in dB.
inline constexpr double deadBandDb = 0.05;

// None when the file cannot be read or holds no sound. A read error midway
// gives the levels of what was read before it.
std::optional<Levels> measure(const std::filesystem::path& file);

// The gain in dB that brings the chosen level to `targetDb` without lifting
// the peak above the ceiling; negative for a file louder than the target.
// None when the file has no level.
std::optional<double> gain(const std::filesystem::path& file, Measure measure, double targetDb);

// The gain the stem preparation applies: as gain(), and none when it lies
// within the dead band (the file is then left as it is).
std::optional<double> normalizingGain(const std::filesystem::path& file, Measure measure, double targetDb);

// Writes a copy of `source` in its own on-disk format with every sample
// scaled by `gainDb`, without limiting. The copy is put in place only when
// complete; `destination` may be `source` itself.
platform::AudioResult<void> apply(const std::filesystem::path& source, const std::filesystem::path& destination,
                                  double gainDb);

}  // namespace StemLevel
}  // namespace tavrel
