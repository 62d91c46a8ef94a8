// Comparing stems with their mix, window by window (StemSum::compare) and
// sample by sample (DeliveryAudit::sum), against a plain libsndfile decode
// of the same files: sixteen stereo 16-bit 48 kHz stems of three minutes and
// the mix that is their sum, made in a temporary folder and removed
// afterwards. Both read every file once in blocks, so the floor is the
// decode itself.

#include "BenchFiles.h"
#include "BenchTiming.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Delivery/DeliveryAudit.h"
#include "QVXCore/StemExport/StemSum.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrel;
using namespace tavrel::platform;

namespace {

constexpr int kStems = 16;
constexpr int kChannels = 2;
constexpr double kRate = 48000;
constexpr int64_t kFrames = static_cast<int64_t>(3 * 60 * kRate);
constexpr int64_t kBlock = 65536;

// Stem `s` at `frame`: a tone of its own and a little noise, quiet enough
// that sixteen of them add up without clipping.
float stemSample(int s, int64_t frame, int channel, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    const float hiss = (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f) * 0.004f;
    const double hz = 55.0 * (1 + s) + 3 * channel;
    return static_cast<float>(0.04 * std::sin(2 * 3.141592653589793 * hz * static_cast<double>(frame) / kRate)) + hiss;
}

bool makeFiles(const std::vector<fs::path>& stems, const fs::path& mix) {
    const AudioFormat format{AudioFileType::wav, kRate, kChannels, 16, false, std::nullopt};
    std::vector<AudioFileWriter> writers;
    for (const auto& path : stems) {
        auto writer = AudioFileWriter::create(path, format);
        if (!writer) return false;
        writers.push_back(std::move(*writer));
    }
    auto mixWriter = AudioFileWriter::create(mix, format);
    if (!mixWriter) return false;
    auto buffer = AudioBuffer::make(kChannels, kBlock);
    auto sum = AudioBuffer::make(kChannels, kBlock);
    std::vector<uint32_t> noise(kStems);
    for (int s = 0; s < kStems; ++s) noise[static_cast<std::size_t>(s)] = 12345u + 977u * static_cast<uint32_t>(s);
    for (int64_t done = 0; done < kFrames;) {
        const int64_t n = std::min(kBlock, kFrames - done);
        sum->silence(n);
        for (int s = 0; s < kStems; ++s) {
            for (int c = 0; c < kChannels; ++c)
                for (int64_t i = 0; i < n; ++i) {
                    const float x = stemSample(s, done + i, c, noise[static_cast<std::size_t>(s)]);
                    buffer->channel(c)[i] = x;
                    sum->channel(c)[i] += x;
                }
            buffer->setFrameLength(n);
            if (!writers[static_cast<std::size_t>(s)].write(*buffer)) return false;
        }
        if (!mixWriter->write(*sum)) return false;
        done += n;
    }
    for (auto& writer : writers)
        if (!writer.close()) return false;
    return static_cast<bool>(mixWriter->close());
}

}  // namespace

int main() {
    const auto made = bench::makeTemporaryFolder();
    if (!made) {
        fmt::print("No temporary folder could be made.\n");
        return 1;
    }
    const std::string folder = made->string();
    std::vector<fs::path> stems;
    for (int i = 0; i < kStems; ++i) stems.push_back(fs::path(folder) / fmt::format("Stem {:02}.wav", i + 1));
    const fs::path mix = fs::path(folder) / "Mix.wav";
    if (!makeFiles(stems, mix)) {
        fmt::print("The test files could not be written.\n");
        fs::remove_all(folder);
        return 1;
    }
    fmt::print("{} stems and their mix, {} frames each of 16-bit stereo WAV at 48 kHz\n", kStems, kFrames);
    std::vector<fs::path> all = stems;
    all.push_back(mix);

    bool sound = true;
    float sink = 0;
    const auto windows = bench::compare(
        5, [&] { sink += bench::decodeAll(all, kBlock, kChannels); },
        [&] {
            const auto result = StemSum::compare(stems, mix, 2, -45);
            sound = sound && result && result->windows == 90 && result->within == 90;
        });
    const auto samples = bench::compare(
        5, [&] { sink += bench::decodeAll(all, kBlock, kChannels); },
        [&] {
            const auto result = DeliveryAudit::sum(stems, mix);
            sound = sound && result && result->residualPeak < -60;
        });
    fs::remove_all(folder);
    if (!sound) {
        fmt::print("The stems did not add up to their mix.\n");
        return 1;
    }
    bench::report(windows, "sf_readf_float, interleaved", "StemSum::compare, 2 s windows");
    bench::report(samples, "sf_readf_float, interleaved", "DeliveryAudit::sum");
    fmt::print("ratios (reference / ours): StemSum::compare {:.3f}, DeliveryAudit::sum {:.3f}\n",
               windows.reference / windows.ours, samples.reference / samples.ours);
    return sink == 12345.0f;
}
