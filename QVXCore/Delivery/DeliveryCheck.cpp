#include "QVXCore/Delivery/DeliveryCheck.h"

#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace tavrel {

namespace fs = std::filesystem;
using BitDepth = DeliverySpec::BitDepth;

namespace {

// Ceilings are met within this much, so a reading of -2.96 meets -3.
constexpr double kCeilingSlack = 0.05;
// Silent ends are met within this much of the ask.
constexpr double kEndsSlack = 0.005;
constexpr double kSpotifyLUFS = -14;

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ", ";
        out += parts[i];
    }
    return out;
}

std::string offendingDetail(const std::vector<std::string>& offending) {
    return offending.empty() ? "all files" : joined(offending);
}

bool isPCMMix(const fs::path& url) {
    std::string extension = url.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "wav" || extension == "aif" || extension == "aiff" || extension == "caf";
}

// Measured rates are compared as whole hertz.
int wholeHz(double rate) {
    if (!(rate > 0)) return 0;
    return rate < 1e9 ? static_cast<int>(rate) : 1'000'000'000;
}

}  // namespace

namespace DeliveryCheck {

BitDepth depthClass(const StemFile& file) {
    if (file.isFloat) return BitDepth::b32float;
    if (!file.bitDepth) return BitDepth::b16;
    if (*file.bitDepth == 32) return BitDepth::b32float;
    if (*file.bitDepth == 24) return BitDepth::b24;
    return BitDepth::b16;
}

std::string depthText(const StemFile& file) {
    switch (depthClass(file)) {
    case BitDepth::b32float: return "32-bit float";
    case BitDepth::b24: return "24-bit";
    case BitDepth::b16: return "16-bit";
    }
    return "16-bit";
}

std::optional<StemCheck> samplePeakRow(const DeliveryTarget::Asks& asks, std::string_view fileName,
                                       const LoudnessReading& reading) {
    if (!asks.samplePeakCeiling) return std::nullopt;
    const double ceiling = *asks.samplePeakCeiling;
    return StemCheck(fmt::format("The mix peaks at {:.0f} dBFS or lower", ceiling),
                     reading.samplePeak <= ceiling + kCeilingSlack,
                     fmt::format("{} peaks at {:.1f} dBFS", fileName, reading.samplePeak));
}

std::optional<StemCheck> truePeakRow(const DeliveryTarget::Asks& asks, std::string_view fileName,
                                     const LoudnessReading& reading) {
    if (!asks.truePeakCeiling) return std::nullopt;
    double limit = *asks.truePeakCeiling;
    std::string name = fmt::format("True peak at {:.0f} dBTP or lower", limit);
    if (const auto louder = asks.louderTruePeakCeiling) {
        name += fmt::format(" ({:.0f} when louder than -14 LUFS)", *louder);
        if (reading.integrated && *reading.integrated > kSpotifyLUFS) limit = *louder;
    }
    std::string detail = fmt::format("{}: {:.1f} dBTP", fileName, reading.truePeak);
    if (reading.integrated) detail += fmt::format(" at {:.1f} LUFS", *reading.integrated);
    return StemCheck(std::move(name), reading.truePeak <= limit + kCeilingSlack, std::move(detail));
}

std::optional<StemCheck> silentEndsRow(const DeliveryTarget::Asks& asks, std::string_view fileName,
                                       const DeliveryAudit::Ends& ends) {
    if (!asks.silentEnds) return std::nullopt;
    const double wanted = *asks.silentEnds - kEndsSlack;
    return StemCheck(fmt::format("{:.0f} s of silence at each end", *asks.silentEnds),
                     ends.leadIn >= wanted && ends.tail >= wanted,
                     fmt::format("{}: {:.1f} s before the first sound, {:.1f} s after the last", fileName, ends.leadIn,
                                 ends.tail));
}

StemCheck aacRow(std::string_view fileName, const std::optional<DeliveryAudit::AACResult>& probe) {
    std::string name = "No clipping once encoded to AAC (Apple's check)";
    if (!probe) return StemCheck(std::move(name), false, fmt::format("{}: afconvert could not encode it", fileName));
    std::string detail = fmt::format("{} as 256 kbps AAC: true peak {:.1f} dBTP", fileName, probe->truePeak);
    if (probe->overs >= 1) detail += fmt::format(", {} sample(s) over full scale", probe->overs);
    return StemCheck(std::move(name), probe->overs == 0 && probe->truePeak <= kCeilingSlack, std::move(detail));
}

}  // namespace DeliveryCheck

std::optional<StemCheck> DeliveryTarget::rateCheck(const std::vector<std::pair<std::string, double>>& files,
                                                   std::string_view subject) const {
    const RateAsk& ask = asks().rate;
    const std::string verb = subject == "Stems" ? "are" : "is";
    std::string name;
    std::vector<std::string> offending;
    const auto offend = [&](const std::pair<std::string, double>& file) {
        offending.push_back(file.first + " is " + rateText(wholeHz(file.second)));
    };
    switch (ask.kind) {
    case RateAsk::Kind::projectRate: return std::nullopt;
    case RateAsk::Kind::exactly:
        name = fmt::format("{} {} {}", subject, verb, rateText(ask.low));
        for (const auto& file : files)
            if (wholeHz(file.second) != ask.low) offend(file);
        break;
    case RateAsk::Kind::between:
        name = fmt::format("{} {} at {} to {}", subject, verb, rateText(ask.low), rateText(ask.high));
        for (const auto& file : files)
            if (const int hz = wholeHz(file.second); hz < ask.low || hz > ask.high) offend(file);
        break;
    }
    const bool passed = offending.empty();
    return StemCheck(std::move(name), passed, offendingDetail(offending));
}

StemCheck DeliveryTarget::sumCheck(const std::expected<DeliveryAudit::Sum, DeliveryAudit::SumProblem>& sum) {
    std::string name = "The stems add up to the mix";
    if (!sum) return StemCheck(std::move(name), false, "not checked: " + sum.error().description());
    // Comparing nothing leaves nothing over; that proves nothing.
    if (!(sum->secondsCompared > 0)) return StemCheck(std::move(name), false, "not checked: nothing was compared");
    const double peak = sum->residualPeak;
    const std::string left = fmt::format("what is left over peaks at {:.0f} dBFS", peak);
    if (peak <= -60) return StemCheck(std::move(name), true, left);
    if (peak <= -30)
        return StemCheck(std::move(name), false,
                         "almost: " + left +
                             " \u2014 usually compression or limiting on the master bus, which the stems do not go "
                             "through");
    return StemCheck(std::move(name), false,
                     "they do not: " + left +
                         " \u2014 something in the mix is not in the stems (an effect return, a track left out), or "
                         "the master bus changes it a lot");
}

std::string DeliveryTarget::loudnessLine(std::optional<double> integrated, std::string_view fileName,
                                         double truePeak) {
    if (!integrated) return fmt::format("{}: silent", fileName);
    std::string line = fmt::format("{}: {:.1f} LUFS integrated, true peak {:.1f} dBTP", fileName, *integrated, truePeak);
    const double d = kSpotifyLUFS - *integrated;
    if (std::fabs(d) >= 0.5)
        line += fmt::format(". At Spotify's -14 LUFS it plays {:.1f} dB {}", std::fabs(d), d < 0 ? "quieter" : "louder");
    return line;
}

std::string DeliveryTarget::loudnessLine(const LoudnessReading& reading, std::string_view fileName) {
    return loudnessLine(reading.integrated, fileName, reading.truePeak);
}

std::vector<StemCheck> DeliveryTarget::checkDelivery(const std::vector<fs::path>& stems,
                                                     const std::vector<fs::path>& mixes) const {
    const Asks& a = asks();
    std::vector<StemCheck> rows;

    std::vector<std::pair<fs::path, StemFile>> measured;
    for (const auto& url : stems)
        if (auto file = StemVerifier::measureFile(url, StemVerifier::measuringFloorDb))
            measured.emplace_back(url, std::move(*file));

    if (a.output != ExportRun::Output::master)
        rows.emplace_back("Stems delivered", !measured.empty(),
                          measured.empty() ? std::string("no stems in the delivery")
                                           : fmt::format("{} file(s)", measured.size()));

    if (!measured.empty()) {
        std::vector<std::string> offending;
        for (const auto& [url, file] : measured)
            if (!a.bitDepths.contains(DeliveryCheck::depthClass(file)))
                offending.push_back(file.fileName + " is " + DeliveryCheck::depthText(file));
        rows.emplace_back("Stems are " + bitDepthsText(a.bitDepths), offending.empty(), offendingDetail(offending));

        std::vector<std::pair<std::string, double>> rates;
        for (const auto& [url, file] : measured) rates.emplace_back(file.fileName, file.sampleRate);
        if (auto row = rateCheck(rates, "Stems")) rows.push_back(std::move(*row));

        if (a.stereoStems) {
            offending.clear();
            for (const auto& [url, file] : measured)
                if (file.channels != 2) offending.push_back(file.fileName);
            rows.emplace_back("Stems are stereo", offending.empty(), offendingDetail(offending));
        }
        if (const auto ceiling = a.stemPeakCeiling) {
            offending.clear();
            for (const auto& [url, file] : measured)
                if (file.peakDb > *ceiling + kCeilingSlack)
                    offending.push_back(fmt::format("{} peaks at {:.1f} dBFS", file.fileName, file.peakDb));
            rows.emplace_back(fmt::format("Each stem peaks at {:.0f} dBFS or lower", *ceiling), offending.empty(),
                              offendingDetail(offending));
        }
    }

    std::vector<fs::path> pcm;
    std::copy_if(mixes.begin(), mixes.end(), std::back_inserter(pcm), isPCMMix);
    if (a.output != ExportRun::Output::stems) {
        std::vector<std::string> names;
        for (const auto& url : pcm) names.push_back(url.filename().string());
        rows.emplace_back("The mix delivered", !pcm.empty(),
                          pcm.empty() ? std::string("no WAV or AIFF of the mix") : joined(names));
    }

    if (a.stemsAddUp && !measured.empty() && !pcm.empty()) {
        std::vector<fs::path> urls;
        for (const auto& [url, file] : measured) urls.push_back(url);
        rows.push_back(sumCheck(DeliveryAudit::sum(urls, pcm.front())));
    }

    for (const auto& url : pcm) {
        const std::string name = url.filename().string();
        const auto file = StemVerifier::measureFile(url, StemVerifier::measuringFloorDb);
        const auto reading = file ? Loudness::measure(url) : std::nullopt;
        if (!file || !reading) {
            rows.emplace_back("The mix could be measured", false, name + " could not be read");
            continue;
        }
        rows.emplace_back("The mix is " + bitDepthsText(a.bitDepths), a.bitDepths.contains(DeliveryCheck::depthClass(*file)),
                          name + ": " + DeliveryCheck::depthText(*file));
        if (auto row = rateCheck({{name, file->sampleRate}}, "The mix")) rows.push_back(std::move(*row));
        if (auto row = DeliveryCheck::samplePeakRow(a, name, *reading)) rows.push_back(std::move(*row));
        if (auto row = DeliveryCheck::truePeakRow(a, name, *reading)) rows.push_back(std::move(*row));
        if (a.silentEnds)
            if (const auto ends = DeliveryAudit::ends(url))
                if (auto row = DeliveryCheck::silentEndsRow(a, name, *ends)) rows.push_back(std::move(*row));
        if (a.aacClipCheck) rows.push_back(DeliveryCheck::aacRow(name, DeliveryAudit::aacProbe(url)));
        if (a.reportsLoudness) rows.emplace_back("Loudness", true, loudnessLine(*reading, name));
    }
    return rows;
}

}  // namespace tavrel
