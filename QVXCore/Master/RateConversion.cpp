#include "QVXCore/Master/RateConversion.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/SampleRateConverter.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tavrel::RateConversion {

namespace fs = std::filesystem;
using platform::AudioBuffer;

namespace {

constexpr int64_t inputFrames = 32768;

std::string uuidText() {
    std::random_device device;
    std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
    const uint64_t high = (random() & ~0xF000ull) | 0x4000ull;                       // version 4
    const uint64_t low = (random() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant
    return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", high >> 32, (high >> 16) & 0xFFFF, high & 0xFFFF,
                       low >> 48, low & 0xFFFFFFFFFFFFull);
}

float largest(const AudioBuffer& buffer) {
    float m = 0;
    for (int ch = 0; ch < buffer.channels(); ++ch) {
        const float* x = buffer.channel(ch);
        for (int64_t i = 0; i < buffer.frameLength(); ++i) m = std::max(m, std::fabs(x[i]));
    }
    return m;
}

// Removes the temporary file unless it was placed.
struct TemporaryFile {
    fs::path path;
    bool placed = false;
    ~TemporaryFile() {
        if (placed) return;
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

}  // namespace

Failure::Failure(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {
    switch (kind_) {
    case Kind::unreadable: sentence_ = text_ + " could not be read"; break;
    case Kind::unwritable: sentence_ = text_ + " could not be written"; break;
    case Kind::converter: sentence_ = "the converter stopped: " + text_; break;
    }
}

std::optional<Peaks> convert(const fs::path& url, double sampleRate) {
    const std::string name = url.filename().string();
    auto reader = platform::AudioFile::open(url);
    if (!reader) throw Failure(Failure::Kind::unreadable, name);
    if (reader->sampleRate() == sampleRate) return std::nullopt;

    Peaks peaks;
    peaks.floatFile = reader->format().isFloat;
    const double ratio = sampleRate / reader->sampleRate();
    const double outputFrames = std::trunc(static_cast<double>(inputFrames) * ratio) + 1024;
    if (!std::isfinite(outputFrames) || outputFrames < 1 || outputFrames > 1 << 30)
        throw Failure(Failure::Kind::converter, "no converter for " + name);
    auto converter = platform::SampleRateConverter::make(reader->sampleRate(), sampleRate, reader->channels(),
                                                         static_cast<int64_t>(outputFrames));
    if (!converter)
        throw Failure(Failure::Kind::converter,
                      converter.error() == "no buffers" ? converter.error() : "no converter for " + name);

    std::string extension = url.extension().string();
    TemporaryFile temporary{url.parent_path() / (".converting-" + uuidText() + extension)};
    auto format = reader->format();
    format.sampleRate = sampleRate;
    auto writer = platform::AudioFileWriter::create(temporary.path, format);
    if (!writer) throw Failure(Failure::Kind::unwritable, name);
    auto input = reader->makeBuffer(inputFrames);
    if (!input) throw Failure(Failure::Kind::converter, "no buffers");

    bool writeFailed = false;
    const auto sink = [&](const AudioBuffer& output) {
        peaks.after = std::max(peaks.after, largest(output));
        if (writer->write(output)) return true;
        writeFailed = true;
        return false;
    };
    const auto check = [&](const platform::SampleRateConverter::Result& result) {
        if (writeFailed) throw Failure(Failure::Kind::unwritable, name);
        if (!result) throw Failure(Failure::Kind::converter, result.error().empty() ? "unknown" : result.error());
    };
    while (reader->position() < reader->length()) {
        const auto got = reader->read(*input);
        if (!got) throw Failure(Failure::Kind::unreadable, name + ": " + got.error().message);
        if (*got == 0) break;
        peaks.before = std::max(peaks.before, largest(*input));
        check(converter->process(*input, sink));
    }
    check(converter->finish(sink));
    if (!writer->close()) throw Failure(Failure::Kind::unwritable, name);

    // The converted file stands in for the source, so it keeps its permissions.
    std::error_code error;
    const auto permissions = fs::status(url, error).permissions();
    if (!error) fs::permissions(temporary.path, permissions, error);
    fs::rename(temporary.path, url, error);
    if (error) throw Failure(Failure::Kind::unwritable, name);
    temporary.placed = true;
    Files::syncFolder(url.parent_path());
    return peaks;
}

bool convertIfNeeded(const fs::path& url, double sampleRate) { return convert(url, sampleRate).has_value(); }

}  // namespace tavrel::RateConversion
