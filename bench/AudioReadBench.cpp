// Streaming a WAV file through AudioFile against plain interleaved
// sf_readf_float reads of the same file. The file, ten minutes of 24-bit
// stereo at 48 kHz, is made in a temporary folder and removed afterwards.

#include "BenchTiming.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrel::platform;

namespace {

constexpr int kChannels = 2;
constexpr double kRate = 48000;
constexpr int64_t kFrames = static_cast<int64_t>(10 * 60 * kRate);
// What the stem operations ask for at a time.
constexpr int64_t kBlock = 32768;

// Every sample, added up channel by channel in frame order: equal sums
// from the two reads mean equal samples for this signal.
struct Sums {
    double channel[kChannels] = {};
    bool operator==(const Sums&) const = default;
};

bool makeFile(const fs::path& path) {
    AudioFormat format;
    format.fileType = AudioFileType::wav;
    format.channels = kChannels;
    format.sampleRate = kRate;
    format.bitDepth = 24;
    auto writer = AudioFileWriter::create(path, format);
    if (!writer) return false;
    auto buffer = AudioBuffer::make(kChannels, 65536);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (int64_t done = 0; done < kFrames;) {
        const int64_t n = std::min<int64_t>(buffer->capacity(), kFrames - done);
        for (int64_t i = 0; i < n; ++i) {
            const float tone = 0.5f * std::sin(static_cast<float>((done + i) % 48000) * 0.0575f);
            buffer->channel(0)[i] = tone + noise(random);
            buffer->channel(1)[i] = -tone + noise(random);
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return false;
        done += n;
    }
    return static_cast<bool>(writer->close());
}

// Each read hands every block to `use`, which the timed runs keep cheap (a
// sample a block) so the reading itself is what is measured.
template <class Use>
void readThroughAudioFile(const fs::path& path, Use use) {
    auto file = AudioFile::open(path);
    if (!file) std::abort();
    auto buffer = file->makeBuffer(kBlock);
    while (true) {
        auto got = file->read(*buffer);
        if (!got) std::abort();
        if (*got == 0) break;
        for (int c = 0; c < kChannels; ++c) use(c, buffer->channel(c), 1, *got);
    }
}

template <class Use>
void readThroughSndfile(const fs::path& path, Use use) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) std::abort();
    std::vector<float> interleaved(static_cast<std::size_t>(kBlock * kChannels));
    while (true) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), kBlock);
        if (got <= 0) break;
        for (int c = 0; c < kChannels; ++c) use(c, interleaved.data() + c, kChannels, got);
    }
    sf_close(file);
}

struct Summer {
    Sums& sums;
    void operator()(int c, const float* samples, int64_t stride, int64_t frames) const {
        for (int64_t i = 0; i < frames; ++i) sums.channel[c] += samples[i * stride];
    }
};

struct Toucher {
    float& sink;
    void operator()(int, const float* samples, int64_t, int64_t) const { sink += samples[0]; }
};

}  // namespace

int main() {
    std::string folder = (fs::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        fmt::print("No temporary folder could be made.\n");
        return 1;
    }
    const fs::path path = fs::path(folder) / "ten minutes.wav";
    if (!makeFile(path)) {
        fmt::print("The test file could not be written.\n");
        fs::remove_all(folder);
        return 1;
    }
    fmt::print("{} frames of 24-bit stereo WAV, {} bytes, read in blocks of {} frames\n", kFrames, fs::file_size(path),
               kBlock);

    Sums ours, reference;
    readThroughSndfile(path, Summer{reference});
    readThroughAudioFile(path, Summer{ours});
    float sink = 0;
    const auto result = tavrel::bench::compare(
        9, [&] { readThroughSndfile(path, Toucher{sink}); }, [&] { readThroughAudioFile(path, Toucher{sink}); });
    fs::remove_all(folder);
    if (!(ours == reference)) {
        fmt::print("The two reads give different samples.\n");
        return 1;
    }
    tavrel::bench::report(result, "sf_readf_float, interleaved", "AudioFile::read, deinterleaved");
    return sink == 12345.0f;  // keeps the touched samples alive
}
