#include "QVXCore/Delivery/MusicEnd.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Delivery/AudioRewrite.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace tavrel::MusicEnd {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioFileWriter;

namespace {

constexpr int64_t kBlock = 32768;
// Files ending this close after the cut are not worth cutting.
constexpr double kWorthCutting = 0.01;

[[noreturn]] void fail(const std::string& phrase) { throw Failure(phrase); }


// The latest frame above the threshold in the first `n` frames of the
// buffer, or -1.
int64_t lastAbove(const platform::AudioBuffer& buffer, int64_t n, float threshold) {
    int64_t latest = -1;
    for (int c = 0; c < buffer.channels(); ++c) {
        const float* x = buffer.channel(c);
        for (int64_t i = n - 1; i > latest; --i)
            if (std::fabs(x[i]) > threshold) {
                latest = i;
                break;
            }
    }
    return latest;
}

std::optional<double> endReadingForward(AudioFile& file, platform::AudioBuffer& buffer, float threshold) {
    if (!file.seek(0)) return std::nullopt;
    int64_t offset = 0;
    std::optional<int64_t> last;
    while (true) {
        const auto got = file.read(buffer);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        if (const int64_t i = lastAbove(buffer, *got, threshold); i >= 0) last = offset + i;
        offset += *got;
    }
    if (!last) return std::nullopt;
    return static_cast<double>(*last + 1) / file.sampleRate();
}

}  // namespace

std::optional<double> end(const fs::path& url, double floor) {
    auto file = AudioFile::open(url);
    if (!file) return std::nullopt;
    const float threshold = static_cast<float>(std::pow(10.0, floor / 20));
    const double rate = file->sampleRate();
    const int64_t length = file->length();
    if (!(rate > 0) || length <= 0) return std::nullopt;
    auto buffer = file->makeBuffer(kBlock);
    if (!buffer) return std::nullopt;

    // Backwards from the end, so a long silent tail costs only its own reading.
    for (int64_t stop = length; stop > 0;) {
        const int64_t start = std::max<int64_t>(0, stop - kBlock);
        if (!file->seek(start)) return std::nullopt;
        const auto got = file->read(*buffer, stop - start);
        if (!got) return std::nullopt;
        // Nothing where the container says audio is: its stated length cannot
        // be trusted, so only reading forward finds where the audio is.
        if (*got == 0) return endReadingForward(*file, *buffer, threshold);
        const int64_t latest = lastAbove(*buffer, *got, threshold);
        if (latest >= 0) return static_cast<double>(start + latest + 1) / rate;
        stop = start;
    }
    return std::nullopt;
}

std::optional<double> commonEnd(const std::vector<fs::path>& urls, double tailSeconds) {
    std::optional<double> last;
    for (const auto& url : urls)
        if (const auto found = end(url, floorDb)) last = std::max(last.value_or(*found), *found);
    if (!last || !(*last > 0)) return std::nullopt;

    std::optional<double> longest;
    for (const auto& url : urls) {
        auto file = AudioFile::open(url);
        if (!file || !(file->sampleRate() > 0)) continue;
        const double duration = static_cast<double>(file->length()) / file->sampleRate();
        longest = std::max(longest.value_or(duration), duration);
    }
    const double cut = *last + (tailSeconds > 0 ? tailSeconds : 0);
    if (longest && *longest - kWorthCutting > cut) return cut;
    return std::nullopt;
}

bool trim(const fs::path& requested, double seconds) {
    // Through a link, the file it points at is rewritten and the link kept.
    const fs::path path = AudioRewrite::resolved(requested);
    const std::string name = path.filename().string();
    auto file = AudioFile::open(path);
    if (!file) fail(file.error().message);
    const double wanted = std::round(file->sampleRate() * seconds);
    if (!(wanted > 0 && wanted < static_cast<double>(file->length()))) return false;
    const auto frames = static_cast<int64_t>(wanted);

    AudioRewrite::Temporary temporary(path, ".trim-");
    auto writer = AudioFileWriter::create(temporary.path(), file->format());
    if (!writer) fail(writer.error().message);

    auto buffer = file->makeBuffer(kBlock);
    if (!buffer) fail(fmt::format("{} could not be trimmed: no memory for the audio", name));
    while (file->position() < frames) {
        const auto got = file->read(*buffer, std::min(kBlock, frames - file->position()));
        if (!got) fail(got.error().message);
        // A file that ends before its stated length would otherwise keep
        // this loop going for ever.
        if (*got == 0) fail(fmt::format("{} could not be read to the cut", name));
        if (auto written = writer->write(*buffer); !written) fail(written.error().message);
    }
    if (auto closed = writer->close(); !closed) fail(closed.error().message);

    if (auto failed = temporary.replace(path)) fail(*failed);
    return true;
}

std::string label(double seconds) {
    const double rounded = std::round(seconds);
    const long long whole = rounded > 0 && rounded < 1e15 ? static_cast<long long>(rounded) : 0;
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

}  // namespace tavrel::MusicEnd
