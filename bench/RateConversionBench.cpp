// RateConversion::convert against `sox <in> <out> rate -v <rate>` on copies
// of the same files: 24-bit stereo WAV of three minutes, 44.1 to 48 kHz and
// 96 to 44.1 kHz, made in a temporary folder and removed afterwards.

#include "BenchTiming.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Master/RateConversion.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrel;
using namespace tavrel::platform;

namespace {

constexpr int64_t kBlock = 65536;

bool makeFile(const fs::path& path, double rate, double seconds) {
    AudioFormat format{AudioFileType::wav, rate, 2, 24, false, std::nullopt};
    auto writer = AudioFileWriter::create(path, format);
    if (!writer) return false;
    auto buffer = AudioBuffer::make(2, kBlock);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.05f);
    const auto frames = static_cast<int64_t>(seconds * rate);
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min<int64_t>(kBlock, frames - done);
        for (int64_t i = 0; i < n; ++i) {
            const float tone = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * static_cast<double>(done + i) / rate));
            buffer->channel(0)[i] = tone + noise(random);
            buffer->channel(1)[i] = -tone + noise(random);
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return false;
        done += n;
    }
    return static_cast<bool>(writer->close());
}

struct Job {
    fs::path source;
    double target;
};

}  // namespace

int main() {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        fmt::print("sox is not installed (scripts/install-deps).\n");
        return 1;
    }
    std::string folder = (fs::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        fmt::print("No temporary folder could be made.\n");
        return 1;
    }
    const fs::path root(folder);
    const std::vector<Job> jobs = {{root / "At44.wav", 48000}, {root / "At96.wav", 44100}};
    if (!makeFile(jobs[0].source, 44100, 180) || !makeFile(jobs[1].source, 96000, 180)) {
        fmt::print("The test files could not be written.\n");
        fs::remove_all(root);
        return 1;
    }
    fmt::print("24-bit stereo WAV of 180 s: 44.1 -> 48 kHz and 96 -> 44.1 kHz\n");

    const auto copyOf = [&](const Job& job) {
        const auto copy = root / ("work-" + job.source.filename().string());
        fs::copy_file(job.source, copy, fs::copy_options::overwrite_existing);
        return copy;
    };
    bool ok = true;
    // The copies are made outside the timed part of each run.
    std::vector<fs::path> soxInputs, ourInputs;
    for (const auto& job : jobs) soxInputs.push_back(job.source);
    const auto result = bench::compare(
        5,
        [&] {
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                const auto out = root / fmt::format("sox-{}.wav", i);
                const auto command = fmt::format("sox '{}' '{}' rate -v {}", jobs[i].source.string(), out.string(),
                                                 static_cast<int>(jobs[i].target));
                ok = ok && std::system(command.c_str()) == 0;
            }
        },
        [&] {
            for (const auto& job : jobs) {
                const auto copy = copyOf(job);
                ok = ok && RateConversion::convert(copy, job.target).has_value();
            }
        });
    fs::remove_all(root);
    if (!ok) {
        fmt::print("A conversion failed.\n");
        return 1;
    }
    bench::report(result, "sox rate -v", "RateConversion::convert (with a copy)");
    return 0;
}
