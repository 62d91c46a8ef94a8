#include "QVXCore/ProTools/StemLevel.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/ProTools/StemAudioFiles.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tavrel::StemLevel {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioResult;
using StemAudioFiles::blockFrames;

std::string_view rawValue(Measure measure) {
    switch (measure) {
    case Measure::peak: return "peak";
    case Measure::rms: return "rms";
    }
    return "peak";
}

std::optional<Measure> measureFromRawValue(std::string_view raw) {
    for (Measure measure : allMeasures)
        if (rawValue(measure) == raw) return measure;
    return std::nullopt;
}

void to_json(Json::Value& json, Measure measure) { json = std::string(rawValue(measure)); }

void from_json(const Json::Value& json, Measure& measure) {
    const auto* text = json.get_ptr<const std::string*>();
    auto decoded = text ? measureFromRawValue(*text) : std::nullopt;
    if (!decoded) throw nlohmann::json::type_error::create(302, "not a level measure: " + json.dump(), &json);
    measure = *decoded;
}

std::optional<Levels> measure(const fs::path& file) {
    auto audio = AudioFile::open(file);
    if (!audio) return std::nullopt;
    auto buffer = audio->makeBuffer(blockFrames);
    if (!buffer) return std::nullopt;
    float peak = 0;
    double sum = 0;
    int64_t count = 0;
    while (audio->position() < audio->length()) {
        // A read error keeps the levels of what came before it.
        auto got = audio->read(*buffer);
        if (!got || *got == 0) break;
        for (int c = 0; c < buffer->channels(); ++c) {
            const float* samples = buffer->channel(c);
            for (int64_t i = 0; i < *got; ++i) {
                peak = std::max(peak, std::fabs(samples[i]));
                const float square = samples[i] * samples[i];
                sum += static_cast<double>(square);
            }
        }
        count += *got * buffer->channels();
    }
    if (!(peak > 0) || count <= 0) return std::nullopt;
    return Levels{20.0 * std::log10(static_cast<double>(peak)), 10.0 * std::log10(sum / static_cast<double>(count))};
}

std::optional<double> gain(const fs::path& file, Measure measure, double targetDb) {
    auto levels = StemLevel::measure(file);
    if (!levels) return std::nullopt;
    const double level = measure == Measure::peak ? levels->peak : levels->rms;
    return std::min(targetDb - level, peakCeilingDb - levels->peak);
}

std::optional<double> normalizingGain(const fs::path& file, Measure measure, double targetDb) {
    auto found = gain(file, measure, targetDb);
    if (!found || !(std::fabs(*found) > deadBandDb)) return std::nullopt;
    return found;
}

AudioResult<void> apply(const fs::path& source, const fs::path& destination, double gainDb) {
    // A gain that is no number would turn the whole copy into silence or noise.
    if (!std::isfinite(gainDb))
        return std::unexpected(StemAudioFiles::unsuitable("A gain must be a finite number of decibels."));
    auto audio = AudioFile::open(source);
    if (!audio) return std::unexpected(audio.error());
    auto staged = StemAudioFiles::StagedFile::create(
        destination, StemAudioFiles::derivedFormat(audio->format(), destination, audio->channels()), "level");
    if (!staged) return std::unexpected(staged.error());
    auto buffer = audio->makeBuffer(blockFrames);
    if (!buffer) return std::unexpected(StemAudioFiles::noBuffer(destination));

    const auto factor = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    while (audio->position() < audio->length()) {
        auto got = audio->read(*buffer);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        for (int c = 0; c < buffer->channels(); ++c) {
            float* samples = buffer->channel(c);
            for (int64_t i = 0; i < *got; ++i) samples[i] *= factor;
        }
        if (auto written = staged->writer().write(*buffer); !written) return written;
    }
    return staged->commit();
}

}  // namespace tavrel::StemLevel
