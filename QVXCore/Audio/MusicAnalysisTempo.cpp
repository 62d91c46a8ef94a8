#include "QVXCore/Audio/MusicAnalysisTempo.h"

#include "Platform/Audio/AudioFile.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

namespace tavrel::MusicAnalysis {

namespace {

constexpr int64_t readBlockFrames = 32768;
constexpr int envelopeWindow = 1024;
constexpr int tempoHop = 128;

}  // namespace

void spectra(const std::vector<float>& samples, int window, int hop,
             const std::function<void(const std::vector<float>&)>& handler) {
    if (window < 2 || window % 2 != 0 || hop < 1) return;
    const auto size = static_cast<std::size_t>(window);
    if (samples.size() < size) return;
    std::unique_ptr<kiss_fftr_state, decltype(&std::free)> fft(kiss_fftr_alloc(window, 0, nullptr, nullptr), &std::free);
    if (!fft) return;

    std::vector<float> hann(size);
    const double scale = std::sqrt(2.0 / 3.0);
    for (std::size_t n = 0; n < size; ++n)
        hann[n] = static_cast<float>(scale * (1.0 - std::cos(2.0 * M_PI * static_cast<double>(n) / window)));
    std::vector<float> frame(size);
    std::vector<kiss_fft_cpx> bins(size / 2 + 1);
    std::vector<float> magnitudes(size / 2);

    for (std::size_t offset = 0; offset + size <= samples.size(); offset += static_cast<std::size_t>(hop)) {
        for (std::size_t n = 0; n < size; ++n) frame[n] = samples[offset + n] * hann[n];
        kiss_fftr(fft.get(), frame.data(), bins.data());
        magnitudes[0] = 2.0f * std::hypot(bins[0].r, bins[size / 2].r);
        for (std::size_t k = 1; k < size / 2; ++k) magnitudes[k] = 2.0f * std::hypot(bins[k].r, bins[k].i);
        handler(magnitudes);
    }
}

Signal downsample(std::vector<float> samples, double rate) {
    const double factor = std::round(rate / analysisRate);
    if (!(factor >= 2)) return Signal{std::move(samples), rate};
    const auto step = static_cast<std::size_t>(factor);
    const std::size_t count = samples.size() / step;
    std::vector<float> reduced(count);
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0;
        for (std::size_t j = 0; j < step; ++j) sum += samples[i * step + j];
        reduced[i] = sum / static_cast<float>(step);
    }
    return Signal{std::move(reduced), rate / factor};
}

std::optional<Signal> loadSignal(const std::filesystem::path& file, double maxSeconds) {
    auto audio = platform::AudioFile::open(file);
    if (!audio) return std::nullopt;
    const double wanted = std::floor(audio->sampleRate() * maxSeconds);
    if (!(wanted >= 1)) return std::nullopt;
    const double limit = std::min(wanted, static_cast<double>(std::numeric_limits<uint32_t>::max()));
    const int64_t count = std::min(static_cast<int64_t>(limit), audio->length());
    if (count < 1) return std::nullopt;

    auto buffer = audio->makeBuffer(std::min(count, readBlockFrames));
    if (!buffer) return std::nullopt;
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(count));
    const float share = 1.0f / static_cast<float>(audio->channels());
    while (static_cast<int64_t>(mono.size()) < count) {
        auto got = audio->read(*buffer, count - static_cast<int64_t>(mono.size()));
        if (!got) return std::nullopt;
        if (*got == 0) break;
        for (int64_t i = 0; i < *got; ++i) {
            float sum = 0;
            for (int c = 0; c < buffer->channels(); ++c) sum += buffer->channel(c)[i];
            mono.push_back(sum * share);
        }
    }
    if (mono.empty()) return std::nullopt;
    return downsample(std::move(mono), audio->sampleRate());
}

Envelope onsetEnvelope(const std::vector<float>& samples, double rate, int hop) {
    Envelope envelope;
    envelope.frameRate = hop > 0 ? rate / hop : 0;
    std::vector<float> previous(envelopeWindow / 2, 0.0f);
    spectra(samples, envelopeWindow, hop, [&](const std::vector<float>& magnitudes) {
        float flux = 0;
        for (std::size_t k = 1; k < magnitudes.size(); ++k) {
            const float compressed = std::log(1.0f + 10.0f * magnitudes[k]);
            flux += std::max(0.0f, compressed - previous[k]);
            previous[k] = compressed;
        }
        envelope.values.push_back(flux);
    });
    return envelope;
}

std::optional<Tempo> tempo(const Signal& signal) {
    Envelope envelope = onsetEnvelope(signal.samples, signal.rate, tempoHop);
    std::vector<float>& values = envelope.values;
    const double frameRate = envelope.frameRate;
    const auto n = static_cast<int64_t>(values.size());
    if (!(frameRate > 0) || static_cast<double>(n) <= std::trunc(6 * frameRate)) return std::nullopt;

    float mean = 0;
    for (float value : values) mean += value;
    mean /= static_cast<float>(n);
    double energy = 0;
    for (float& value : values) {
        value -= mean;
        energy += static_cast<double>(value) * value;
    }
    if (!(energy > 1e-9)) return std::nullopt;

    const double framesPerMinute = frameRate * 60;
    const auto minLag = static_cast<int64_t>(framesPerMinute / 200);
    const auto maxLag = static_cast<int64_t>(framesPerMinute / 60);
    std::vector<double> correlation(static_cast<std::size_t>(maxLag + 3), 0.0);
    for (int64_t lag = std::max<int64_t>(1, minLag - 1); lag <= maxLag + 2 && lag < n; ++lag) {
        float dot = 0;
        for (int64_t i = 0; i + lag < n; ++i) dot += values[i] * values[i + lag];
        correlation[static_cast<std::size_t>(lag)] = static_cast<double>(dot) / energy;
    }
    auto entry = [&](int64_t lag) {
        return lag >= 0 && lag < static_cast<int64_t>(correlation.size()) ? correlation[static_cast<std::size_t>(lag)]
                                                                           : 0.0;
    };

    int64_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int64_t lag = minLag; lag <= maxLag + 1; ++lag) {
        const double octaves = std::log2(framesPerMinute / static_cast<double>(lag) / 120) / 0.9;
        const double prior = std::exp(-0.5 * octaves * octaves);
        const double score = prior * (entry(lag) + 0.5 * entry(2 * lag));
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    if (best < 1) return std::nullopt;

    const double curvature = entry(best - 1) - 2 * entry(best) + entry(best + 1);
    double offset = 0;
    if (curvature != 0) offset = std::clamp(0.5 * (entry(best - 1) - entry(best + 1)) / curvature, -0.5, 0.5);
    const double strength = entry(best);
    if (strength < 0.12) return std::nullopt;
    return Tempo{framesPerMinute / (static_cast<double>(best) + offset), strength};
}

std::optional<double> combineTempos(const std::vector<std::pair<double, double>>& estimates) {
    std::optional<std::pair<double, double>> best;  // weight, tempo
    for (const auto& [centre, ignored] : estimates) {
        double weight = 0;
        double weighted = 0;
        for (const auto& [bpm, w] : estimates) {
            if (!(std::fabs(bpm - centre) <= 1.5)) continue;
            weight += w;
            weighted += bpm * w;
        }
        if (!(weight > 0)) continue;
        if (!best || weight > best->first) best = std::pair{weight, weighted / weight};
    }
    if (!best) return std::nullopt;
    return best->second;
}

}  // namespace tavrel::MusicAnalysis
