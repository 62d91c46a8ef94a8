// Stems from Live: every track rendered through Live's export window, the
// files of the tracks to deliver named after them, the rest set aside, then
// read back and checked.

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/StemExport/StemExportResult.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tavrel {

namespace fs = std::filesystem;

ExportRun::Report LiveExportEnvironment::exportStems(const StemRequest& request) {
    if (request.method == StemMethod::bounceInPlace) return notDone("Printing tracks in place");
    if (auto problem = LiveExport::versionProblem(pid_)) return {false, *problem};
    std::vector<AbletonBridge::Track> tracks;
    {
        auto connection = AbletonBridge::connect(AbletonBridge::directory(), ioTimeout, turnTimeout);
        if (!connection) return {false, std::string(scriptSentence)};
        auto read = (*connection)->tracks();
        if (!read) return {false, std::string(scriptSentence)};
        tracks = std::move(*read);
    }
    const bool throughMaster = request.method == StemMethod::throughMaster;
    const bool groups = request.method == StemMethod::groups || (throughMaster && request.soloGroups);

    auto fileType = throughMaster ? request.master.fileType : request.spec.fileType;
    auto bitDepth = throughMaster ? request.master.bitDepth : request.spec.bitDepth;
    std::optional<int> rate = request.spec.convertToRate;
    if (throughMaster && request.master.sampleRate != MasterSpec::SampleRate::project)
        rate = request.master.sampleRate.hz();
    const auto dither = throughMaster && bitDepth != DeliverySpec::BitDepth::b32float ? request.master.dither
                                                                                       : MasterSpec::Dither(MasterSpec::Dither::none);
    const auto normalize = throughMaster ? request.master.normalize : request.spec.normalize;
    DeliverySpec spec = request.spec;
    spec.fileType = fileType;
    spec.bitDepth = bitDepth;

    std::vector<std::string> notes;
    if (normalize == DeliverySpec::Normalize::overloadProtectionOnly)
        notes.emplace_back("normalize: Live has only on or off \u2014 left off, as overload protection only "
                           "normalises a stem that clips");
    if (!throughMaster) {
        if (!request.spec.alignToProjectLength)
            notes.emplace_back("length: Live renders every stem over the same range \u2014 nothing is trimmed");
        if (!request.spec.includeAudioTail)
            notes.emplace_back("audio tails: one bar past the last clip is always rendered");
    }
    if (fileType == DeliverySpec::FileType::caf)
        return {false, "Live exports WAV or AIFF \u2014 choose one of those for the stems."};

    const auto choice = groups ? LiveExport::chooseGroupStems(tracks)
                               : LiveExport::chooseTracks(tracks, request.method == StemMethod::chosenTracks
                                                                      ? std::optional(request.chosen)
                                                                      : std::nullopt);
    const std::string_view side = groups ? StemRequest::groupsAsideFolder
                                  : request.method == StemMethod::chosenTracks ? StemRequest::unchosenAsideFolder
                                                                               : "_not delivered (do not import)";
    if (choice.exported.empty())
        return {false, "No track to export: none has clips and is heard.", {}, choice.leftOut};

    const std::string name = setName();
    std::optional<fs::path> folder;
    try {
        folder = StemExporter::makeDestination(request.parent, name, "stems");
    } catch (const std::exception&) {
        return {false, "Could not create the stems folder."};
    }
    const auto startedAt = platform::clock().monotonicNow();

    LiveExportWindowSettings settings;
    settings.renderedTrack = "All Individual Tracks";
    settings.includeReturnsAndMain = throughMaster;
    settings.pcmFileType = fileType == DeliverySpec::FileType::aiff ? "AIFF" : "WAV";
    settings.bitDepth = std::to_string(16 + 8 * static_cast<int>(static_cast<DeliverySpec::BitDepth::Case>(bitDepth)));
    settings.sampleRate = rate;
    settings.dither = dither;
    settings.normalize = normalize == DeliverySpec::Normalize::on;
    settings.encodeMP3 = false;
    settings.expectedFiles = static_cast<int>(choice.exported.size());

    auto result = exportThroughWindow(settings, name, *folder);
    if (result.failure) return {false, *result.failure, {}, result.lines, *folder, listing(*folder)};

    auto named = matchFiles(result.files, *folder, LiveExport::trackNames(tracks), choice.exported, side);
    std::vector<std::string> lines;
    for (const auto& entry : choice.leftOut) lines.push_back(std::string(ExportRun::leftOutPrefix) + entry);
    lines.insert(lines.end(), named.lines.begin(), named.lines.end());
    lines.insert(lines.end(), notes.begin(), notes.end());

    std::vector<std::string> delivered;
    for (const auto& track : choice.exported)
        if (named.delivered.contains(track)) delivered.push_back(track);
    std::vector<std::string> blanks;
    if (spec.skipBlankStems) {
        blanks = StemExporter::moveBlankStems(*folder, spec);
        for (auto& line : StemExporter::blankStemNotes(blanks)) lines.push_back(std::move(line));
    }
    const auto rates = StemExporter::convertRates(*folder, spec);
    if (rates.note) lines.push_back(*rates.note);
    for (const auto& problem : rates.problems) lines.push_back("not converted \u2014 " + problem);

    StemVerifier::Inputs inputs{*folder, spec, std::nullopt, {}, {}, {}, {}};
    if (rate)
        inputs.projectSampleRate = *rate;
    else if (result.sampleRate)
        inputs.projectSampleRate = *result.sampleRate;
    std::vector<std::string> kept;
    for (const auto& track : delivered)
        if (std::ranges::find(blanks, named.delivered.at(track).filename().string()) == blanks.end()) kept.push_back(track);
    inputs.trackNames = kept;
    inputs.tracksWithRegions = blanks.empty() ? kept : std::vector<std::string>{};
    inputs.setAsideBlanks = blanks;
    auto verification = StemVerifier::verify(inputs);
    auto checks = verification.checks;
    if (rates.check) checks.push_back(*rates.check);
    if (result.lengthLine) {
        std::vector<Measured> measured;
        for (const auto& file : verification.files) measured.push_back({file.fileName, file.seconds});
        checks.push_back(lengthCheck(*result.lengthLine, measured, result.seconds));
    }

    std::vector<std::string> readBack{"Live " + liveVersion().value_or("12") +
                                      ", File \u203A Export Audio/Video, all individual tracks" +
                                      (throughMaster ? " with the returns and Main's effects" : "")};
    readBack.insert(readBack.end(), result.lines.begin(), result.lines.end());
    readBack.insert(readBack.end(), lines.begin(), lines.end());
    StemExportResult stemResult;
    stemResult.folder = *folder;
    stemResult.files = verification.files;
    stemResult.checks = checks;
    stemResult.settingsReadBack = readBack;
    stemResult.elapsedSeconds = std::chrono::duration<double>(platform::clock().monotonicNow() - startedAt).count();
    (void)StemExporter::writeReadMe(stemResult, spec, name, "Live");

    const auto failures = StemVerifier::failures(checks);
    const auto warnings = StemVerifier::warnings(checks);
    const bool ok = !checks.empty() && StemVerifier::allPass(checks);
    const std::string word = groups ? "group stem(s)" : "stem(s)";
    std::string summary;
    if (ok && warnings.empty())
        summary = fmt::format("Exported {} {} from Live, and every check passed.", kept.size(), word);
    else if (ok)
        summary = fmt::format("Exported {} {} from Live, {} warning{}.", kept.size(), word, warnings.size(),
                              warnings.size() == 1 ? "" : "s");
    else
        summary = fmt::format("Exported the {} from Live, but {} check(s) did not pass.", word, failures.size());

    ExportRun::Report report;
    report.ok = ok;
    report.summary = summary;
    report.details = failures;
    report.details.insert(report.details.end(), warnings.begin(), warnings.end());
    report.details.insert(report.details.end(), lines.begin(), lines.end());
    report.details.insert(report.details.end(), result.lines.begin(), result.lines.end());
    report.folder = *folder;
    for (const auto& track : kept) report.files.push_back(named.delivered.at(track));
    report.checks = checks;
    for (const auto& file : verification.files) report.measured.push_back(file.describe());
    return report;
}

}  // namespace tavrel
