#include "QVXCore/Audio/MusicAnalysisTuning.h"

#include "QVXCore/Audio/MusicAnalysisChroma.h"

#include <algorithm>
#include <cmath>

namespace tavrel::MusicAnalysis {

namespace {

constexpr float voicedThreshold = 0.15f;

// The frame's frequency, or none.
std::optional<double> framePitch(const float* x, int window, int maxLag, int minLag, double rate,
                                 std::vector<float>& normalised) {
    float power = 0;
    for (int i = 0; i < window; ++i) power += x[i] * x[i];
    if (!(power / static_cast<float>(window) > 1e-5f)) return std::nullopt;

    normalised[0] = 1;
    float running = 0;
    for (int lag = 1; lag <= maxLag; ++lag) {
        float difference = 0;
        for (int i = 0; i < window; ++i) {
            const float step = x[lag + i] - x[i];
            difference += step * step;
        }
        running += difference;
        normalised[static_cast<std::size_t>(lag)] =
            running > 0 ? difference * static_cast<float>(lag) / running : 1.0f;
    }
    if (minLag >= maxLag) return std::nullopt;
    auto at = [&](int lag) { return normalised[static_cast<std::size_t>(lag)]; };
    int lag = minLag;
    while (lag < maxLag - 1 && at(lag) >= voicedThreshold) ++lag;
    if (at(lag) >= voicedThreshold) return std::nullopt;
    while (lag + 1 <= maxLag - 1 && at(lag + 1) < at(lag)) ++lag;
    if (lag < 2 || lag >= maxLag) return std::nullopt;
    const float before = at(lag - 1), here = at(lag), after = at(lag + 1);
    const float curvature = before - 2 * here + after;
    float offset = 0;
    if (curvature != 0) offset = std::clamp(0.5f * (before - after) / curvature, -0.5f, 0.5f);
    return rate / (static_cast<double>(lag) + offset);
}

}  // namespace

std::vector<std::optional<double>> pitchTrack(const std::vector<float>& samples, int window, int hop, double rate,
                                              double minHz, double maxHz) {
    std::vector<std::optional<double>> track;
    if (window < 4 || hop < 1 || !(rate > 0) || !(minHz > 0) || !(maxHz > 0)) return track;
    const int maxLag = static_cast<int>(std::min<double>(window - 1, std::trunc(rate / minHz)));
    const int minLag = static_cast<int>(std::max(2.0, std::trunc(std::min(rate / maxHz, 1e9))));
    const auto count = static_cast<int64_t>(samples.size());
    if (!(window + maxLag < count)) return track;
    std::vector<float> normalised(static_cast<std::size_t>(maxLag) + 1);
    for (int64_t start = 0;; start += hop) {
        track.push_back(framePitch(samples.data() + start, window, maxLag, minLag, rate, normalised));
        if (!(start + hop + window + maxLag < count)) break;
    }
    return track;
}

std::optional<Tuning> tuning(const std::vector<float>& samples, double rate) {
    std::vector<double> deviations;
    Tuning result;
    for (const auto& hz : pitchTrack(samples, 1024, 256, rate, 70, 1000)) {
        if (!hz) continue;
        const double n = pitchOfHz(*hz);
        const double r = std::round(n);
        deviations.push_back(std::fabs(n - r) * 100);
        result.notes[static_cast<std::size_t>(pitchClassOf(static_cast<long>(r)))] += 1;
    }
    if (deviations.size() < 20) return std::nullopt;
    result.frames = static_cast<int>(deviations.size());
    const auto within = std::ranges::count_if(deviations, [](double cents) { return cents <= 10; });
    result.withinTen = static_cast<double>(within) / static_cast<double>(deviations.size());
    std::ranges::sort(deviations);
    result.medianCents = deviations[deviations.size() / 2];
    double total = 0;
    for (double count : result.notes) total += count;
    for (double& count : result.notes) count /= std::max(1.0, total);
    return result;
}

}  // namespace tavrel::MusicAnalysis
