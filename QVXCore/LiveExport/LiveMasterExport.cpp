// The master from Live: Main rendered once through Live's export window as
// WAV or AIFF (and Live's own MP3), AAC made from the PCM file afterwards,
// every file named after the master, measured and checked.

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/MasterReport.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Master/MasterVerifier.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <mutex>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::mutex encoderLock;
LiveExportEnvironment::AACEncoder& installedEncoder() {
    static LiveExportEnvironment::AACEncoder encoder;
    return encoder;
}

std::string extensionOf(const fs::path& file) {
    auto extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

std::expected<void, std::string> encodeWithAudioLayer(const fs::path& source, const fs::path& target, int kbps) {
    auto file = platform::AudioFile::open(source);
    if (!file) return std::unexpected(file.error().message);
    platform::AudioFormat format;
    format.fileType = platform::AudioFileType::m4a;
    format.sampleRate = file->format().sampleRate;
    format.channels = file->channels();
    format.bitDepth = 0;
    format.isFloat = false;
    format.bitRate = kbps * 1000;
    // Written beside the target under a hidden name, which it takes only whole.
    const auto partial = target.parent_path() / ("." + target.stem().string() + ".encoding.m4a");
    auto writer = platform::AudioFileWriter::create(partial, format);
    if (!writer) return std::unexpected(writer.error().message);
    auto buffer = file->makeBuffer(65536);
    if (!buffer) return std::unexpected("no memory");
    while (file->position() < file->length()) {
        const auto got = file->read(*buffer);
        if (!got) return std::unexpected(got.error().message);
        if (*got == 0) break;
        if (auto written = writer->write(*buffer); !written) return std::unexpected(written.error().message);
    }
    if (auto closed = writer->close(); !closed) return std::unexpected(closed.error().message);
    std::error_code error;
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, error);
        return std::unexpected("the AAC file could not take its name");
    }
    return {};
}

}  // namespace

void LiveExportEnvironment::setAACEncoderForTests(AACEncoder encoder) {
    std::lock_guard lock(encoderLock);
    installedEncoder() = std::move(encoder);
}

std::expected<void, std::string> LiveExportEnvironment::encodeAAC(const fs::path& source, const fs::path& target,
                                                                  int kbps) {
    AACEncoder encoder;
    {
        std::lock_guard lock(encoderLock);
        encoder = installedEncoder();
    }
    if (encoder) return encoder(source, target, kbps);
    return encodeWithAudioLayer(source, target, kbps);
}

ExportRun::Report LiveExportEnvironment::exportMaster(const MasterSpec& spec, const fs::path& parent,
                                                      const std::string& projectName,
                                                      const std::optional<fs::path>& stemsFolder) {
    if (DriveStop::isPressed()) return {false, std::string(DriveStop::message)};
    if (auto problem = LiveExport::versionProblem(pid_)) return {false, *problem};
    const bool pcm = spec.formats.contains(MasterSpec::Format::pcm);
    const bool aac = spec.formats.contains(MasterSpec::Format::aac);
    const bool mp3 = spec.formats.contains(MasterSpec::Format::mp3);
    if (pcm && spec.fileType == DeliverySpec::FileType::caf)
        return {false, "Live exports WAV or AIFF \u2014 choose one of those for the master."};

    std::string fileName = projectName;
    for (auto& c : fileName)
        if (c == '/' || c == ':') c = '_';

    fs::path folder;
    if (stemsFolder) {
        folder = *stemsFolder / "Master";
        std::error_code error;
        fs::create_directories(folder, error);
    } else {
        try {
            folder = StemExporter::makeDestination(parent, projectName, "master");
        } catch (const std::exception& error) {
            return {false, std::string("Could not create the master's folder: ") + error.what()};
        }
    }
    const auto startedAt = platform::clock().monotonicNow();

    LiveExportWindowSettings settings;
    settings.renderedTrack = "Main";
    settings.includeReturnsAndMain = false;
    if (pcm || aac) settings.pcmFileType = spec.fileType == DeliverySpec::FileType::aiff ? "AIFF" : "WAV";
    settings.bitDepth =
        pcm ? std::to_string(16 + 8 * static_cast<int>(static_cast<DeliverySpec::BitDepth::Case>(spec.bitDepth)))
            : std::string("24");
    settings.sampleRate = spec.sampleRate.hz();
    settings.dither = pcm && spec.bitDepth != DeliverySpec::BitDepth::b32float ? spec.dither
                                                                                : MasterSpec::Dither(MasterSpec::Dither::none);
    settings.normalize = spec.normalize != DeliverySpec::Normalize::off;
    settings.encodeMP3 = mp3;
    settings.expectedFiles = (pcm || aac ? 1 : 0) + (mp3 ? 1 : 0);

    auto result = exportThroughWindow(settings, fileName, folder);
    if (result.failure) return {false, *result.failure, {}, result.lines, folder};

    std::vector<std::string> lines = result.lines;
    if (spec.normalize == DeliverySpec::Normalize::overloadProtectionOnly)
        lines.emplace_back("normalize: Live has only on or off \u2014 on, for overload protection");

    std::vector<fs::path> files;
    for (const auto& file : result.files) {
        const auto target = folder / (fileName + "." + extensionOf(file));
        if (fs::weakly_canonical(file) == fs::weakly_canonical(target)) {
            files.push_back(file);
            continue;
        }
        std::error_code error;
        if (fs::exists(target, error) && !Files::moveToTrash(target)) {
            // The Trash refused the older master: it stays, and Live's file
            // keeps its own name beside it.
            lines.push_back("an older " + target.filename().string() +
                            " could not go to the Trash, so it was kept and Live's file keeps its name " +
                            file.filename().string());
            files.push_back(file);
            continue;
        }
        files.push_back(Files::moveNoReplace(file, target) ? target : file);
    }

    if (aac) {
        const auto source = std::ranges::find_if(files, [](const fs::path& f) {
            const auto e = extensionOf(f);
            return e == "wav" || e == "aif" || e == "aiff";
        });
        if (source != files.end()) {
            const auto pcmFile = *source;
            const auto target = folder / (fileName + ".m4a");
            const auto upper = Text::uppercased(extensionOf(pcmFile));
            if (result.sampleRate && *result.sampleRate > 48000) {
                lines.push_back(fmt::format(
                    "AAC not made: Apple's AAC encoder stops at 48 kHz, and the mix is at {} Hz", *result.sampleRate));
            } else if (encodeAAC(pcmFile, target, spec.aacBitRate)) {
                files.push_back(target);
                lines.push_back(fmt::format("AAC made from the {} with Apple's encoder at {} kbps", upper,
                                            spec.aacBitRate));
            } else {
                lines.push_back("AAC could not be made from the " + upper);
            }
            if (!pcm) {
                (void)Files::moveToTrash(pcmFile);
                std::erase(files, pcmFile);
            }
        }
    }

    std::vector<MasterFile> measured;
    for (const auto& file : files) {
        const auto e = extensionOf(file);
        std::optional<MasterSpec::Format> format;
        if (e == "wav" || e == "aif" || e == "aiff" || e == "caf") format = MasterSpec::Format::pcm;
        if (e == "mp3") format = MasterSpec::Format::mp3;
        if (e == "m4a") format = MasterSpec::Format::aac;
        if (!format) continue;
        if (auto read = MasterFile::read(file, *format)) measured.push_back(*read);
    }
    auto checks = MasterVerifier::check(
        measured, spec, result.sampleRate ? std::optional<double>(*result.sampleRate) : std::nullopt);
    if (result.lengthLine) {
        std::vector<Measured> lengths;
        for (const auto& file : measured) lengths.push_back({file.url.filename().string(), file.seconds});
        checks.push_back(lengthCheck(*result.lengthLine, lengths, result.seconds));
    }

    MasterBounceResult bounce;
    bounce.folder = folder;
    bounce.files = measured;
    bounce.checks = checks;
    bounce.settingsReadBack = {"Live " + liveVersion().value_or("12") + ", File \u203A Export Audio/Video, Main"};
    bounce.settingsReadBack.insert(bounce.settingsReadBack.end(), lines.begin(), lines.end());
    bounce.elapsedSeconds = std::chrono::duration<double>(platform::clock().monotonicNow() - startedAt).count();
    if (stemsFolder) MasterReport::appendSection(bounce, spec, *stemsFolder);

    ExportRun::Report report;
    report.ok = !checks.empty() && StemVerifier::allPass(checks);
    report.summary = bounce.summary();
    report.details = StemVerifier::failures(checks);
    const auto warnings = StemVerifier::warnings(checks);
    report.details.insert(report.details.end(), warnings.begin(), warnings.end());
    report.details.insert(report.details.end(), bounce.settingsReadBack.begin() + 1, bounce.settingsReadBack.end());
    report.folder = folder;
    for (const auto& file : measured) {
        report.files.push_back(file.url);
        report.measured.push_back(file.describe());
    }
    report.checks = checks;
    return report;
}

}  // namespace tavrel
