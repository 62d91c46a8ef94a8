#pragma once

#include "QVXCore/Audio/MusicAnalysis.h"

#include <optional>
#include <vector>

// How a monophonic voice follows the equal-tempered grid.
namespace tavrel::MusicAnalysis {

// How closely a voice sits on the grid.
struct Tuning {
    int frames = 0;          // voiced pitch frames measured
    double medianCents = 0;  // median distance from the nearest note, 0 to 50
    double withinTen = 0;    // share of frames within 10 cents of a note
    Profile notes{};         // share of frames by nearest pitch class

    // Pitch-corrected: at least 40 frames, median below 6 cents, more than
    // three quarters within ten.
    bool isTuned() const { return frames >= 40 && medianCents < 6 && withinTen > 0.75; }
    bool operator==(const Tuning&) const = default;
};

// The fundamental of each frame by the YIN method (cumulative-mean-normalised
// difference, threshold 0.15); none for a silent or unvoiced frame. Empty
// when the signal is no longer than window plus the longest lag.
std::vector<std::optional<double>> pitchTrack(const std::vector<float>& samples, int window, int hop, double rate,
                                              double minHz, double maxHz);

// The tuning of the voiced frames (70 to 1000 Hz, frames of 1024 every 256
// samples); none for fewer than 20.
std::optional<Tuning> tuning(const std::vector<float>& samples, double rate);

}  // namespace tavrel::MusicAnalysis
