#include "QVXCore/Delivery/DeliveryAudit.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/SampleRateConverter.h"
#include "QVXCore/Master/Loudness.h"
#include "QVXCore/Support/Places.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace tavrel::DeliveryAudit {

namespace fs = std::filesystem;
using platform::AudioBuffer;
using platform::AudioFile;
using platform::AudioFileWriter;

namespace {

constexpr int64_t kBlock = 65536;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kHighestPlainRate = 48000;
constexpr double kConvertedRate = 44100;
constexpr int kAACBitRate = 256000;

std::string nameOf(const fs::path& url) { return url.filename().string(); }

// A version-4 identifier in its upper-case text form.
std::string randomIdentifier() {
    std::random_device device;
    unsigned char bytes[16];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

// The probe's folder goes whatever way the probe ends.
struct ProbeFolder {
    fs::path path;
    ~ProbeFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// Index of the first sample above the threshold, or -1.
int64_t firstAudible(const float* x, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (std::fabs(x[i]) > silenceThreshold) return i;
    return -1;
}

int64_t lastAudible(const float* x, int64_t n) {
    for (int64_t i = n - 1; i >= 0; --i)
        if (std::fabs(x[i]) > silenceThreshold) return i;
    return -1;
}

}  // namespace

std::string SumProblem::description() const {
    switch (kind_) {
    case Kind::unreadable: return fileName_ + " could not be read";
    case Kind::rate: return fileName_ + " is at another sample rate than the mix";
    case Kind::mono:
        return fileName_ +
               " is mono \u2014 a mono stem's place in the stereo mix depends on its pan, so the sum can't be checked";
    case Kind::noStems: return "there are no stems";
    }
    return "there are no stems";
}

std::optional<Ends> ends(const fs::path& url) {
    auto file = AudioFile::open(url);
    if (!file) return std::nullopt;
    auto buffer = file->makeBuffer(kBlock);
    if (!buffer) return std::nullopt;
    const double rate = file->sampleRate();
    if (!(rate > 0)) return std::nullopt;
    const int channels = file->channels();

    int64_t offset = 0;
    std::optional<int64_t> first, last;
    while (file->position() < file->length()) {
        const auto got = file->read(*buffer);
        if (!got) return std::nullopt;
        const int64_t n = *got;
        if (n == 0) break;
        for (int c = 0; c < channels; ++c) {
            const float* x = buffer->channel(c);
            // A later block cannot move the first sound earlier.
            if (!first || offset < *first)
                if (const int64_t j = firstAudible(x, n); j >= 0) first = std::min(first.value_or(offset + j), offset + j);
            if (const int64_t k = lastAudible(x, n); k >= 0) last = std::max(last.value_or(offset + k), offset + k);
        }
        offset += n;
    }

    const double length = static_cast<double>(file->length());
    const double seconds = length / rate;
    if (!first || !last) return Ends{seconds, seconds, seconds};
    return Ends{static_cast<double>(*first) / rate, (length - 1 - static_cast<double>(*last)) / rate, seconds};
}

std::expected<Sum, SumProblem> sum(const std::vector<fs::path>& stems, const fs::path& mixURL) {
    if (stems.empty()) return std::unexpected(SumProblem::noStems());
    auto mix = AudioFile::open(mixURL);
    if (!mix) return std::unexpected(SumProblem::unreadable(nameOf(mixURL)));
    const double rate = mix->sampleRate();
    const int channels = mix->channels();

    std::vector<AudioFile> stemFiles;
    stemFiles.reserve(stems.size());
    int64_t frames = mix->length();
    for (const auto& url : stems) {
        auto stem = AudioFile::open(url);
        if (!stem) return std::unexpected(SumProblem::unreadable(nameOf(url)));
        if (stem->sampleRate() != rate) return std::unexpected(SumProblem::rate(nameOf(url)));
        if (stem->channels() != channels) return std::unexpected(SumProblem::mono(nameOf(url)));
        frames = std::min(frames, stem->length());
        stemFiles.push_back(std::move(*stem));
    }

    auto mixBuffer = mix->makeBuffer(kBlock);
    auto stemBuffer = mix->makeBuffer(kBlock);
    if (!mixBuffer || !stemBuffer) return std::unexpected(SumProblem::unreadable(nameOf(mixURL)));
    if (frames < 1) return Sum{-kInfinity, 0, 0};

    std::vector<std::vector<float>> sums(static_cast<std::size_t>(channels), std::vector<float>(kBlock));
    int64_t done = 0;
    float peak = 0;
    double residualEnergy = 0, mixEnergy = 0;
    while (done < frames) {
        const int64_t block = std::min(frames - done, kBlock);
        const auto got = mix->read(*mixBuffer, block);
        if (!got) return std::unexpected(SumProblem::unreadable(nameOf(mixURL)));
        const int64_t n = std::min(*got, block);
        if (n == 0) break;
        for (auto& channelSum : sums) std::fill_n(channelSum.begin(), n, 0.0f);

        for (std::size_t s = 0; s < stemFiles.size(); ++s) {
            const auto read = stemFiles[s].read(*stemBuffer, n);
            if (!read) return std::unexpected(SumProblem::unreadable(nameOf(stems[s])));
            const int64_t m = std::min(n, *read);
            for (int c = 0; c < channels; ++c) {
                float* __restrict total = sums[static_cast<std::size_t>(c)].data();
                const float* __restrict x = stemBuffer->channel(c);
                for (int64_t i = 0; i < m; ++i) total[i] += x[i];
            }
        }

        for (int c = 0; c < channels; ++c) {
            const float* __restrict total = sums[static_cast<std::size_t>(c)].data();
            const float* __restrict x = mixBuffer->channel(c);
            float largest = 0;
            double residual = 0, energy = 0;
            for (int64_t i = 0; i < n; ++i) {
                const float r = total[i] - x[i];
                largest = std::max(largest, std::fabs(r));
                residual += static_cast<double>(r) * r;
                energy += static_cast<double>(x[i]) * x[i];
            }
            peak = std::max(peak, largest);
            residualEnergy += residual;
            mixEnergy += energy;
        }
        done += n;
    }

    Sum result;
    result.residualPeak = peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -kInfinity;
    result.residualBelowMix = mixEnergy > 0 ? 10 * std::log10(mixEnergy / std::max(residualEnergy, 1e-30)) : 0;
    result.secondsCompared = static_cast<double>(done) / rate;
    return result;
}

std::expected<void, std::string> encodeAAC(const fs::path& source, const fs::path& destination) {
    auto file = AudioFile::open(source);
    if (!file) return std::unexpected(file.error().message);
    auto input = file->makeBuffer(kBlock);
    if (!input) return std::unexpected("There was not enough memory to read " + nameOf(source) + ".");

    const double sourceRate = file->format().sampleRate;
    const bool converting = sourceRate > kHighestPlainRate;
    platform::AudioFormat format;
    format.fileType = platform::AudioFileType::m4a;
    format.sampleRate = converting ? kConvertedRate : sourceRate;
    format.channels = file->channels();
    format.bitDepth = 0;  // no depth asks for AAC
    format.isFloat = false;
    format.bitRate = kAACBitRate;
    auto writer = AudioFileWriter::create(destination, format);
    if (!writer) return std::unexpected(writer.error().message);

    std::optional<platform::SampleRateConverter> converter;
    if (converting) {
        const int64_t capacity = static_cast<int64_t>(std::ceil(kBlock * kConvertedRate / sourceRate)) + 1024;
        auto made = platform::SampleRateConverter::make(sourceRate, kConvertedRate, file->channels(), capacity);
        if (!made) return std::unexpected(made.error());
        converter.emplace(std::move(*made));
    }

    std::string writeFailure;
    const auto sink = [&](const AudioBuffer& output) {
        if (auto written = writer->write(output); !written) {
            writeFailure = written.error().message;
            return false;
        }
        return true;
    };
    const auto failure = [&](const platform::SampleRateConverter::Result& result) -> std::optional<std::string> {
        if (!writeFailure.empty()) return writeFailure;
        if (!result) return result.error();
        return std::nullopt;
    };

    while (file->position() < file->length()) {
        const auto got = file->read(*input);
        if (!got) return std::unexpected(got.error().message);
        if (*got == 0) break;
        if (converter) {
            if (auto stopped = failure(converter->process(*input, sink))) return std::unexpected(*stopped);
        } else if (!sink(*input)) {
            return std::unexpected(writeFailure);
        }
    }
    if (converter)
        if (auto stopped = failure(converter->finish(sink))) return std::unexpected(*stopped);
    if (auto closed = writer->close(); !closed) return std::unexpected(closed.error().message);
    return {};
}

std::optional<AACResult> aacProbe(const fs::path& url) {
    if (!AudioFile::open(url)) return std::nullopt;

    ProbeFolder folder;
    const fs::path path = Places::temporaryFolder() / ("oskiva-aac-" + randomIdentifier());
    std::error_code error;
    if (!fs::create_directories(path, error) || error) return std::nullopt;
    folder.path = path;

    const fs::path encoded = path / "final.m4a";
    if (!encodeAAC(url, encoded)) return std::nullopt;

    auto decoded = AudioFile::open(encoded);
    if (!decoded) return std::nullopt;
    auto buffer = decoded->makeBuffer(kBlock);
    if (!buffer) return std::nullopt;
    AACResult result;
    while (decoded->position() < decoded->length()) {
        const auto got = decoded->read(*buffer);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        for (int c = 0; c < decoded->channels(); ++c) {
            const float* x = buffer->channel(c);
            int64_t overs = 0;
            for (int64_t i = 0; i < *got; ++i) overs += std::fabs(x[i]) >= 1.0f;
            result.overs += overs;
        }
    }

    const auto reading = Loudness::measure(encoded);
    if (!reading) return std::nullopt;
    result.truePeak = reading->truePeak;
    return result;
}

}  // namespace tavrel::DeliveryAudit
