#include "QVXCore/Audio/OneShotSwap.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Audio/RenderedFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::OneShotSwap {

namespace fs = std::filesystem;

namespace {

constexpr float thirtyDB = 0.031622775f;
constexpr int64_t chunkFrames = 1 << 16;

int64_t samplesFor(double seconds, double rate) { return static_cast<int64_t>(seconds * rate); }

float largestMagnitude(std::span<const float> samples, int64_t begin, int64_t end) {
    float largest = 0;
    for (int64_t i = std::max<int64_t>(0, begin); i < std::min<int64_t>(end, static_cast<int64_t>(samples.size())); ++i)
        largest = std::max(largest, std::abs(samples[static_cast<std::size_t>(i)]));
    return largest;
}

}  // namespace

std::optional<Mono> readMono(const fs::path& file) {
    auto audio = platform::AudioFile::open(file);
    if (!audio) return std::nullopt;
    const int64_t length = audio->length();
    // A 32-bit frame count is the most one buffer holds.
    if (length <= 0 || length > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return std::nullopt;
    const int channels = audio->channels();
    auto chunk = audio->makeBuffer(std::min(length, chunkFrames));
    if (!chunk || channels <= 0) return std::nullopt;
    Mono mono;
    mono.sampleRate = audio->sampleRate();
    std::vector<float>& samples = mono.samples;
    samples.reserve(static_cast<std::size_t>(length));
    const float share = static_cast<float>(channels);
    while (true) {
        auto got = audio->read(*chunk);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        const std::size_t at = samples.size();
        samples.resize(at + static_cast<std::size_t>(*got), 0.0f);
        for (int c = 0; c < channels; ++c) {
            const float* channel = chunk->channel(c);
            for (int64_t i = 0; i < *got; ++i) samples[at + static_cast<std::size_t>(i)] += channel[i] / share;
        }
    }
    if (samples.empty()) return std::nullopt;
    return mono;
}

std::vector<float> resample(std::span<const float> samples, double from, double to) {
    if (!(from > 0) || !(to > 0) || std::abs(from - to) <= 0.5) return {samples.begin(), samples.end()};
    const auto n = static_cast<int64_t>(samples.size());
    const auto length = static_cast<int64_t>(static_cast<double>(n) * to / from);
    std::vector<float> out(static_cast<std::size_t>(std::max<int64_t>(0, length)));
    for (int64_t i = 0; i < length; ++i) {
        const double p = static_cast<double>(i) * from / to;
        const auto k = static_cast<int64_t>(p);
        if (k + 1 < n) {
            const auto t = static_cast<float>(p - static_cast<double>(k));
            out[static_cast<std::size_t>(i)] =
                (1.0f - t) * samples[static_cast<std::size_t>(k)] + t * samples[static_cast<std::size_t>(k + 1)];
        } else {
            out[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(std::min(n - 1, k))];
        }
    }
    return out;
}

float level(std::span<const float> samples, int64_t start, int64_t length) {
    start = std::max<int64_t>(0, start);
    const int64_t end = std::min(static_cast<int64_t>(samples.size()), start + length);
    if (start >= end) return 0;
    double sum = 0;
    for (int64_t i = start; i < end; ++i) {
        const double x = samples[static_cast<std::size_t>(i)];
        sum += x * x;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(end - start)));
}

std::vector<Hit> hits(std::span<const float> x, double rate) {
    const auto n = static_cast<int64_t>(x.size());
    const int64_t block = std::max<int64_t>(1, samplesFor(0.005, rate));
    const int64_t blocks = n / block;
    if (blocks < 3) return {};
    std::vector<float> env(static_cast<std::size_t>(blocks));
    for (int64_t i = 0; i < blocks; ++i)
        env[static_cast<std::size_t>(i)] = largestMagnitude(x, i * block, (i + 1) * block);
    const float top = *std::max_element(env.begin(), env.end());
    if (!(top > 0)) return {};
    const float gate = top * thirtyDB;

    std::vector<Hit> found;
    int64_t last = -12;
    for (int64_t j = 1; j < blocks; ++j) {
        if (j - last <= 11) continue;
        float prev = 0;
        for (int64_t i = std::max<int64_t>(0, j - 5); i <= j - 2; ++i) prev = std::max(prev, env[static_cast<std::size_t>(i)]);
        const float here = env[static_cast<std::size_t>(j)];
        const bool rises = prev <= 1e-6f ? here >= 2e-6f : here >= 2 * prev;
        if (here < gate || !rises) continue;
        const int64_t s0 = std::max<int64_t>(0, (j - 1) * block);
        const int64_t e0 = std::min(n, s0 + samplesFor(0.03, rate) + block);
        const float pk = largestMagnitude(x, s0, e0);
        const float threshold = std::max(0.2f * pk, 1.25f * prev);
        int64_t onset = std::max(s0, e0);
        for (int64_t i = s0; i < e0; ++i)
            if (std::abs(x[static_cast<std::size_t>(i)]) >= threshold) {
                onset = i;
                break;
            }
        found.push_back({onset, pk, level(x, onset, samplesFor(punchSeconds, rate))});
        last = j;
    }
    return found;
}

std::optional<Features> features(std::span<const float> x, double rate) {
    const auto n = static_cast<int64_t>(x.size());
    if (n == 0) return std::nullopt;
    const auto loudest =
        std::max_element(x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    const int64_t e = loudest - x.begin();
    const float g = std::abs(*loudest);
    if (g == 0) return std::nullopt;
    int64_t onset = 0;
    while (std::abs(x[static_cast<std::size_t>(onset)]) < 0.2f * g) ++onset;

    const int64_t block = std::max<int64_t>(1, samplesFor(0.005, rate));
    int64_t decayEnd = e;
    for (int64_t start = e; start < n; start += block)
        if (largestMagnitude(x, start, start + block) >= g * thirtyDB) decayEnd = start + block;

    const int64_t end = std::min(n, onset + samplesFor(0.1, rate));
    const int64_t m = end - onset;
    double brightness = 0;
    if (m >= 2) {
        int64_t crossings = 0;
        for (int64_t i = onset + 1; i < end; ++i)
            if ((x[static_cast<std::size_t>(i - 1)] < 0) != (x[static_cast<std::size_t>(i)] < 0)) ++crossings;
        brightness = static_cast<double>(crossings) / static_cast<double>(m - 1) * rate * 0.5;
    }

    Features f;
    f.sampleRate = rate;
    f.seconds = static_cast<double>(n) / rate;
    f.decaySeconds = static_cast<double>(std::max<int64_t>(0, decayEnd - e)) / rate;
    f.brightnessHz = brightness;
    f.onsetFrame = onset;
    f.peak = g;
    f.punch = level(x, onset, samplesFor(punchSeconds, rate));
    return f;
}

std::vector<float> render(std::span<const float> oneShot, std::span<const Hit> hits, int64_t length,
                          double oneShotRate, double trackRate) {
    std::vector<float> out(static_cast<std::size_t>(std::max<int64_t>(0, length)), 0.0f);
    const auto shot = resample(oneShot, oneShotRate, trackRate);
    const auto f = features(shot, trackRate);
    if (!f || !(f->punch > 0)) return out;
    const int64_t pre = std::min(f->onsetFrame, samplesFor(0.002, trackRate));
    const std::span<const float> source = std::span<const float>(shot).subspan(static_cast<std::size_t>(f->onsetFrame - pre));
    const auto size = static_cast<int64_t>(source.size());
    for (const auto& hit : hits) {
        const int64_t start = hit.frame - pre;
        const float gain = hit.punch / f->punch;
        for (int64_t k = std::max<int64_t>(0, -start); k < size && start + k < length; ++k)
            out[static_cast<std::size_t>(start + k)] += gain * source[static_cast<std::size_t>(k)];
    }
    return out;
}

SwapResult swap(const fs::path& track, const fs::path& oneShot, const fs::path& output) {
    const auto audio = readMono(track);
    if (!audio) return {0, std::string(trackUnreadable)};
    const auto sound = readMono(oneShot);
    if (!sound) return {0, std::string(soundUnreadable)};
    const auto found = hits(audio->samples, audio->sampleRate);
    if (found.empty()) return {0, std::string(noHits)};
    const int count = static_cast<int>(found.size());
    const auto swapped = render(sound->samples, found, static_cast<int64_t>(audio->samples.size()),
                                sound->sampleRate, audio->sampleRate);
    auto again = platform::AudioFile::open(track);
    if (!again) return {count, std::string(trackUnreadable)};
    // The old file, even when it is the track itself, stays until the new one is whole.
    if (auto written = RenderedFile::write(output, again->format(), swapped); !written) {
        if (written.error().noMemory) return {count, std::string(noMemory)};
        return {count, std::string(notWritten) + written.error().message};
    }
    return {count, std::nullopt};
}

}  // namespace tavrel::OneShotSwap
