#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The tempo of received stems: the names a tempo may be read from, and the
// tempo heard in the audio of a few stems that carry the beat.
namespace StemTempo {

// A stem whose file name holds one of these carries the beat.
inline constexpr std::array<std::string_view, 10> rhythmWords{"kick", "drum", "drm",  "beat", "perc",
                                                              "hat",  "snare", "clap", "loop", "808"};
inline constexpr double listenSeconds = 150;
inline constexpr double minimumSeconds = 20;
inline constexpr int maximumFiles = 6;
inline constexpr double lowestTempo = 70;    // inclusive
inline constexpr double highestTempo = 180;  // exclusive
inline constexpr double smallestWeight = 0.01;

// The stems' names without extension, then the folder and up to three of its
// parents below the root.
std::vector<std::string> searchNames(const std::vector<std::filesystem::path>& files,
                                     const std::optional<std::filesystem::path>& folder);

// The files to listen to: the rhythm stems of at least 20 seconds, longest
// first, or when there is none, any stem of at least 20 seconds; at most
// `limit` (a negative limit gives none).
std::vector<std::filesystem::path> candidates(const std::vector<std::filesystem::path>& files, int limit);

// The tempo heard in the stems, to a tenth of a beat a minute; none when
// nothing could be heard.
std::optional<double> estimate(const std::vector<std::filesystem::path>& files);

// Doubles or halves a tempo into [70, 180). None for a tempo that is not a
// positive, finite number: no doubling or halving would bring it into range.
std::optional<double> fold(double bpm);

// To one decimal, halves away from zero (120.05 gives 120.1).
double roundedToTenth(double bpm);

}  // namespace StemTempo
}  // namespace tavrel
