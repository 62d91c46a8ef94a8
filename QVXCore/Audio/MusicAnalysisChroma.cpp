#include "QVXCore/Audio/MusicAnalysisChroma.h"

#include "QVXCore/Audio/MusicAnalysisTempo.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace tavrel::MusicAnalysis {

double pitchOfHz(double hz) { return 12 * std::log2(hz / 440) + 69; }

int pitchClassOf(long note) { return static_cast<int>(((note % 12) + 12) % 12); }

void pickPeaks(const std::vector<float>& magnitudes, int lowBin, int highBin, double thresholdDb, double binHz,
               PeakFrames& frames) {
    std::vector<Peak>& found = frames.emplace_back();
    if (lowBin < 1 || highBin + 1 >= static_cast<int>(magnitudes.size()) || lowBin > highBin) return;
    const float loudest = *std::max_element(magnitudes.begin() + lowBin, magnitudes.begin() + highBin + 1);
    if (!(loudest > 0.0001f)) return;
    const float threshold = loudest * static_cast<float>(std::pow(10.0, thresholdDb / 20));
    auto level = [&](int k) { return 20 * std::log10(static_cast<double>(magnitudes[static_cast<std::size_t>(k)]) + 1e-12); };
    for (int k = lowBin; k <= highBin; ++k) {
        const float m = magnitudes[static_cast<std::size_t>(k)];
        if (!(m > threshold && m > magnitudes[static_cast<std::size_t>(k - 1)] &&
              m >= magnitudes[static_cast<std::size_t>(k + 1)]))
            continue;
        const double a = level(k - 1), b = level(k), c = level(k + 1);
        const double d = a - 2 * b + c;
        const double p = d != 0 ? 0.5 * (a - c) / d : 0.0;
        found.push_back({(k + p) * binHz, std::pow(10.0, (b - 0.25 * (a - c) * p) / 20)});
    }
}

PeakFrames peaks(const std::vector<float>& samples, int fftSize, int hop, double rate, double minHz, double maxHz,
                 double thresholdDb) {
    PeakFrames frames;
    if (fftSize < 8 || !(rate > 0)) return frames;
    const double binHz = rate / fftSize;
    const int lowBin = std::max(2, static_cast<int>(std::clamp(minHz / binHz, -1.0, 1e9)));
    const int highBin = std::min(fftSize / 2 - 2, static_cast<int>(std::clamp(maxHz / binHz, -1.0, 1e9)));
    if (lowBin >= highBin) return frames;
    auto handler = [&](const std::vector<float>& magnitudes) {
        pickPeaks(magnitudes, lowBin, highBin, thresholdDb, binHz, frames);
    };
    if (samples.size() < static_cast<std::size_t>(fftSize)) {
        std::vector<float> padded(samples);
        padded.resize(static_cast<std::size_t>(fftSize), 0.0f);
        spectra(padded, fftSize, hop, handler);
    } else {
        spectra(samples, fftSize, hop, handler);
    }
    return frames;
}

std::optional<Profile> chroma(const std::vector<float>& samples, double rate) {
    Profile total{};
    for (const auto& frame : peaks(samples, 4096, 1024, rate, 60, 2100, -30)) {
        if (frame.empty()) continue;
        Profile profile{};
        for (const Peak& peak : frame) {
            const double n = pitchOfHz(peak.hz);
            if (!(n > 20)) continue;
            const double r = std::round(n);
            const double closeness = std::cos(std::numbers::pi * (n - r));
            profile[static_cast<std::size_t>(pitchClassOf(static_cast<long>(r)))] += peak.amp * closeness * closeness;
        }
        const double loudest = *std::ranges::max_element(profile);
        if (!(loudest > 0)) continue;
        for (std::size_t i = 0; i < 12; ++i) total[i] += profile[i] / loudest;
    }
    const double sum = std::accumulate(total.begin(), total.end(), 0.0);
    if (!(sum > 1e-12)) return std::nullopt;
    for (double& value : total) value /= sum;
    return total;
}

}  // namespace tavrel::MusicAnalysis
