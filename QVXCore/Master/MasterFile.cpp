#include "QVXCore/Master/MasterFile.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

std::optional<MasterFile> MasterFile::read(const std::filesystem::path& url, MasterSpec::Format format) {
    const auto measured = StemVerifier::measureFile(url, StemVerifier::measuringFloorDb);
    if (!measured) return std::nullopt;
    MasterFile file;
    file.url = url;
    file.format = format;
    file.seconds = measured->seconds;
    file.sampleRate = measured->sampleRate;
    file.channels = measured->channels;
    file.isFloat = measured->isFloat;
    file.peakDb = measured->peakDb;
    if (format == MasterSpec::Format::pcm)
        file.bitDepth = measured->bitDepth;
    else
        file.bitRate = readBitRate(url);
    return file;
}

std::optional<int> MasterFile::readBitRate(const std::filesystem::path& url) {
    auto file = platform::AudioFile::open(url);
    if (!file) return std::nullopt;
    const auto bitsPerSecond = file->format().bitRate;
    if (!bitsPerSecond) return std::nullopt;
    return kilobits(*bitsPerSecond);
}

std::optional<int> MasterFile::kilobits(long long bitsPerSecond) {
    if (bitsPerSecond <= 0) return std::nullopt;
    return static_cast<int>(std::llround(static_cast<double>(bitsPerSecond) / 1000.0));
}

std::vector<std::string> rawValues(const std::set<MasterSpec::Format>& formats) {
    std::vector<std::string> raw;
    for (const auto format : formats) raw.emplace_back(format.rawValue());
    return raw;
}

std::vector<double> peaks(const std::vector<MasterFile>& files) {
    std::vector<double> values;
    for (const auto& file : files) values.push_back(file.peakDb);
    return values;
}

std::vector<double> lengths(const std::vector<MasterFile>& files) {
    std::vector<double> values;
    for (const auto& file : files) values.push_back(file.seconds);
    return values;
}

bool MasterBounceResult::passed() const {
    return !failure && !checks.empty() &&
           std::none_of(checks.begin(), checks.end(), [](const StemCheck& c) { return c.isFailure(); });
}

std::string MasterBounceResult::summary() const {
    if (failure) return *failure;
    const auto failed = std::count_if(checks.begin(), checks.end(), [](const StemCheck& c) { return c.isFailure(); });
    if (failed > 0) return fmt::format("Master bounced \u2014 {} check(s) did not pass.", failed);
    const auto warned = std::count_if(checks.begin(), checks.end(), [](const StemCheck& c) { return c.isWarning(); });
    const std::size_t n = files.size();
    const std::string count = fmt::format("{} file{}", n, n == 1 ? "" : "s");
    if (warned > 0) return fmt::format("Master bounced ({}), {} warning{}.", count, warned, warned == 1 ? "" : "s");
    return fmt::format("Master bounced ({}) and every check passed.", count);
}

}  // namespace tavrel
