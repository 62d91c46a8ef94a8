// The clean-up of one take against a plain libsndfile decode of the same
// file: the analysis alone, then the whole clean (analysis, writing and the
// read-back checks). The take, ten minutes of 24-bit stereo at 48 kHz with
// phrases, breaths of noise and silence between, is made in a temporary
// folder and removed afterwards.

#include "BenchTiming.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Cleanup/CleanupProcessor.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

constexpr double kRate = 48000;
constexpr int64_t kFrames = static_cast<int64_t>(10 * 60 * kRate);

bool makeTake(const fs::path& path) {
    platform::AudioFormat format;
    format.channels = 2;
    format.sampleRate = kRate;
    format.bitDepth = 24;
    auto writer = platform::AudioFileWriter::create(path, format);
    if (!writer) return false;
    auto buffer = platform::AudioBuffer::make(2, 65536);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1, 1);
    for (int64_t done = 0; done < kFrames;) {
        const int64_t n = std::min<int64_t>(buffer->capacity(), kFrames - done);
        for (int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / kRate;
            const double inBar = std::fmod(t, 4.0);  // 3 s sung, a breath, silence
            float x = 0;
            if (inBar < 3.0) x = 0.2f * std::sin(static_cast<float>(t * 2 * 3.14159265 * 220));
            else if (inBar >= 3.3 && inBar < 3.6) x = 0.004f * noise(random);
            buffer->channel(0)[i] = x;
            buffer->channel(1)[i] = x * 0.9f;
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return false;
        done += n;
    }
    return static_cast<bool>(writer->close());
}

float decode(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) std::abort();
    std::vector<float> interleaved(static_cast<std::size_t>(65536 * info.channels));
    float sink = 0;
    while (true) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), 65536);
        if (got <= 0) break;
        sink += interleaved[0];
    }
    sf_close(file);
    return sink;
}

// The disk's share, for scale: the take's bytes written twice (the clean
// and breaths files are each as large) and flushed, as the clean flushes.
double flushOfTwoCopies(const fs::path& take, const fs::path& folder) {
    std::ifstream in(take, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bench::secondsOf([&] {
        for (const char* name : {"copy 1.wav", "copy 2.wav"}) {
            const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t wrote = ::write(fd, bytes.data() + done, std::min<std::size_t>(1 << 20, bytes.size() - done));
                if (wrote <= 0) std::abort();
                done += static_cast<std::size_t>(wrote);
            }
            if (::fsync(fd) != 0) std::abort();
            ::close(fd);
        }
    });
}

}  // namespace

int main() {
    std::string folder = (fs::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const fs::path take = fs::path(folder) / "Lead Vox.wav";
    bool made = false;
    const double writing = bench::secondsOf([&] { made = makeTake(take); });
    if (!made) {
        fmt::print("The take could not be written.\n");
        fs::remove_all(folder);
        return 1;
    }
    const Cleanup::Options options;
    float sink = 0;
    int run = 0;
    const auto analysis = bench::compare(
        1, [&] { sink += decode(take); },
        [&] {
            auto a = Cleanup::Analyzer::analyze(take, Cleanup::Kind::vocal, options.vocal, options.fades);
            if (!a) std::abort();
            sink += static_cast<float>(a->segments.size());
        });
    const auto whole = bench::compare(
        1, [&] { sink += decode(take); },
        [&] {
            auto a = Cleanup::Analyzer::analyze(take, Cleanup::Kind::vocal, options.vocal, options.fades);
            if (!a) std::abort();
            const auto written = Cleanup::Processor::write(*a, options, fs::path(folder) / fmt::format("out {}", run++));
            if (!written.clean || !written.allChecksPass()) {
                fmt::print("The clean did not pass its checks.\n");
                std::abort();
            }
        });
    const double flushing = flushOfTwoCopies(take, folder);
    fs::remove_all(folder);
    fmt::print("{} frames of 24-bit stereo, one run each; writing the take itself (flushed to disk) took {:.2f} ms\n",
               kFrames, writing * 1000);
    fmt::print("writing and flushing two plain copies of its bytes, the disk's share of a clean: {:.2f} ms\n",
               flushing * 1000);
    bench::report(analysis, "sf_readf_float decode", "Cleanup::Analyzer::analyze (want >= 0.4)");
    bench::report(whole, "sf_readf_float decode", "analysis + write + checks (want >= 0.12)");
    return sink == 12345.0f;
}
