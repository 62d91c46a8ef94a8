#include "QVXCore/StemExport/StemSum.h"

#include "Platform/Audio/AudioFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tavrel::StemSum {

namespace fs = std::filesystem;
using platform::AudioBuffer;
using platform::AudioFile;

namespace {

constexpr int64_t kBlock = 65536;
constexpr double kSameSound = 0.98;
constexpr double kGapMixDb = -50;
constexpr double kGapStemsDb = -70;

// Sum of squares in double precision, four lanes to keep the pipeline full.
double squares(const float* x, int64_t n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += static_cast<double>(x[i]) * x[i];
        s1 += static_cast<double>(x[i + 1]) * x[i + 1];
        s2 += static_cast<double>(x[i + 2]) * x[i + 2];
        s3 += static_cast<double>(x[i + 3]) * x[i + 3];
    }
    for (; i < n; ++i) s0 += static_cast<double>(x[i]) * x[i];
    return (s0 + s1) + (s2 + s3);
}

// Products in single precision, summed in double precision.
double products(const float* a, const float* b, int64_t n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += static_cast<double>(a[i] * b[i]);
        s1 += static_cast<double>(a[i + 1] * b[i + 1]);
        s2 += static_cast<double>(a[i + 2] * b[i + 2]);
        s3 += static_cast<double>(a[i + 3] * b[i + 3]);
    }
    for (; i < n; ++i) s0 += static_cast<double>(a[i] * b[i]);
    return (s0 + s1) + (s2 + s3);
}

double windowLevel(double energy, int64_t samples) {
    return 10 * std::log10(std::max(1e-20, energy / static_cast<double>(std::max<int64_t>(1, samples))));
}

// One open file with the buffer it is read into.
struct Reader {
    AudioFile file;
    AudioBuffer buffer;
    bool ended = false;
};

std::optional<std::vector<Reader>> openAll(const std::vector<fs::path>& urls) {
    std::vector<Reader> readers;
    readers.reserve(urls.size());
    for (const auto& url : urls) {
        auto file = AudioFile::open(url);
        if (!file || file->channels() < 1) return std::nullopt;
        auto buffer = file->makeBuffer(kBlock);
        if (!buffer) return std::nullopt;
        readers.push_back({std::move(*file), std::move(*buffer)});
    }
    return readers;
}

// Reads up to `frames` frames into the reader's buffer, going on after a
// short read so that every file stays in step; -1 on a read error.
int64_t readUpTo(Reader& reader, int64_t frames, const std::function<void(int64_t offset, int64_t n)>& take) {
    int64_t filled = 0;
    while (filled < frames && !reader.ended) {
        const auto got = reader.file.read(reader.buffer, frames - filled);
        if (!got) return -1;
        if (*got == 0) {
            reader.ended = true;
            break;
        }
        take(filled, *got);
        filled += *got;
    }
    return filled;
}

// Channel `j` of a sum takes the file's channel min(j, channels − 1).
void addInto(std::vector<std::vector<float>>& sum, const AudioBuffer& buffer, int64_t offset, int64_t n) {
    for (std::size_t j = 0; j < sum.size(); ++j) {
        const int source = std::min(static_cast<int>(j), buffer.channels() - 1);
        float* __restrict total = sum[j].data() + offset;
        const float* __restrict x = buffer.channel(source);
        for (int64_t i = 0; i < n; ++i) total[i] += x[i];
    }
}

// The sum of a file's channels, one sample a frame.
void monoInto(std::vector<float>& mono, const AudioBuffer& buffer, int64_t offset, int64_t n) {
    float* __restrict out = mono.data() + offset;
    std::copy_n(buffer.channel(0), n, out);
    for (int c = 1; c < buffer.channels(); ++c) {
        const float* __restrict x = buffer.channel(c);
        for (int64_t i = 0; i < n; ++i) out[i] += x[i];
    }
}

std::string minutesAndSeconds(double seconds) {
    const long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

}  // namespace

std::optional<Levels> levels(const std::vector<fs::path>& urls, double windowSeconds) {
    if (urls.empty()) return std::nullopt;
    auto opened = openAll(urls);
    if (!opened) return std::nullopt;
    auto& readers = *opened;
    const double rate = readers.front().file.sampleRate();
    if (!(rate > 0)) return std::nullopt;
    // Summing files at different rates would add up different moments.
    for (const auto& reader : readers)
        if (reader.file.sampleRate() != rate) return std::nullopt;

    const double wanted = std::trunc(windowSeconds * rate);
    const int64_t window = wanted >= 1 ? static_cast<int64_t>(std::min(wanted, 1e15)) : 1;
    const std::size_t channels = static_cast<std::size_t>(readers.front().file.channels());
    std::vector<std::vector<float>> sum(channels, std::vector<float>(kBlock));

    Levels result;
    result.sampleRate = rate;
    double energy = 0;
    int64_t filled = 0;  // frames in the current window
    while (true) {
        for (auto& channel : sum) std::fill(channel.begin(), channel.end(), 0.0f);
        Reader& first = readers.front();
        // The first file fixes the sum's length; the others are cut to it.
        const int64_t n = readUpTo(first, kBlock, [&](int64_t offset, int64_t got) {
            addInto(sum, first.buffer, offset, got);
        });
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        for (std::size_t f = 1; f < readers.size(); ++f) {
            Reader& other = readers[f];
            if (readUpTo(other, n, [&](int64_t offset, int64_t got) { addInto(sum, other.buffer, offset, got); }) < 0)
                return std::nullopt;
        }
        for (int64_t start = 0; start < n;) {
            const int64_t take = std::min(window - filled, n - start);
            for (const auto& channel : sum) energy += squares(channel.data() + start, take);
            filled += take;
            start += take;
            if (filled == window) {
                result.windows.push_back(windowLevel(energy, filled * static_cast<int64_t>(channels)));
                energy = 0;
                filled = 0;
            }
        }
    }
    if (filled > 0) result.windows.push_back(windowLevel(energy, filled * static_cast<int64_t>(channels)));
    return result;
}

Result compareLevels(const std::vector<double>& mix, const std::vector<double>& stems, double windowSeconds,
                     double floorDb) {
    Result result;
    const std::size_t count = std::min(mix.size(), stems.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (!(mix[k] > floorDb)) continue;
        ++result.windows;
        const double d = stems[k] - mix[k];
        if (std::fabs(d) <= toleranceDb) ++result.within;
        if (std::fabs(d) > std::fabs(result.worstDb)) {
            result.worstDb = d;
            result.worstAt = static_cast<double>(k) * windowSeconds;
        }
    }
    return result;
}

std::optional<Result> compare(const std::vector<fs::path>& stems, const fs::path& mix, double windowSeconds,
                              double floorDb) {
    if (stems.empty()) return std::nullopt;
    const auto mixLevels = levels({mix}, windowSeconds);
    if (!mixLevels) return std::nullopt;
    const auto stemLevels = levels(stems, windowSeconds);
    if (!stemLevels || stemLevels->sampleRate != mixLevels->sampleRate) return std::nullopt;

    return compareLevels(mixLevels->windows, stemLevels->windows, windowSeconds, floorDb);
}

StemCheck check(const Result& result) {
    const std::string name = "The stems add up to the mix";
    if (result.windows <= 0) return {name, false, "the mix is silent \u2014 nothing to compare", true};
    const bool passed = static_cast<double>(result.within) / result.windows >= withinShare &&
                        std::fabs(result.worstDb) < worstLimitDb;
    std::string detail = fmt::format("{} of {} stretches within {:.1f} dB of the mix; the furthest {:+.1f} dB at {}",
                                     result.within, result.windows, toleranceDb, result.worstDb,
                                     minutesAndSeconds(result.worstAt));
    if (!passed)
        detail += std::fabs(result.worstDb) >= worstLimitDb ? " \u2014 something is missing or doubled there"
                                                            : " \u2014 check the master's processing";
    return {name, passed, std::move(detail), true};
}

int gapWindows(const std::vector<fs::path>& stems, const fs::path& mix, double windowSeconds) {
    if (stems.empty()) return 0;
    const auto mixLevels = levels({mix}, windowSeconds);
    if (!mixLevels) return 0;
    const auto stemLevels = levels(stems, windowSeconds);
    if (!stemLevels || stemLevels->sampleRate != mixLevels->sampleRate) return 0;
    int gaps = 0;
    const std::size_t count = std::min(mixLevels->windows.size(), stemLevels->windows.size());
    for (std::size_t k = 0; k < count; ++k)
        if (mixLevels->windows[k] > kGapMixDb && stemLevels->windows[k] < kGapStemsDb) ++gaps;
    return gaps;
}

bool allSameSound(const std::vector<fs::path>& stems) {
    if (stems.size() < 3) return false;
    auto opened = openAll(stems);
    if (!opened) return false;
    auto& readers = *opened;

    // Every file streams beside the first; each is compared over the part
    // both have.
    const std::size_t others = readers.size() - 1;
    std::vector<double> energy(others, 0), cross(others, 0);
    std::vector<int64_t> compared(others, 0);
    std::vector<float> first(kBlock), other(kBlock);
    double firstEnergy = 0;
    while (true) {
        Reader& head = readers.front();
        const int64_t n =
            readUpTo(head, kBlock, [&](int64_t offset, int64_t got) { monoInto(first, head.buffer, offset, got); });
        if (n < 0) return false;
        if (n == 0) break;
        firstEnergy += products(first.data(), first.data(), n);
        for (std::size_t i = 0; i < others; ++i) {
            Reader& reader = readers[i + 1];
            const int64_t m = readUpTo(reader, n, [&](int64_t offset, int64_t got) {
                monoInto(other, reader.buffer, offset, got);
            });
            if (m < 0) return false;
            energy[i] += products(other.data(), other.data(), m);
            cross[i] += products(other.data(), first.data(), m);
            compared[i] += m;
        }
    }
    if (!(firstEnergy > 0)) return false;
    for (std::size_t i = 0; i < others; ++i) {
        if (compared[i] == 0 || !(energy[i] > 0)) return false;
        if (!(cross[i] / std::sqrt(energy[i] * firstEnergy) > kSameSound)) return false;
    }
    return true;
}

std::optional<StemCheck> sameSoundCheck(const std::vector<fs::path>& stems) {
    if (!allSameSound(stems)) return std::nullopt;
    return StemCheck("Each stem holds its own sound", false,
                     fmt::format("all {} stems hold the same sound \u2014 each is the whole mix; soloing didn't "
                                 "isolate the tracks",
                                 stems.size()),
                     false);
}

}  // namespace tavrel::StemSum
