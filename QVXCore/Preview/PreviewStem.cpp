#include "QVXCore/Preview/PreviewStem.h"

#include "Platform/Audio/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavrel::PreviewStem {

namespace {

constexpr int64_t kBlockFrames = 65536;

// ceil(i × length / points) without overflowing for long files.
int64_t pointStart(int64_t i, int64_t length, int64_t points) {
    const auto product = static_cast<unsigned __int128>(i) * static_cast<unsigned __int128>(length);
    return static_cast<int64_t>((product + static_cast<unsigned __int128>(points - 1)) / static_cast<unsigned __int128>(points));
}

}  // namespace

std::vector<float> readPeaks(const std::filesystem::path& path, int points) {
    if (points <= 0) return {};
    auto file = platform::AudioFile::open(path);
    if (!file) return {};
    const int64_t length = file->length();
    if (length <= 0) return {};
    auto buffer = file->makeBuffer(kBlockFrames);
    if (!buffer) return {};

    std::vector<float> peaks(static_cast<std::size_t>(points), 0.0f);
    int64_t point = 0;
    int64_t pointEnd = pointStart(1, length, points);
    int64_t frame = 0;  // file frame of the buffer's first frame
    while (frame < length) {
        auto got = file->read(*buffer, std::min(kBlockFrames, length - frame));
        if (!got || *got == 0) break;
        const int64_t blockEnd = frame + *got;
        int64_t at = frame;
        while (at < blockEnd && point < points) {
            // Points whose range is empty (more points than frames) stay 0.
            while (pointEnd <= at && point < points - 1) pointEnd = pointStart(++point + 1, length, points);
            const int64_t until = std::min(pointEnd, blockEnd);
            float peak = peaks[static_cast<std::size_t>(point)];
            for (int c = 0; c < buffer->channels(); ++c) {
                const float* samples = buffer->channel(c);
                for (int64_t i = at - frame; i < until - frame; ++i) peak = std::max(peak, std::fabs(samples[i]));
            }
            peaks[static_cast<std::size_t>(point)] = peak;
            at = until;
        }
        frame = blockEnd;
    }
    return peaks;
}

}  // namespace tavrel::PreviewStem
