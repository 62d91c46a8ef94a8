#include "QVXCore/Delivery/MixVersion.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/SampleRateConverter.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <cmath>
#include <random>

namespace tavrel {

namespace fs = std::filesystem;
using platform::AudioBuffer;

namespace {

constexpr int64_t blockFrames = 32768;
constexpr uint64_t ditherSeed = 0x5EED'D17E'4A11'0C0Bull;

struct SplitMix64 {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 40) * 0x1p-24; }
};

std::string hiddenName() {
    std::random_device device;
    return fmt::format(".writing-{:08X}{:08X}", device(), device());
}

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

std::string MixVersion::id() const { return fmt::format("{}-{}", bitDepth, sampleRate); }

std::string MixVersion::label() const {
    if (sampleRate % 1000 == 0) return fmt::format("{}-{}", bitDepth, sampleRate / 1000);
    return fmt::format("{}-{:g}", bitDepth, sampleRate / 1000.0);
}

Json::Value MixVersion::toJson() const { return {{"bitDepth", bitDepth}, {"sampleRate", sampleRate}}; }

std::optional<MixVersion> MixVersion::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto depth = json.find("bitDepth");
    const auto rate = json.find("sampleRate");
    if (depth == json.end() || rate == json.end() || !depth->is_number_integer() || !rate->is_number_integer())
        return std::nullopt;
    return MixVersion{depth->get<int>(), rate->get<int>()};
}

const std::vector<MixVersion>& MixVersion::presets() {
    static const std::vector<MixVersion> list = {{16, 44100}, {24, 44100}, {24, 48000}, {24, 96000}};
    return list;
}

bool MixVersion::worthMaking(std::optional<int> mixBitDepth, bool mixIsFloat, std::optional<int> mixSampleRate) const {
    const std::optional<int> depth = mixIsFloat ? std::nullopt : mixBitDepth;
    const bool raisesDepth = depth && *depth < bitDepth;
    if (!mixSampleRate) return !raisesDepth;
    const bool raisesRate = *mixSampleRate < sampleRate;
    const bool raises = raisesDepth || raisesRate;
    if (*mixSampleRate != sampleRate || !depth) return !raises;
    return !raises && *depth != bitDepth;
}

MixVersion::Failure::Failure(Kind kind, std::string text) : kind_(kind) {
    switch (kind_) {
    case Kind::unreadable: sentence_ = text + " could not be read"; break;
    case Kind::unwritable: sentence_ = text + " could not be written"; break;
    case Kind::converter: sentence_ = "the converter stopped: " + text; break;
    }
}

MixVersion::Written MixVersion::write(const fs::path& mix) const {
    const std::string name = mix.filename().string();
    auto reader = platform::AudioFile::open(mix);
    if (!reader) throw Failure(Failure::Kind::unreadable, name);

    const fs::path output = mix.parent_path() / (mix.stem().string() + " (" + label() + ")" + mix.extension().string());
    const std::string outputName = output.filename().string();
    auto format = reader->format();
    format.sampleRate = sampleRate;
    format.bitDepth = bitDepth;
    format.isFloat = false;

    TemporaryFile temporary{mix.parent_path() / (hiddenName() + mix.extension().string())};
    auto writer = platform::AudioFileWriter::create(temporary.path, format);
    if (!writer) throw Failure(Failure::Kind::unwritable, outputName);
    auto input = reader->makeBuffer(blockFrames);
    if (!input) throw Failure(Failure::Kind::converter, "no buffer for " + name);

    const double ditherAmount = bitDepth <= 16 ? 0x1p-15 : 0;
    const float upper = bitDepth <= 16 ? 1.0f - 0x1p-15f : 1.0f - 0x1p-23f;
    SplitMix64 random{ditherSeed};
    bool clipped = false;
    bool writeFailed = false;
    auto scratch = AudioBuffer::make(reader->channels(), blockFrames * 4 + 1024);
    if (!scratch) throw Failure(Failure::Kind::converter, "no buffer");

    const auto treatAndWrite = [&](const AudioBuffer& block) {
        AudioBuffer& out = *scratch;
        out.setFrameLength(block.frameLength());
        for (int ch = 0; ch < block.channels(); ++ch) {
            const float* x = block.channel(ch);
            float* y = out.channel(ch);
            for (int64_t i = 0; i < block.frameLength(); ++i) {
                float s = x[i];
                if (ditherAmount > 0) {
                    const double u1 = random.unit(), u2 = random.unit();
                    s = static_cast<float>(s + (u1 - u2) * ditherAmount);
                }
                if (s > upper) {
                    s = upper;
                    clipped = true;
                } else if (s < -1.0f) {
                    s = -1.0f;
                    clipped = true;
                }
                y[i] = s;
            }
        }
        if (writer->write(out)) return true;
        writeFailed = true;
        return false;
    };

    std::optional<platform::SampleRateConverter> converter;
    if (reader->sampleRate() != sampleRate) {
        const auto capacity = static_cast<int64_t>(std::trunc(blockFrames * sampleRate / reader->sampleRate())) + 1024;
        if (capacity > scratch->capacity()) throw Failure(Failure::Kind::converter, "no converter for " + name);
        auto made = platform::SampleRateConverter::make(reader->sampleRate(), sampleRate, reader->channels(), capacity);
        if (!made) throw Failure(Failure::Kind::converter, "no converter for " + name);
        converter = std::move(*made);
    }
    const auto check = [&](const platform::SampleRateConverter::Result& result) {
        if (writeFailed) throw Failure(Failure::Kind::unwritable, outputName);
        if (!result) throw Failure(Failure::Kind::converter, result.error().empty() ? "unknown" : result.error());
    };
    while (reader->position() < reader->length()) {
        const auto got = reader->read(*input);
        if (!got) throw Failure(Failure::Kind::unreadable, name);
        if (*got == 0) break;
        if (converter)
            check(converter->process(*input, treatAndWrite));
        else if (!treatAndWrite(*input))
            throw Failure(Failure::Kind::unwritable, outputName);
    }
    if (converter) check(converter->finish(treatAndWrite));
    if (!writer->close()) throw Failure(Failure::Kind::unwritable, outputName);

    std::error_code error;
    fs::rename(temporary.path, output, error);
    if (error) throw Failure(Failure::Kind::unwritable, outputName);
    temporary.placed = true;
    Files::syncFolder(mix.parent_path());
    return {output, clipped};
}

}  // namespace tavrel
