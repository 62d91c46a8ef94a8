#include "QVXCore/Audio/AudioStart.h"

#include "Platform/Audio/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrel::AudioStart {

std::optional<double> find(const std::filesystem::path& path, double thresholdDb, double preRollSeconds,
                           double scanLimitSeconds) {
    auto file = platform::AudioFile::open(path);
    if (!file) return std::nullopt;
    const double rate = file->sampleRate();
    if (!(rate > 0) || file->channels() <= 0) return std::nullopt;
    const auto capacity = static_cast<int64_t>(std::min(rate, static_cast<double>(std::numeric_limits<uint32_t>::max())));
    auto buffer = file->makeBuffer(capacity);
    if (!buffer) return std::nullopt;

    const auto threshold = static_cast<float>(std::pow(10.0, thresholdDb / 20));
    int64_t block = static_cast<int64_t>(rate / 100);
    if (block < 2) block = 1;
    const double frameLimit = scanLimitSeconds * rate;
    if (!(frameLimit > 0)) return 0.0;

    int64_t examined = 0;
    while (file->position() < file->length()) {
        auto got = file->read(*buffer);
        if (!got || *got == 0) break;
        for (int64_t start = 0; start < *got; start += block) {
            const int64_t end = std::min(start + block, *got);
            for (int c = 0; c < buffer->channels(); ++c) {
                const float* samples = buffer->channel(c);
                float loudest = 0;
                for (int64_t i = start; i < end; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
                if (loudest >= threshold)
                    return std::max(0.0, static_cast<double>(examined + start) / rate - preRollSeconds);
            }
        }
        examined += *got;
        if (!(frameLimit > static_cast<double>(examined))) break;
    }
    return 0.0;
}

}  // namespace tavrel::AudioStart
