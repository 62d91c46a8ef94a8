#include "QVXCore/Audio/DrumRender.h"

#include "QVXCore/Audio/OneShotSwap.h"
#include "QVXCore/Audio/RenderedFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::DrumReplace {

namespace {

constexpr double threeDB = 1.4125376;
constexpr float ceiling = 0.98f;

int64_t lengthOf(std::span<const float> samples) { return static_cast<int64_t>(samples.size()); }

float largestMagnitude(std::span<const float> samples) {
    float largest = 0;
    for (float x : samples) largest = std::max(largest, std::abs(x));
    return largest;
}

// The envelope value a hit's window reaches: at its window, or the whole
// envelope for a hit without one.
float envelopeAt(std::span<const float> envelope, int64_t window) {
    if (envelope.empty()) return 0;
    const int64_t w = window > 0 ? window : lengthOf(envelope);
    const int64_t index = w < 2 ? 0 : std::min(lengthOf(envelope), w) - 1;
    return envelope[static_cast<std::size_t>(index)];
}

// The phase band's filter: high-pass at its low edge, low-pass at its high
// edge while that is below 0.475 × the rate.
std::vector<float> phaseFilter(std::span<const float> samples, std::pair<double, double> band, double sampleRate) {
    auto out = biquad(samples, true, sampleRate, band.first);
    if (band.second < 0.475 * sampleRate) out = biquad(out, false, sampleRate, band.second);
    return out;
}

}  // namespace

namespace {

// Places the shot with the onset and gains of a given strike.
std::vector<float> placeStruck(std::span<const float> shot, const Strike& struck, Lane lane, std::span<const Hit> hits,
                               int64_t length, bool wrap) {
    std::vector<float> out(static_cast<std::size_t>(std::max<int64_t>(0, length)), 0.0f);
    if (length <= 0) return out;
    const float correction = gainCorrection(struck.envelope, lane, struck.level);
    for (const auto& hit : hits) {
        const float e = envelopeAt(struck.envelope, hit.window);
        const float gain = e > 0 ? hit.level / e * correction : 0.0f;
        for (int64_t j = 0; j < lengthOf(shot); ++j) {
            int64_t at = hit.frame + j - struck.onset;
            if (at < 0 || at >= length) {
                if (!wrap) {
                    if (at < 0) continue;
                    break;
                }
                // A true modulo: a start more than a whole loop early still lands inside.
                at = ((at % length) + length) % length;
            }
            out[static_cast<std::size_t>(at)] += shot[static_cast<std::size_t>(j)] * gain;
        }
    }
    return out;
}

}  // namespace

std::vector<float> render(std::span<const float> source, std::span<const RenderRow> rows, bool layer, bool wrap,
                          const LaneGains& gains, bool align, double sampleRate) {
    std::vector<float> out = layer ? std::vector<float>(source.begin(), source.end())
                                   : std::vector<float>(source.size(), 0.0f);
    for (const auto& row : rows) {
        const auto found = gains.find(row.lane);
        const float gain = found != gains.end() ? found->second : 1.0f;
        auto shot = OneShotSwap::resample(row.oneShot, row.oneShotSampleRate, sampleRate);
        // A row whose one-shot does not strike in its lane adds nothing.
        const auto struck = strike(shot, row.lane, sampleRate);
        if (!struck) continue;
        std::vector<Hit> hits = row.hits;
        const float correction = gainCorrection(struck->envelope, row.lane, struck->level);
        const float peak = largestMagnitude(shot);
        if (correction > 0 && peak > 0)
            hits = capToSource(hits, source, samplesFor(OneShotSwap::punchSeconds, sampleRate), struck->envelope, peak,
                               correction);
        for (auto& hit : hits) hit.level *= gain;
        if (layer && align) {
            std::vector<float> levels;
            for (const auto& hit : hits) levels.push_back(hit.level);
            const auto angle = phaseAngle(shot, row.lane, hits, levels, source, sampleRate);
            if (angle && *angle != 0) shot = rotatePhase(shot, *angle);
        }
        // Placed by the strike the angle and the cap were measured with: the
        // turned shot's own strike lies elsewhere, and would undo the turn.
        const auto placed = placeStruck(shot, *struck, row.lane, hits, lengthOf(source), wrap);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += placed[i];
    }
    return out;
}

std::vector<float> placeOneShot(std::span<const float> oneShot, Lane lane, std::span<const Hit> hits,
                                int64_t length, bool wrap, double oneShotSampleRate, double sampleRate) {
    const auto shot = OneShotSwap::resample(oneShot, oneShotSampleRate, sampleRate);
    const auto struck = strike(shot, lane, sampleRate);
    if (!struck) return std::vector<float>(static_cast<std::size_t>(std::max<int64_t>(0, length)), 0.0f);
    return placeStruck(shot, *struck, lane, hits, length, wrap);
}

float gainCorrection(std::span<const float> strikeEnvelope, Lane lane, float broadbandLevel) {
    if (strikeEnvelope.empty() || !(broadbandLevel > 0) || !(strikeEnvelope.back() > 0)) return 0;
    const double r = static_cast<double>(broadbandLevel) / strikeEnvelope.back();
    const double t = std::pow(10.0, lane.broadbandDB() / 20.0);
    const double clamped = std::clamp(r, t / threeDB, t * threeDB);
    return static_cast<float>(clamped / r);
}

std::vector<Hit> capToSource(std::span<const Hit> hits, std::span<const float> source, int64_t span,
                             std::span<const float> strikeEnvelope, float oneShotPeak, float correction) {
    std::vector<Hit> capped(hits.begin(), hits.end());
    const int64_t length = lengthOf(source);
    for (auto& hit : capped) {
        const int64_t m = std::clamp<int64_t>(hit.frame, 0, length);
        const int64_t o = std::min(length, m + span);
        const float b = m < o ? largestMagnitude(source.subspan(static_cast<std::size_t>(m), static_cast<std::size_t>(o - m)))
                              : 0.0f;
        const float e = envelopeAt(strikeEnvelope, hit.window);
        const float g = e > 0 ? hit.level / e * correction : 0.0f;
        const float f = oneShotPeak * g;
        if (g > 0 && f > b) hit.level = hit.level * b / f;
    }
    return capped;
}

std::vector<Hit> capHits(std::span<const Hit> hits, Lane lane, std::span<const float> oneShot,
                         std::span<const float> source, double oneShotSampleRate, double sampleRate) {
    const std::vector<Hit> unchanged(hits.begin(), hits.end());
    const auto shot = OneShotSwap::resample(oneShot, oneShotSampleRate, sampleRate);
    const auto struck = strike(shot, lane, sampleRate);
    if (!struck) return unchanged;
    const float correction = gainCorrection(struck->envelope, lane, struck->level);
    const float peak = largestMagnitude(shot);
    if (!(correction > 0) || !(peak > 0)) return unchanged;
    return capToSource(hits, source, samplesFor(OneShotSwap::punchSeconds, sampleRate), struck->envelope, peak, correction);
}

std::optional<float> phaseAngle(std::span<const float> oneShot, Lane lane, std::span<const Hit> hits,
                                std::span<const float> levels, std::span<const float> source, double sampleRate) {
    const auto band = lane.phaseBand();
    if (!band || hits.empty()) return std::nullopt;
    const auto struck = strike(oneShot, lane, sampleRate);
    if (!struck) return std::nullopt;
    const auto o = phaseFilter(source, *band, sampleRate);
    const auto s = phaseFilter(oneShot, *band, sampleRate);
    const auto h = hilbert(s);
    const int64_t pre = samplesFor(0.002, sampleRate);
    const int64_t span = samplesFor(0.1, sampleRate);
    double x = 0, y = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const int64_t f = hits[i].frame;
        const double v = i < levels.size() ? levels[i] : 0.0;
        for (int64_t j = std::max<int64_t>(0, f - pre); j < std::min(lengthOf(source), f + span); ++j) {
            const int64_t k = j + struck->onset - f;
            if (k < 0 || k >= lengthOf(s)) continue;
            const double weighted = o[static_cast<std::size_t>(j)] * v;
            x += weighted * s[static_cast<std::size_t>(k)];
            y += weighted * h[static_cast<std::size_t>(k)];
        }
    }
    if (x == 0 && y == 0) return std::nullopt;
    return static_cast<float>(std::atan2(y, x));
}

std::vector<float> rotatePhase(std::span<const float> samples, float angle) {
    std::vector<float> out(samples.begin(), samples.end());
    if (angle == 0) return out;
    const auto shifted = hilbert(samples);
    const float c = std::cos(angle), s = std::sin(angle);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = samples[i] * c + shifted[i] * s;
    return out;
}

std::vector<float> layerPhaseCheck(std::span<const float> a, std::span<const float> b, Lane lane,
                                   std::span<const Hit> hits, double sampleRate) {
    const auto band = lane.phaseBand();
    if (!band) return {};
    const auto fa = phaseFilter(a, *band, sampleRate);
    const auto fb = phaseFilter(b, *band, sampleRate);
    const int64_t pre = samplesFor(0.002, sampleRate);
    const int64_t span = samplesFor(0.1, sampleRate);
    std::vector<float> values;
    for (const auto& hit : hits) {
        const int64_t begin = std::max<int64_t>(0, hit.frame - pre);
        const int64_t end = std::min({lengthOf(a), lengthOf(b), hit.frame + span});
        if (begin >= end) continue;
        double sa = 0, sb = 0, sum = 0;
        for (int64_t i = begin; i < end; ++i) {
            const double x = fa[static_cast<std::size_t>(i)], y = fb[static_cast<std::size_t>(i)];
            sa += x * x;
            sb += y * y;
            sum += (x + y) * (x + y);
        }
        if (!(sa + sb > 0)) continue;
        values.push_back(static_cast<float>(10 * std::log10(std::max(1e-30, sum) / (sa + sb))));
    }
    return values;
}

std::vector<float> normalized(std::span<const float> samples) {
    std::vector<float> out(samples.begin(), samples.end());
    const float peak = largestMagnitude(samples);
    if (peak > ceiling) {
        const float scale = ceiling / peak;
        for (float& x : out) x *= scale;
    }
    return out;
}

bool writeAudio(std::span<const float> samples, const std::filesystem::path& file, double sampleRate) {
    if (samples.size() > std::numeric_limits<uint32_t>::max()) return false;
    const auto type = platform::fileTypeForPath(file);
    if (!type) return false;
    platform::AudioFormat format;
    format.fileType = *type;
    format.sampleRate = sampleRate;
    format.channels = 2;
    format.bitDepth = 32;
    format.isFloat = true;
    return RenderedFile::write(file, format, samples).has_value();
}

}  // namespace tavrel::DrumReplace
