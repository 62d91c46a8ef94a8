#pragma once

#include <filesystem>
#include <optional>

// Where a sound file's audio begins, so a preview can skip a silent head.
namespace tavrel::AudioStart {

// The start of the first 10 ms block whose peak on any channel reaches the
// threshold, less the pre-roll and never below 0; 0 when nothing reaches it
// within the scan limit (checked after each one-second read) or a read
// fails midway. None when the file cannot be opened.
std::optional<double> find(const std::filesystem::path& file, double thresholdDb = -50, double preRollSeconds = 0.03,
                           double scanLimitSeconds = 900);

}  // namespace tavrel::AudioStart
