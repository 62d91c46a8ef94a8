// Verifying a delivery folder with the measurement cache empty against a
// plain libsndfile decode of the same files: sixteen stereo 24-bit 48 kHz
// stems of three minutes, made in a temporary folder and removed
// afterwards. The verifier decodes every file once and measures its peak
// and 10 ms levels on the way, so the floor is the decode itself.

#include "BenchFiles.h"
#include "BenchTiming.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/StemExport/StemVerifier.h"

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

constexpr int kFiles = 16;
constexpr int kChannels = 2;
constexpr double kRate = 48000;
constexpr int64_t kFrames = static_cast<int64_t>(3 * 60 * kRate);
constexpr int64_t kBlock = 65536;

bool makeFile(const fs::path& path, int seed) {
    AudioFormat format;
    format.fileType = AudioFileType::wav;
    format.channels = kChannels;
    format.sampleRate = kRate;
    format.bitDepth = 24;
    auto writer = AudioFileWriter::create(path, format);
    if (!writer) return false;
    auto buffer = AudioBuffer::make(kChannels, kBlock);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int64_t done = 0; done < kFrames;) {
        const int64_t n = std::min<int64_t>(kBlock, kFrames - done);
        for (int64_t i = 0; i < n; ++i) {
            const float tone = 0.4f * std::sin(static_cast<float>((done + i) % 48000) * 0.0575f * (1 + seed % 5));
            buffer->channel(0)[i] = tone + noise(random);
            buffer->channel(1)[i] = -tone + noise(random);
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return false;
        done += n;
    }
    return static_cast<bool>(writer->close());
}

}  // namespace

int main() {
    const auto made = bench::makeTemporaryFolder();
    if (!made) {
        fmt::print("No temporary folder could be made.\n");
        return 1;
    }
    const std::string folder = made->string();
    std::vector<fs::path> paths;
    std::vector<std::string> tracks;
    for (int i = 0; i < kFiles; ++i) {
        tracks.push_back(fmt::format("Stem {:02}", i + 1));
        paths.push_back(fs::path(folder) / (tracks.back() + ".wav"));
        if (!makeFile(paths.back(), i)) {
            fmt::print("The test files could not be written.\n");
            fs::remove_all(folder);
            return 1;
        }
    }
    fmt::print("{} files of {} frames of 24-bit stereo WAV at 48 kHz\n", kFiles, kFrames);

    StemVerifier::Inputs inputs{folder, DeliverySpec::mixEngineer(), kRate, tracks, tracks, {}, {}};
    bool allPassed = true;
    float sink = 0;
    const auto result = bench::compare(
        5, [&] { sink += bench::decodeAll(paths, kBlock, kChannels); },
        [&] {
            StemVerifier::resetCacheForTests();
            const auto verified = StemVerifier::verify(inputs);
            allPassed = allPassed && verified.files.size() == kFiles && StemVerifier::allPass(verified.checks);
        });
    fs::remove_all(folder);
    if (!allPassed) {
        fmt::print("The verifier did not pass the folder.\n");
        return 1;
    }
    bench::report(result, "sf_readf_float, interleaved", "StemVerifier::verify, cache empty");
    return sink == 12345.0f;
}
