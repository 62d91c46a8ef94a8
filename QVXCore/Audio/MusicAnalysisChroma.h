#pragma once

#include "QVXCore/Audio/MusicAnalysis.h"

#include <optional>
#include <vector>

// Spectral peaks of a signal and the pitch-class profile they fold into.
namespace tavrel::MusicAnalysis {

// One spectral peak, interpolated between bins.
struct Peak {
    double hz = 0;
    double amp = 0;  // linear magnitude

    bool operator==(const Peak&) const = default;
};

using PeakFrames = std::vector<std::vector<Peak>>;

// One list a frame (in time order), peaks in rising frequency. A signal
// shorter than fftSize is padded to one frame; a band with no bins in it
// gives no frames at all.
PeakFrames peaks(const std::vector<float>& samples, int fftSize, int hop, double rate, double minHz, double maxHz,
                 double thresholdDb);

// Appends one frame's peaks between the bins (inclusive) to `frames`: local
// maxima above the frame's loudest bin lowered by thresholdDb (of two equal
// neighbours the left one). An empty list when the loudest bin is at most
// 0.0001. lowBin must be at least 1 and highBin below the last magnitude.
void pickPeaks(const std::vector<float>& magnitudes, int lowBin, int highBin, double thresholdDb, double binHz,
               PeakFrames& frames);

// Twelve values summing to 1 (index 0 = C): each frame's peaks folded onto
// the nearest note by closeness, the frame scaled to its own loudest class.
// None for audio without pitched content.
std::optional<Profile> chroma(const std::vector<float>& samples, double rate);

// Fractional MIDI note of a frequency: 69 at 440 Hz.
double pitchOfHz(double hz);
// The pitch class of a whole note number, negative ones included.
int pitchClassOf(long note);

}  // namespace tavrel::MusicAnalysis
