#include "QVXCore/Audio/DrumCharacters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::DrumReplace {

namespace {

int64_t lengthOf(std::span<const float> samples) { return static_cast<int64_t>(samples.size()); }

// The first index of the largest value; none for an empty curve.
std::optional<int64_t> firstLargest(std::span<const float> curve) {
    if (curve.empty()) return std::nullopt;
    return static_cast<int64_t>(std::max_element(curve.begin(), curve.end()) - curve.begin());
}

// `length` samples from `start`, zeros outside the signal.
std::vector<float> windowAt(std::span<const float> samples, int64_t start, int64_t length) {
    std::vector<float> window(static_cast<std::size_t>(std::max<int64_t>(0, length)), 0.0f);
    for (int64_t i = 0; i < length; ++i) {
        const int64_t at = start + i;
        if (at >= 0 && at < lengthOf(samples)) window[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(at)];
    }
    return window;
}

}  // namespace

std::optional<DrumCharacter> measureCharacter(std::span<const float> window, Lane lane,
                                              std::optional<std::span<const float>> pitchSource,
                                              double sampleRate) {
    const int64_t count = lengthOf(window);
    if (count <= 64) return std::nullopt;
    const auto prefix = energyPrefix(window);
    const int64_t hop = std::max<int64_t>(1, samplesFor(0.001, sampleRate));
    const int64_t win = std::max<int64_t>(1, samplesFor(0.005, sampleRate));
    const auto curve = rmsCurve(0, std::max<int64_t>(1, count - win), hop, prefix, win);
    const auto peak = firstLargest(curve);
    if (!peak || !(curve[static_cast<std::size_t>(*peak)] > 0)) return std::nullopt;
    const float peakValue = curve[static_cast<std::size_t>(*peak)];
    auto fall = static_cast<int64_t>(curve.size());
    for (auto i = *peak + 1; i < static_cast<int64_t>(curve.size()); ++i)
        if (curve[static_cast<std::size_t>(i)] < 0.1f * peakValue) {
            fall = i;
            break;
        }

    DrumCharacter character;
    character.decay = static_cast<double>(hop * (fall - *peak)) / sampleRate;

    const auto bins = spectrum(window, 0, true, sampleRate);
    const auto [low, high] = lane.band();
    double weighted = 0, power = 0;
    for (std::size_t k = 0; k < bins.frequencies.size(); ++k) {
        const double f = bins.frequencies[k];
        if (f < low || f > high) continue;
        weighted += f * bins.powers[k];
        power += bins.powers[k];
    }
    if (bins.frequencies.empty() || !(power > 0)) return std::nullopt;
    character.centroid = weighted / power;

    const int64_t head = std::min(count, samplesFor(0.01, sampleRate));
    float e1 = 0, e = 0;
    for (int64_t i = 0; i < count; ++i) {
        const float x = window[static_cast<std::size_t>(i)];
        if (i < head) e1 += x * x;
        e += x * x;
    }
    character.click = 10 * std::log10(static_cast<double>(e1) / std::max(1e-20, static_cast<double>(e)) + 1e-9);
    if (pitchSource) character.pitch = kickPitch(*pitchSource, sampleRate);
    return character;
}

std::optional<double> kickPitch(std::span<const float> samples, double sampleRate) {
    if (samples.empty()) return std::nullopt;
    const auto loudest = std::max_element(samples.begin(), samples.end(),
                                          [](float a, float b) { return std::abs(a) < std::abs(b); });
    const int64_t peak = loudest - samples.begin();
    const float peakSample = std::abs(*loudest);
    if (peakSample == 0) return std::nullopt;

    const auto prefix = energyPrefix(samples);
    const int64_t hop = std::max<int64_t>(1, samplesFor(0.001, sampleRate));
    const int64_t win = std::max<int64_t>(1, samplesFor(0.005, sampleRate));
    const int64_t start = samplesFor(0.08, sampleRate);
    const int64_t limit = std::min(lengthOf(samples), samplesFor(0.5, sampleRate));
    const double ref = windowRMS(std::max<int64_t>(0, peak - win / 2), win, prefix);
    int64_t end = start;
    while (end + win < limit && windowRMS(end, win, prefix) >= 0.1 * ref) end += hop;
    if (end - start < samplesFor(0.06, sampleRate)) return std::nullopt;
    if (20 * std::log10(windowRMS(start, end - start, prefix) / peakSample + 1e-12) <= -30) return std::nullopt;

    const auto bins = spectrum(samples.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
                               65536, false, sampleRate);
    std::optional<std::size_t> best;
    for (std::size_t k = 0; k < bins.frequencies.size(); ++k) {
        const double f = bins.frequencies[k];
        if (f < 30 || f > 250) continue;
        if (!best || bins.powers[k] > bins.powers[*best]) best = k;
    }
    if (!best || *best == 0 || *best + 1 >= bins.frequencies.size()) return std::nullopt;
    const std::size_t k = *best;
    const double a = std::log(bins.powers[k - 1] + 1e-30);
    const double b = std::log(bins.powers[k] + 1e-30);
    const double c = std::log(bins.powers[k + 1] + 1e-30);
    const double d = a - 2 * b + c;
    const double delta = d != 0 ? 0.5 * (a - c) / d : 0;
    const double frequency = bins.frequencies[k] + delta * (bins.frequencies[1] - bins.frequencies[0]);
    return 12 * std::log2(frequency / 440) + 69;
}

std::vector<float> medianHit(const std::vector<std::vector<float>>& windows) {
    if (windows.empty()) return {};
    std::vector<std::vector<float>> scaled;
    scaled.reserve(windows.size());
    for (const auto& window : windows) {
        double ms = 0;
        for (float x : window) ms += static_cast<double>(x) * x;
        if (!window.empty()) ms /= static_cast<double>(window.size());
        const auto scale = ms > 0 ? static_cast<float>(1 / std::sqrt(ms)) : 0.0f;
        auto& copy = scaled.emplace_back(window);
        for (float& x : copy) x *= scale;
    }
    const std::size_t length = windows.front().size();
    std::vector<float> result(length);
    std::vector<float> column(scaled.size());
    for (std::size_t i = 0; i < length; ++i) {
        for (std::size_t w = 0; w < scaled.size(); ++w) column[w] = i < scaled[w].size() ? scaled[w][i] : 0.0f;
        std::sort(column.begin(), column.end());
        result[i] = column[column.size() / 2];
    }
    return result;
}

std::optional<LaneCharacter> hitsCharacter(std::span<const Hit> hits, Lane lane, std::span<const float> samples,
                                           double sampleRate) {
    if (hits.empty()) return std::nullopt;
    std::vector<int64_t> frames;
    for (const auto& hit : hits) frames.push_back(hit.frame);
    std::sort(frames.begin(), frames.end());

    const int64_t longest = samplesFor(longestWindowSeconds, sampleRate);
    std::optional<int64_t> smallestWindow;
    for (const auto& hit : hits)
        if (hit.window > 0) smallestWindow = std::min(hit.window, smallestWindow.value_or(hit.window));
    int64_t length;
    if (smallestWindow) {
        length = std::max(samplesFor(0.03, sampleRate), std::min(*smallestWindow, longest));
    } else {
        length = longest;
        if (frames.size() > 1) {
            int64_t gap = std::numeric_limits<int64_t>::max();
            for (std::size_t i = 1; i < frames.size(); ++i) gap = std::min(gap, frames[i] - frames[i - 1]);
            length = std::min(static_cast<int64_t>(0.9 * static_cast<double>(gap)), longest);
        }
    }
    if (length <= samplesFor(0.01, sampleRate)) return std::nullopt;

    const int64_t pre = samplesFor(0.002, sampleRate);
    const auto filtered = laneFilter(samples, lane, sampleRate);
    std::vector<std::vector<float>> windows;
    for (int64_t frame : frames) windows.push_back(windowAt(filtered, frame - pre, length));
    const auto shape = medianHit(windows);

    std::optional<std::vector<float>> pitchSource;
    if (lane == Lane::kick) {
        std::vector<std::vector<float>> long_;
        for (int64_t frame : frames) long_.push_back(windowAt(filtered, frame - pre, samplesFor(0.5, sampleRate)));
        pitchSource = medianHit(long_);
    }
    auto character = measureCharacter(
        shape, lane, pitchSource ? std::optional<std::span<const float>>(*pitchSource) : std::nullopt, sampleRate);
    if (!character) return std::nullopt;
    return LaneCharacter{*character, length};
}

std::optional<DrumCharacter> oneShotCharacter(std::span<const float> oneShot, Lane lane, int64_t window,
                                              double sampleRate) {
    const auto struck = strike(oneShot, lane, sampleRate);
    if (!struck) return std::nullopt;
    const int64_t start = std::max<int64_t>(0, struck->onset - samplesFor(0.002, sampleRate));
    const int64_t end = std::min(lengthOf(oneShot), start + window);
    const auto filtered = laneFilter(oneShot, lane, sampleRate);
    const std::span<const float> part =
        end > start ? std::span<const float>(filtered).subspan(static_cast<std::size_t>(start),
                                                               static_cast<std::size_t>(end - start))
                    : std::span<const float>();
    std::optional<std::vector<float>> pitchSource;
    if (lane == Lane::kick) {
        auto low = biquad(oneShot, true, sampleRate, 30);
        if (150 < 0.475 * sampleRate) low = biquad(low, false, sampleRate, 150);
        pitchSource = std::vector<float>(low.begin() + std::min(start, lengthOf(oneShot)), low.end());
    }
    return measureCharacter(part, lane,
                            pitchSource ? std::optional<std::span<const float>>(*pitchSource) : std::nullopt,
                            sampleRate);
}

std::optional<Ring> analyzeLane(std::span<const float> oneShot, Lane lane, double sampleRate) {
    const auto struck = strike(oneShot, lane, sampleRate);
    if (!struck) return std::nullopt;
    const auto filtered = laneFilter(oneShot, lane, sampleRate);
    const auto prefix = energyPrefix(filtered);
    const int64_t hop = std::max<int64_t>(1, samplesFor(0.001, sampleRate));
    const int64_t win = std::max<int64_t>(1, samplesFor(0.005, sampleRate));
    const int64_t onset = struck->onset;
    const int64_t end = std::min(lengthOf(oneShot), onset + samplesFor(1.5, sampleRate));
    const auto curve = rmsCurve(onset, std::max(onset + 1, end - win), hop, prefix, win);
    const auto peak = firstLargest(curve);
    if (!peak || !(curve[static_cast<std::size_t>(*peak)] > 0)) return std::nullopt;
    Ring result;
    result.ring = fallTime(curve, *peak, hop, -30, sampleRate).seconds;
    result.tail = fallTime(curve, *peak, hop, -40, sampleRate).seconds - fallTime(curve, *peak, hop, -20, sampleRate).seconds;
    return result;
}

FallTime fallTime(std::span<const float> curve, int64_t from, int64_t hop, double dB, double sampleRate) {
    const auto length = static_cast<int64_t>(curve.size());
    FallTime result;
    if (from < 0 || from >= length) return result;
    const double threshold = std::pow(10.0, dB / 20) * curve[static_cast<std::size_t>(from)];
    result.points = length - from;
    for (int64_t i = from + 1; i < length; ++i)
        if (curve[static_cast<std::size_t>(i)] < threshold) {
            result.points = i - from;
            break;
        }
    result.seconds = static_cast<double>(hop * result.points) / sampleRate;
    return result;
}

}  // namespace tavrel::DrumReplace
