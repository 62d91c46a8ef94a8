// Loudness::measure against a libsndfile decode fed to libebur128 with its
// integrated, true-peak and sample-peak modes: four stereo 24-bit 48 kHz
// WAV files of four minutes, made in a temporary folder and removed
// afterwards.

#include "BenchTiming.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Master/Loudness.h"

#include <ebur128.h>
#include <fmt/format.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrel;
using namespace tavrel::platform;

namespace {

constexpr int kFiles = 4;
constexpr int kChannels = 2;
constexpr double kRate = 48000;
constexpr int64_t kFrames = static_cast<int64_t>(4 * 60 * kRate);
constexpr int64_t kBlock = 65536;

bool makeFile(const fs::path& path, int seed) {
    AudioFormat format{AudioFileType::wav, kRate, kChannels, 24, false, std::nullopt};
    auto writer = AudioFileWriter::create(path, format);
    if (!writer) return false;
    auto buffer = AudioBuffer::make(kChannels, kBlock);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::normal_distribution<float> noise(0, 0.05f);
    for (int64_t done = 0; done < kFrames;) {
        const int64_t n = std::min<int64_t>(kBlock, kFrames - done);
        for (int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / kRate;
            const float swell = static_cast<float>(0.5 + 0.4 * std::sin(t * 0.7));
            const float tone = static_cast<float>(0.3 * std::sin(2 * M_PI * (110 + 20 * seed) * t));
            buffer->channel(0)[i] = swell * (tone + noise(random));
            buffer->channel(1)[i] = swell * (-tone + noise(random));
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return false;
        done += n;
    }
    return static_cast<bool>(writer->close());
}

double referenceMeasure(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) std::abort();
    ebur128_state* state = ebur128_init(static_cast<unsigned>(info.channels), static_cast<unsigned long>(info.samplerate),
                                        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
    std::vector<float> interleaved(static_cast<std::size_t>(kBlock * info.channels));
    while (true) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), kBlock);
        if (got <= 0) break;
        ebur128_add_frames_float(state, interleaved.data(), static_cast<std::size_t>(got));
    }
    sf_close(file);
    double loudness = 0, peak = 0;
    ebur128_loudness_global(state, &loudness);
    for (unsigned ch = 0; ch < static_cast<unsigned>(info.channels); ++ch) {
        double p = 0;
        ebur128_true_peak(state, ch, &p);
        peak = std::max(peak, p);
    }
    ebur128_destroy(&state);
    return loudness + peak;
}

}  // namespace

int main() {
    std::string folder = (fs::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        fmt::print("No temporary folder could be made.\n");
        return 1;
    }
    std::vector<fs::path> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(fs::path(folder) / fmt::format("Mix {}.wav", i + 1));
        if (!makeFile(paths.back(), i)) {
            fmt::print("The test files could not be written.\n");
            fs::remove_all(folder);
            return 1;
        }
    }
    fmt::print("{} files of {} frames of 24-bit stereo WAV at 48 kHz\n", kFiles, kFrames);

    double sink = 0;
    bool allMeasured = true;
    const auto result = bench::compare(
        5,
        [&] {
            for (const auto& path : paths) sink += referenceMeasure(path);
        },
        [&] {
            for (const auto& path : paths) {
                const auto reading = Loudness::measure(path);
                allMeasured = allMeasured && reading && reading->integrated;
                if (reading && reading->integrated) sink += *reading->integrated + reading->truePeak;
            }
        });
    fs::remove_all(folder);
    if (!allMeasured) {
        fmt::print("A file was not measured.\n");
        return 1;
    }
    bench::report(result, "sf_readf_float + libebur128 (I, TP, SP)", "Loudness::measure");
    return sink == 12345.0;
}
