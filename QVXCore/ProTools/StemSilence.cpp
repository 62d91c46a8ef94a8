#include "QVXCore/ProTools/StemSilence.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/ProTools/StemAudioFiles.h"
#include "QVXCore/ProTools/StemChannels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::StemSilence {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioResult;

namespace {

// Seconds × rate as whole frames, truncated; none when it is no number or
// does not fit.
std::optional<int64_t> framesOf(double seconds, double rate) {
    const double frames = std::trunc(seconds * rate);
    if (!std::isfinite(frames) || frames < -9.2e18 || frames > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(frames);
}

}  // namespace

std::optional<std::vector<Region>> soundingRegions(const fs::path& file, double thresholdDb, double gapSeconds,
                                                   double padSeconds) {
    auto audio = AudioFile::open(file);
    if (!audio) return std::nullopt;
    auto buffer = audio->makeBuffer(StemAudioFiles::scanBlockFrames);
    if (!buffer) return std::nullopt;
    const auto threshold = static_cast<float>(std::pow(10.0, thresholdDb / 20.0));
    const auto gap = framesOf(gapSeconds, audio->sampleRate());
    const auto pad = framesOf(padSeconds, audio->sampleRate());
    if (!gap || !pad || *pad < 0) return std::nullopt;

    const int64_t length = audio->length();
    std::vector<Region> regions;
    std::optional<int64_t> open;  // the first loud frame of the open region
    int64_t lastLoud = -1;
    auto close = [&] {
        regions.push_back({std::max<int64_t>(0, *open - *pad), std::min(lastLoud + 1 + *pad, length)});
    };
    int64_t before = 0;
    while (audio->position() < length) {
        auto got = audio->read(*buffer);
        if (!got || *got == 0) return std::nullopt;
        for (int64_t i = 0; i < *got; ++i) {
            bool loud = false;
            for (int c = 0; c < buffer->channels() && !loud; ++c) loud = std::fabs(buffer->channel(c)[i]) > threshold;
            if (!loud) continue;
            const int64_t frame = before + i;
            if (!open) {
                open = frame;
            } else if (frame - lastLoud > *gap) {
                close();
                open = frame;
            }
            lastLoud = frame;
        }
        before += *got;
    }
    if (open) close();
    return regions;
}

std::vector<Region> preparationCuts(const fs::path& file, int sessionRate) {
    const auto rate = StemChannels::sampleRate(file);
    if (!rate || *rate != sessionRate) return {};
    auto regions = soundingRegions(file, preparationThresholdDb, preparationGapSeconds, preparationPadSeconds);
    if (!regions) return {};
    const bool cutsSomething = regions->size() > 1 || (regions->size() == 1 && regions->front().start > 0);
    if (!cutsSomething) return {};
    return *regions;
}

AudioResult<void> copyFrames(const fs::path& source, int64_t start, int64_t end, const fs::path& destination) {
    // A range running backwards would be read from elsewhere in the file.
    if (start < 0 || end < start)
        return std::unexpected(StemAudioFiles::unsuitable(fmt::format(
            "Frames {} to {} of \u201c{}\u201d are no range to copy.", start, end, source.filename().string())));
    auto audio = AudioFile::open(source);
    if (!audio) return std::unexpected(audio.error());
    auto staged = StemAudioFiles::StagedFile::create(
        destination, StemAudioFiles::derivedFormat(audio->format(), destination, audio->channels()), "cut");
    if (!staged) return std::unexpected(staged.error());
    auto buffer = audio->makeBuffer(StemAudioFiles::blockFrames);
    if (!buffer) return std::unexpected(StemAudioFiles::noBuffer(destination));

    if (auto moved = audio->seek(start); !moved) return moved;
    for (int64_t remaining = end - start; remaining > 0;) {
        auto got = audio->read(*buffer, std::min(remaining, StemAudioFiles::blockFrames));
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (auto written = staged->writer().write(*buffer); !written) return written;
        remaining -= *got;
    }
    return staged->commit();
}

}  // namespace tavrel::StemSilence
