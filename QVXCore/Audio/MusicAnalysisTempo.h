#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavrel::MusicAnalysis {

// Mono audio ready for analysis.
struct Signal {
    std::vector<float> samples;
    double rate = 0;  // samples a second, about 11025 after loading

    bool operator==(const Signal&) const = default;
};

// A beat rate heard in a signal.
struct Tempo {
    double bpm = 0;       // always positive
    double strength = 0;  // the normalised autocorrelation at the beat period, at most 1

    bool operator==(const Tempo&) const = default;
};

// The rate signals are reduced to before analysis.
inline constexpr double analysisRate = 11025;

// At most the first `maxSeconds` of a file, all channels averaged into one and
// reduced towards the analysis rate. None when the file cannot be opened or
// read, or nothing is to be read.
std::optional<Signal> loadSignal(const std::filesystem::path& file, double maxSeconds);

// Replaces each block of round(rate / 11025) samples by its mean when that
// factor is 2 or more (a trailing partial block is dropped) and divides the
// rate by it; otherwise gives the samples unchanged.
Signal downsample(std::vector<float> samples, double rate);

// Walks the signal in frames of `window` samples (a power of two, also the
// transform length) every `hop` samples and hands each frame's window / 2
// magnitudes to `handler`, in order. The frame is Hann-windowed (periodic,
// scaled to unit mean square) and the magnitudes are twice those of the
// plain transform: the onset compression is not scale-free, so these
// conventions are part of every result. Entry k belongs to k × rate /
// window; entry 0 mixes the zero and half-rate terms and is not used. No
// frame for a signal shorter than the window.
void spectra(const std::vector<float>& samples, int window, int hop,
             const std::function<void(const std::vector<float>&)>& handler);

// The spectral flux of the signal in frames of 1024 samples every `hop`
// samples, one value a frame, at rate / hop frames a second.
struct Envelope {
    std::vector<float> values;
    double frameRate = 0;
};
Envelope onsetEnvelope(const std::vector<float>& samples, double rate, int hop);

// The beat rate of a signal from the periodicity of its onsets, searched
// from 200 down to 60 beats a minute with a preference around 120. None for
// six seconds or less, for a flat signal and for no clear beat.
std::optional<Tempo> tempo(const Signal& signal);

// Merges (bpm, weight) estimates: each estimate's group is every estimate
// within 1.5 bpm of it, and the heaviest group's weighted mean wins, the
// earlier group on a tie. None when no group has a positive weight.
std::optional<double> combineTempos(const std::vector<std::pair<double, double>>& estimates);

}  // namespace tavrel::MusicAnalysis
