#include "QVXCore/Master/MasterVerifier.h"

#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::MasterVerifier {

namespace {

using Format = MasterSpec::Format;

std::string nameOf(const MasterFile& file) { return file.url.filename().string(); }

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
}

std::string lowerExtension(const MasterFile& file) {
    std::string extension = file.url.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

long long whole(double hz) { return static_cast<long long>(hz); }

}  // namespace

std::vector<StemCheck> check(const std::vector<MasterFile>& files, const MasterSpec& spec,
                             std::optional<double> projectSampleRate) {
    std::vector<StemCheck> checks;
    std::vector<std::string> allNames;
    for (const auto& file : files) allNames.push_back(nameOf(file));

    // 1. Every asked format has a file.
    {
        std::vector<std::string> missing;
        for (const auto format : spec.formats)
            if (std::none_of(files.begin(), files.end(), [&](const MasterFile& f) { return f.format == format; }))
                missing.emplace_back(format.rawValue());
        std::sort(missing.begin(), missing.end());
        if (!missing.empty())
            checks.emplace_back("Every format asked for was written", false, "missing: " + joined(missing));
        else
            checks.emplace_back("Every format asked for was written", !files.empty(), joined(allNames));
    }

    // 2. The uncompressed files.
    std::vector<const MasterFile*> pcm;
    for (const auto& file : files)
        if (file.format == Format::pcm) pcm.push_back(&file);
    if (spec.formats.contains(Format::pcm) && !pcm.empty()) {
        // 2a. File type
        {
            const auto& accepted = spec.fileType.acceptedExtensions();
            std::vector<std::string> wrong;
            for (const auto* f : pcm)
                if (!accepted.contains(lowerExtension(*f))) wrong.push_back(nameOf(*f));
            checks.emplace_back(fmt::format("File format is {}", spec.fileType.rawValue()), wrong.empty(),
                                wrong.empty() ? "all PCM files" : joined(wrong));
        }
        // 2b. Bit depth
        {
            const bool wantsFloat = spec.bitDepth == DeliverySpec::BitDepth::b32float;
            const int depth = spec.bitDepth.rawValue();
            std::vector<std::string> wrong;
            for (const auto* f : pcm) {
                const bool bad = wantsFloat ? !f->isFloat : (f->isFloat || f->bitDepth != depth);
                if (bad)
                    wrong.push_back(nameOf(*f) + ": " + (f->bitDepth ? std::to_string(*f->bitDepth) : std::string("?")));
            }
            checks.emplace_back(wantsFloat ? std::string("Bit depth is 32-bit float")
                                           : fmt::format("Bit depth is {}-bit", depth),
                                wrong.empty(), wrong.empty() ? "all PCM files" : joined(wrong));
        }
        // 2c. Sample rate
        std::optional<double> expected;
        if (auto hz = spec.sampleRate.hz())
            expected = *hz;
        else
            expected = projectSampleRate;
        if (expected) {
            std::vector<std::string> wrong;
            for (const auto* f : pcm)
                if (std::fabs(f->sampleRate - *expected) > 0.5)
                    wrong.push_back(fmt::format("{}: {} Hz", nameOf(*f), whole(f->sampleRate)));
            checks.emplace_back(fmt::format("Sample rate is {} Hz", whole(*expected)), wrong.empty(),
                                wrong.empty() ? "all PCM files" : joined(wrong));
        }
        // 2d. Channels
        {
            const int perMaster = spec.splitChannels ? 2 : 1;
            const std::size_t wanted = static_cast<std::size_t>(perMaster * (spec.alsoVersions.value_or(false) ? 3 : 1));
            const int channels = spec.splitChannels ? 1 : 2;
            std::vector<std::string> counts;
            bool everyOneFits = true;
            for (const auto* f : pcm) {
                counts.push_back(fmt::format("{} ch", f->channels));
                everyOneFits = everyOneFits && f->channels == channels;
            }
            checks.emplace_back(spec.splitChannels ? "Split into one file per channel" : "One interleaved file",
                                pcm.size() == wanted && everyOneFits,
                                fmt::format("{} PCM file(s), {}", pcm.size(), joined(counts)));
        }
        // 2e. Clipping (integer files only)
        {
            std::vector<std::string> clipping;
            double loudest = -std::numeric_limits<double>::infinity();
            for (const auto* f : pcm) {
                loudest = std::max(loudest, f->peakDb);
                if (!f->isFloat && f->peakDb >= -0.01)
                    clipping.push_back(fmt::format("{} peaks at {:.2f} dBFS", nameOf(*f), f->peakDb));
            }
            checks.emplace_back("No clipping", clipping.empty(),
                                clipping.empty() ? fmt::format("peaks at {:.1f} dBFS", loudest) : joined(clipping),
                                true);
        }
    }

    // 3. MP3 bit rate
    const bool anyMP3 =
        std::any_of(files.begin(), files.end(), [](const MasterFile& f) { return f.format == Format::mp3; });
    if (spec.formats.contains(Format::mp3) && anyMP3) {
        const int asked = spec.mp3BitRate;
        std::vector<std::string> low, all;
        for (const auto& f : files) {
            if (f.format != Format::mp3) continue;
            all.push_back(fmt::format("{}: {} kbps", nameOf(f), f.bitRate.value_or(0)));
            if (f.bitRate.value_or(0) < asked - 8)
                low.push_back(nameOf(f) + " was made at " +
                              (f.bitRate ? fmt::format("{} kbps", *f.bitRate) : std::string("an unknown rate")));
        }
        const std::string name = fmt::format("MP3 at {} kbps", asked);
        if (!low.empty())
            checks.emplace_back(name, false,
                                joined(low) + fmt::format(" \u2014 set {} kbps for MP3 in Logic's Bounce window; "
                                                          "{} can't set it there yet",
                                                          asked, Product::name()));
        else
            checks.emplace_back(name, true, joined(all));
    }

    // 4. Not silent
    {
        std::vector<std::string> silent;
        for (const auto& f : files)
            if (f.peakDb < -70) silent.push_back(nameOf(f));
        if (!silent.empty())
            checks.emplace_back("Not silent", false, joined(silent));
        else
            checks.emplace_back("Not silent", !files.empty(), "every file has signal");
    }

    // 5. Equal lengths
    if (files.size() >= 2) {
        const auto [shortest, longest] = std::minmax_element(
            files.begin(), files.end(), [](const MasterFile& a, const MasterFile& b) { return a.seconds < b.seconds; });
        checks.emplace_back("Every file is the same length", longest->seconds - shortest->seconds < 0.25,
                            fmt::format("{:.2f}\u2013{:.2f} s", shortest->seconds, longest->seconds));
    }
    return checks;
}

}  // namespace tavrel::MasterVerifier
