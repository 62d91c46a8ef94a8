#pragma once

#include "QVXCore/Audio/MusicAnalysisTempo.h"

#include <map>
#include <string>
#include <vector>

// The tonal content of a mono signal as named pitch-class profiles and a few
// scalars: the inputs key classification is studied on.
namespace tavrel::KeyFeatures {

// A spectral peak with its level against the bins within a whole tone.
struct WPeak {
    double hz = 0;
    double amp = 0;
    double white = 0;  // amp over the mean magnitude around the peak

    bool operator==(const WPeak&) const = default;
};

using Features = std::map<std::string, std::vector<double>>;

// "peak", "raw", "occ", "hpcp", "treble", "loudest", "bass", "bassNote" and
// the ten whitened variants "v_base" ... "v_all" (twelve values each, summing
// to 1; left out when empty), "tuningSemis" (one value, -0.5 to 0.5) and
// "meta" (seconds, root mean square, melodic frames with a peak).
Features compute(const MusicAnalysis::Signal& signal);

// One list of whitened peaks a frame, with the peak picking of the chroma.
std::vector<std::vector<WPeak>> whitenedPeakFrames(const std::vector<float>& samples, int frameSize, int hop,
                                                   double rate, double lowHz, double highHz, double floorDb);

}  // namespace tavrel::KeyFeatures
