#include "QVXCore/Audio/KeyFeatures.h"

#include "QVXCore/Audio/MusicAnalysisChroma.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace tavrel::KeyFeatures {

namespace {

using MusicAnalysis::pitchClassOf;
using MusicAnalysis::pitchOfHz;
using Profile = std::array<double, 12>;

constexpr double whiteningRatio = 1.122462048309373;  // a whole tone

struct Variant {
    const char* key;
    bool white, highPass, gate, tuned;
};
constexpr std::array<Variant, 10> variants{{
    {"v_base", false, false, false, false},
    {"v_white", true, false, false, false},
    {"v_hp", false, true, false, false},
    {"v_gate", false, false, true, false},
    {"v_tuned", false, false, false, true},
    {"v_white_hp", true, true, false, false},
    {"v_white_gate", true, false, true, false},
    {"v_hp_gate", false, true, true, false},
    {"v_white_hp_gate", true, true, true, false},
    {"v_all", true, true, true, true},
}};

double closeness(double pitch) {
    const double c = std::cos(std::numbers::pi * (pitch - std::round(pitch)));
    return c * c;
}

std::size_t classOf(double pitch) { return static_cast<std::size_t>(pitchClassOf(std::lround(pitch))); }

double maxOf(const Profile& p) { return *std::ranges::max_element(p); }

std::size_t firstLoudest(const Profile& p) {
    return static_cast<std::size_t>(std::ranges::max_element(p) - p.begin());  // first of equals
}

void addScaled(Profile& total, const Profile& p, double by) {
    for (std::size_t i = 0; i < 12; ++i) total[i] += p[i] / by;
}

void store(Features& features, const std::string& key, const Profile& p) {
    const double sum = std::accumulate(p.begin(), p.end(), 0.0);
    if (!(sum > 1e-12)) return;
    std::vector<double>& out = features[key];
    for (double v : p) out.push_back(v / sum);
}

}  // namespace

std::vector<std::vector<WPeak>> whitenedPeakFrames(const std::vector<float>& samples, int frameSize, int hop,
                                                   double rate, double lowHz, double highHz, double floorDb) {
    std::vector<std::vector<WPeak>> frames;
    if (frameSize < 8 || !(rate > 0)) return frames;
    const double binHz = rate / frameSize;
    const int half = frameSize / 2;
    const int low = std::max(2, static_cast<int>(std::clamp(lowHz / binHz, -1.0, 1e9)));
    const int high = std::min(half - 2, static_cast<int>(std::clamp(highHz / binHz, -1.0, 1e9)));
    if (low >= high) return frames;
    std::vector<double> sums(static_cast<std::size_t>(half) + 1, 0.0);
    auto handler = [&](const std::vector<float>& m) {
        std::vector<WPeak>& found = frames.emplace_back();
        const float loudest = *std::max_element(m.begin() + low, m.begin() + high + 1);
        if (!(loudest > 1e-4f)) return;
        for (int i = 0; i < half; ++i)
            sums[static_cast<std::size_t>(i) + 1] = sums[static_cast<std::size_t>(i)] + m[static_cast<std::size_t>(i)];
        const float threshold = loudest * static_cast<float>(std::pow(10.0, floorDb / 20));
        auto level = [&](int k) { return 20 * std::log10(static_cast<double>(m[static_cast<std::size_t>(k)]) + 1e-12); };
        for (int k = low; k <= high; ++k) {
            const float here = m[static_cast<std::size_t>(k)];
            if (!(here > threshold && here > m[static_cast<std::size_t>(k - 1)] &&
                  here >= m[static_cast<std::size_t>(k + 1)]))
                continue;
            const double l = level(k - 1), c = level(k), r = level(k + 1);
            const double curvature = l - 2 * c + r;
            const double offset = curvature != 0 ? 0.5 * (l - r) / curvature : 0.0;
            WPeak peak;
            peak.amp = std::pow(10.0, (c - 0.25 * (l - r) * offset) / 20);
            peak.hz = (k + offset) * binHz;
            const int lower = std::max(1, static_cast<int>(k / whiteningRatio));
            const int upper = std::min(half, static_cast<int>(k * whiteningRatio) + 1);
            const double mean = (sums[static_cast<std::size_t>(upper)] - sums[static_cast<std::size_t>(lower)]) /
                                std::max(1, upper - lower);
            peak.white = peak.amp / std::max(1e-9, mean);
            found.push_back(peak);
        }
    };
    if (samples.size() < static_cast<std::size_t>(frameSize)) {
        std::vector<float> padded(samples);
        padded.resize(static_cast<std::size_t>(frameSize), 0.0f);
        MusicAnalysis::spectra(padded, frameSize, hop, handler);
    } else {
        MusicAnalysis::spectra(samples, frameSize, hop, handler);
    }
    return frames;
}

Features compute(const MusicAnalysis::Signal& signal) {
    Features features;
    const auto& samples = signal.samples;
    Profile peak{}, raw{}, occ{}, hpcp{}, treble{}, loudest{}, bass{}, bassNote{};
    int melodicFrames = 0;

    for (const auto& frame : MusicAnalysis::peaks(samples, 4096, 1024, signal.rate, 60, 2100, -30)) {
        if (frame.empty()) continue;
        ++melodicFrames;
        Profile plain{}, high{}, harmonic{};
        for (const auto& p : frame) {
            const double pitch = pitchOfHz(p.hz);
            if (!(pitch > 20)) continue;
            const double contribution = closeness(pitch) * p.amp;
            plain[classOf(pitch)] += contribution;
            if (p.hz >= 200) high[classOf(pitch)] += contribution;
            for (int k = 1; k <= 4; ++k) {
                const double q = pitch - 12 * std::log2(static_cast<double>(k));
                harmonic[classOf(q)] += std::pow(0.6, k - 1) * closeness(q) * p.amp;
            }
        }
        const double most = maxOf(plain);
        if (!(most > 0)) continue;
        addScaled(peak, plain, most);
        addScaled(raw, plain, 1);
        for (std::size_t i = 0; i < 12; ++i)
            if (plain[i] >= 0.5 * most) occ[i] += 1;
        loudest[firstLoudest(plain)] += 1;
        if (const double h = maxOf(harmonic); h > 0) addScaled(hpcp, harmonic, h);
        if (const double t = maxOf(high); t > 0) addScaled(treble, high, t);
    }

    for (const auto& frame : MusicAnalysis::peaks(samples, 16384, 2048, signal.rate, 25, 200, -24)) {
        if (frame.empty()) continue;
        Profile b{};
        for (const auto& p : frame) {
            const double pitch = pitchOfHz(p.hz);
            b[classOf(pitch)] += closeness(pitch) * p.amp;
        }
        const double most = maxOf(b);
        if (!(most > 0)) continue;
        addScaled(bass, b, most);
        bassNote[firstLoudest(b)] += 1;
    }

    const auto white = whitenedPeakFrames(samples, 4096, 1024, signal.rate, 60, 2100, -30);
    double sines = 0, cosines = 0;
    for (const auto& frame : white)
        for (const auto& p : frame) {
            const double pitch = pitchOfHz(p.hz);
            const double off = pitch - std::round(pitch);
            sines += p.amp * std::sin(2 * std::numbers::pi * off);
            cosines += p.amp * std::cos(2 * std::numbers::pi * off);
        }
    const double offset = sines == 0 && cosines == 0 ? 0.0 : std::atan2(sines, cosines) / (2 * std::numbers::pi);

    store(features, "peak", peak);
    store(features, "raw", raw);
    store(features, "occ", occ);
    store(features, "hpcp", hpcp);
    store(features, "treble", treble);
    store(features, "loudest", loudest);
    store(features, "bass", bass);
    store(features, "bassNote", bassNote);
    for (const Variant& variant : variants) {
        Profile total{};
        for (const auto& frame : white) {
            if (frame.empty()) continue;
            Profile f{};
            for (const auto& p : frame) {
                if (variant.highPass && !(p.hz >= 200)) continue;
                double pitch = pitchOfHz(p.hz);
                if (variant.tuned) pitch -= offset;
                if (!(pitch > 20)) continue;
                f[classOf(pitch)] += closeness(pitch) * (variant.white ? p.white : p.amp);
            }
            const double most = maxOf(f);
            if (!(most > 0)) continue;
            for (std::size_t i = 0; i < 12; ++i) {
                const double ratio = f[i] / most;
                total[i] += variant.gate && ratio < 0.2 ? 0.0 : ratio;
            }
        }
        store(features, variant.key, total);
    }

    features["tuningSemis"] = {offset};
    double squares = 0;
    for (float s : samples) squares += static_cast<double>(s) * s;
    const double count = static_cast<double>(samples.size());
    features["meta"] = {signal.rate > 0 ? count / signal.rate : 0.0, count > 0 ? std::sqrt(squares / count) : 0.0,
                        static_cast<double>(melodicFrames)};
    return features;
}

}  // namespace tavrel::KeyFeatures
