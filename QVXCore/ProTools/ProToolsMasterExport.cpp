#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/MasterReport.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Master/MasterVerifier.h"
#include "QVXCore/ProTools/ProToolsFileNames.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemSum.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace fs = std::filesystem;
using Env = ProToolsExportEnvironment;
using Report = ExportRun::Report;
using Failure = PTSLClient::Failure;

namespace {

std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

bool isLinedUp(const fs::path& file) {
    const auto ext = lowerExtension(file);
    return ext == "wav" || ext == "aif" || ext == "aiff";
}

std::optional<MasterSpec::Format> formatOf(const fs::path& file) {
    const auto ext = lowerExtension(file);
    if (ext == "wav" || ext == "aif" || ext == "aiff" || ext == "caf") return MasterSpec::Format::pcm;
    if (ext == "mp3") return MasterSpec::Format::mp3;
    if (ext == "m4a") return MasterSpec::Format::aac;
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

bool flag(const std::optional<bool>& value) { return value.value_or(false); }

}  // namespace

PTSLClient::Result<void> Env::encodeAAC(const URL& source, const URL& destination, int kbps) {
    auto input = platform::AudioFile::open(source);
    if (!input) return std::unexpected(Failure::local(input.error().message));
    platform::AudioFormat format;
    format.fileType = platform::AudioFileType::m4a;
    format.sampleRate = input->sampleRate();
    format.channels = input->channels();
    format.bitDepth = 0;  // AAC, not Apple Lossless
    format.isFloat = false;
    format.bitRate = kbps * 1000;
    auto output = platform::AudioFileWriter::create(destination, format);
    if (!output) return std::unexpected(Failure::local(output.error().message));
    auto buffer = input->makeBuffer(65'536);
    if (!buffer) return std::unexpected(Failure::wire("no buffer for the AAC encoder"));
    while (input->position() < input->length()) {
        auto read = input->read(*buffer);
        if (!read) return std::unexpected(Failure::local(read.error().message));
        if (*read == 0) break;
        if (auto written = output->write(*buffer); !written) return std::unexpected(Failure::local(written.error().message));
    }
    if (auto closed = output->close(); !closed) return std::unexpected(Failure::local(closed.error().message));
    return {};
}

void Env::moveFilesToTrash(const ProTools::Bounce& bounce) {
    for (const auto& file : bounce.files) (void)Files::moveToTrash(file);
}

std::vector<Env::URL> Env::stemFilesToLineUp(const URL& stemsFolder) {
    std::vector<URL> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(stemsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !isLinedUp(it->path())) continue;
        // Only the part below the stems folder counts: the folder itself may
        // sit anywhere, "_" names included.
        const auto below = it->path().lexically_relative(stemsFolder);
        const bool aside = std::any_of(below.begin(), below.end(),
                                       [](const fs::path& part) { return part.string().starts_with("_"); });
        if (!aside) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

Report Env::exportMaster(const MasterSpec& spec, const URL& parent, const std::string& projectName,
                         const std::optional<URL>& stemsFolder) {
    if (DriveStop::pressedAt()) return Report(false, std::string(DriveStop::message));
    if (spec.formats.contains(MasterSpec::Format::mp3))
        return Report(false, "MP3 isn't made from Pro Tools yet \u2014 choose PCM or AAC for the master.");
    if (spec.formats.contains(MasterSpec::Format::pcm) && !ProTools::BounceFormat::forMaster(spec))
        return Report(false, "Pro Tools bounces WAV or AIFF \u2014 choose one of those for the master.");

    URL folder;
    if (stemsFolder) {
        folder = *stemsFolder / "Master";
        std::error_code ec;
        fs::create_directories(folder, ec);
    } else {
        try {
            folder = StemExporter::makeDestination(parent, projectName, "master");
        } catch (const fs::filesystem_error& error) {
            return Report(false, "Could not create the master's folder: " + error.code().message());
        } catch (const std::exception& error) {
            return Report(false, std::string("Could not create the master's folder: ") + error.what());
        }
    }
    const auto started = platform::clock().monotonicNow();
    std::optional<double> rate;
    if (auto read = pt_->sessionSampleRate()) rate = *read;
    const auto safeName = ProToolsFileNames::fileSafeName(projectName);

    std::vector<URL> bounced;
    std::vector<std::string> bounceNotes;
    auto body = runUnderAnswerer([&] { return bounceMaster(spec, projectName, bounced, folder, safeName, bounceNotes, rate); });
    if (!body) return Report(false, bounceFailureText(body.error()), {}, answerer_->takeLines(), folder, bounced);

    std::vector<URL> lineUp;
    for (const auto& file : bounced)
        if (isLinedUp(file)) lineUp.push_back(file);
    if (stemsFolder)
        for (const auto& file : stemFilesToLineUp(*stemsFolder))
            if (std::find(lineUp.begin(), lineUp.end(), file) == lineUp.end()) lineUp.push_back(file);
    std::optional<std::string> endedEarly;
    if (const auto extended = ProTools::padToLongest(lineUp); !extended.empty())
        endedEarly = fmt::format("{} file(s) ended early and were extended with silence to the mix's length: {}",
                                 extended.size(), joined(extended));

    std::vector<MasterFile> masterFiles;
    for (const auto& file : bounced)
        if (auto format = formatOf(file))
            if (auto measured = MasterFile::read(file, *format)) masterFiles.push_back(*measured);

    std::vector<std::string> notes = answerer_->takeLines();
    notes.insert(notes.end(), bounceNotes.begin(), bounceNotes.end());
    if (endedEarly) notes.push_back(*endedEarly);
    if (spec.wantsIntegerPCM() && spec.dither != MasterSpec::Dither::none && spec.bitDepth == DeliverySpec::BitDepth::b16)
        notes.push_back("Pro Tools' bounce adds no dither: put a dither plug-in last on the master if the 16-bit file "
                        "needs it.");
    if (spec.normalize != DeliverySpec::Normalize::off)
        notes.push_back("Pro Tools' bounce does not normalise; the file is at the mix's own level.");

    // A click the stems left out but the mix carries.
    std::vector<std::string> clicks;
    if (auto tracks = pt_->tracks())
        for (const auto& track : *tracks)
            if (track.type.find("Aux") != std::string::npos && ProTools::isClickTrackName(track.name) &&
                !flag(track.isMuted) && !flag(track.isInactive))
                clicks.push_back(track.name);
    const auto mix = std::find_if(bounced.begin(), bounced.end(), [](const URL& file) {
        const auto name = file.filename().string();
        return isLinedUp(file) && name.find("Instrumental") == std::string::npos &&
               name.find("A Cappella") == std::string::npos;
    });
    if (!clicks.empty() && mix != bounced.end()) {
        std::vector<URL> stems;
        for (const auto& file : lineUp)
            if (std::find(bounced.begin(), bounced.end(), file) == bounced.end()) stems.push_back(file);
        if (StemSum::gapWindows(stems, *mix, 2) >= 2)
            notes.push_back("Warning \u2014 A click track plays in the mix: " + joined(clicks) +
                            ". Mute it in Pro Tools and export again if it shouldn't.");
    }

    MasterBounceResult result;
    result.folder = folder;
    result.files = masterFiles;
    result.checks = MasterVerifier::check(masterFiles, spec, rate);
    result.settingsReadBack.push_back("Pro Tools, offline bounce of " +
                                      (source_ ? source_->name : std::string("the main output")));
    result.elapsedSeconds = platform::Seconds(platform::clock().monotonicNow() - started).count();
    if (stemsFolder) MasterReport::appendSection(result, spec, *stemsFolder);

    Report report;
    report.ok = !result.failure && !result.checks.empty() && StemVerifier::allPass(result.checks);
    report.summary = result.summary();
    report.details = StemVerifier::failures(result.checks);
    for (auto& line : StemVerifier::warnings(result.checks)) report.details.push_back(std::move(line));
    report.details.insert(report.details.end(), notes.begin(), notes.end());
    report.folder = folder;
    for (const auto& file : masterFiles) {
        report.files.push_back(file.url);
        report.measured.push_back(file.describe());
    }
    report.checks = result.checks;
    return report;
}

PTSLClient::Result<void> Env::bounceMaster(const MasterSpec& spec, const std::string& sessionName,
                                           std::vector<URL>& bounced, const URL& folder, const std::string& safeName,
                                           std::vector<std::string>& notes, std::optional<double> rate) {
    const auto pcm = ProTools::BounceFormat::forMaster(spec);
    if (spec.formats.contains(MasterSpec::Format::pcm) && pcm) {
        auto bounce = pt_->exportMix(sessionName, source_, bounceTimeout, preferredMixSources(), *pcm, 0, 0, true);
        if (!bounce) return std::unexpected(bounce.error());
        for (const auto& file : bounce->files)
            if (auto moved = moveBouncedFile(file, folder, safeName, *bounce)) bounced.push_back(*moved);
        takeSource(bounce->source);
        if (spec.alsoVersions.value_or(false)) {
            auto versions = makeVersions(*pcm, folder, safeName, bounced);
            if (!versions) return std::unexpected(versions.error());
            notes = std::move(*versions);
        }
    }
    if (!spec.formats.contains(MasterSpec::Format::aac)) return {};
    const double aacRate = rate.value_or(48'000);
    ProTools::BounceFormat format{"EM_WAV", "Bit24", aacRate > 48'000 ? "SR_48000" : "SR_None", false};
    auto bounce = pt_->exportMix(sessionName + " for AAC", source_, bounceTimeout, preferredMixSources(), format, 0, 0, true);
    if (!bounce) return std::unexpected(bounce.error());
    takeSource(bounce->source);
    if (bounce->files.empty()) return std::unexpected(Failure::wire("the bounce for AAC wrote no file"));
    const URL m4a = folder / (safeName + ".m4a");
    auto encoded = encodeAAC(bounce->files.front(), m4a, spec.aacBitRate);
    if (encoded) bounced.push_back(m4a);
    moveFilesToTrash(*bounce);
    return encoded;
}

PTSLClient::Result<std::vector<std::string>> Env::makeVersions(const ProTools::BounceFormat& format, const URL& folder,
                                                               const std::string& baseName, std::vector<URL>& files) {
    auto tracks = pt_->tracks();
    if (!tracks) return std::unexpected(tracks.error());
    const auto vocals = vocalTrackNames(*tracks);
    if (vocals.empty()) return std::vector<std::string>{"no vocal tracks found by name \u2014 no instrumental or a cappella made"};
    const auto& client = *pt_->client();
    if (client.serverVersion <= 0 || !client.release || *client.release < 202312)
        return std::vector<std::string>{"the instrumental and a cappella need Pro Tools 2023.12 or newer"};

    const auto bounceAs = [&](const std::string& suffix) -> PTSLClient::Result<void> {
        auto bounce = pt_->exportMix(baseName + suffix, source_, bounceTimeout, preferredMixSources(), format, 0, 0, true);
        if (!bounce) return std::unexpected(bounce.error());
        for (const auto& file : bounce->files)
            if (auto moved = moveBouncedFile(file, folder, baseName + suffix, *bounce)) files.push_back(*moved);
        return {};
    };

    // Instrumental: the vocals muted for the one bounce.
    if (auto muted = pt_->setTrackMute(vocals, true); !muted) return std::unexpected(muted.error());
    if (auto made = bounceAs(" Instrumental"); !made) {
        (void)pt_->setTrackMute(vocals, false);
        return std::unexpected(made.error());
    }
    if (auto unmuted = pt_->setTrackMute(vocals, false); !unmuted) {
        (void)pt_->setTrackMute(vocals, false);
        return std::unexpected(unmuted.error());
    }

    // A cappella: vocals soloed, the other auxes kept audible, clicks muted;
    // only what this turned on is turned off again.
    const auto keep = client.release >= 202403 ? ProTools::auxTracksToKeep(*tracks, vocals) : std::vector<std::string>{};
    std::vector<std::string> clicks;
    for (const auto& track : *tracks)
        if (track.type.find("Aux") != std::string::npos && ProTools::isClickTrackName(track.name) && !flag(track.isMuted))
            clicks.push_back(track.name);
    const auto unsafe = [&] {
        if (!keep.empty()) (void)pt_->setTrackSoloSafe(keep, false);
    };
    const auto unclick = [&] {
        if (!clicks.empty()) (void)pt_->setTrackMute(clicks, false);
    };
    if (!keep.empty())
        if (auto safe = pt_->setTrackSoloSafe(keep, true); !safe) {
            unsafe();
            return std::unexpected(safe.error());
        }
    if (!clicks.empty())
        if (auto muted = pt_->setTrackMute(clicks, true); !muted) {
            unclick();
            unsafe();
            return std::unexpected(muted.error());
        }
    if (auto soloed = pt_->setTrackSolo(vocals, true); !soloed) {
        (void)pt_->setTrackSolo(vocals, false);
        unclick();
        unsafe();
        return std::unexpected(soloed.error());
    }
    if (auto made = bounceAs(" A Cappella"); !made) {
        (void)pt_->setTrackSolo(vocals, false);
        unclick();
        unsafe();
        return std::unexpected(made.error());
    }
    if (auto unsoloed = pt_->setTrackSolo(vocals, false); !unsoloed) {
        (void)pt_->setTrackSolo(vocals, false);
        unclick();
        unsafe();
        return std::unexpected(unsoloed.error());
    }
    unclick();
    unsafe();
    return std::vector<std::string>{fmt::format("instrumental and a cappella made: {} vocal track(s) \u2014 {}",
                                                vocals.size(), joined(vocals))};
}

}  // namespace tavrel
