#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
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

namespace {

std::string countText(std::size_t n, std::string_view noun) {
    return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

void makeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);  // a move into it fails later if it is really missing
}

}  // namespace

struct ProToolsExportEnvironment::StemRun {
    DeliverySpec spec = DeliverySpec::mixEngineer();
    std::string sessionName;
    fs::path destination;
    ProTools::BounceFormat format;
    std::vector<PTTrack> folders;
    std::vector<PTTrack> buses;
    long long firstFolder = 1, firstBus = 1, total = 0;
    std::vector<fs::path> otherFiles;
    std::vector<std::string> details;
};

Report Env::exportStems(const StemRequest& request) {
    if (request.method == StemMethod::bounceInPlace) return unsupportedStep("Printing in place");
    if (auto problem = stemsReleaseProblem(*pt_->client())) return Report(false, *problem);

    const bool folderSolo = request.method == StemMethod::groups ||
                            (request.method == StemMethod::throughMaster && request.soloGroups);
    std::optional<double> sessionRate;
    if (auto rate = pt_->sessionSampleRate()) sessionRate = *rate;
    std::optional<ProTools::BounceFormat> format;
    std::optional<double> expectedRate = sessionRate;
    if (request.method == StemMethod::throughMaster) {
        format = ProTools::BounceFormat::forMaster(request.master);
        if (auto hz = request.master.sampleRate.hz()) expectedRate = *hz;
    } else {
        format = ProTools::BounceFormat::forDelivery(request.spec);
    }
    if (!format) return Report(false, "Pro Tools bounces WAV or AIFF \u2014 choose one of those for the stems.");

    const auto tracks = pt_->tracks();
    if (!tracks) return Report(false, "Pro Tools' track list could not be read.");
    const Choice choice = folderSolo ? stemFolders(*tracks)
                                     : stemTracks(*tracks, request.method == StemMethod::chosenTracks
                                                               ? std::optional(request.chosen)
                                                               : std::nullopt);
    if (choice.names.empty())
        return Report(false, "No track to bounce: none has clips and is heard.", {}, choice.leftOut);

    StemRun run;
    run.spec = request.spec;
    run.format = *format;
    run.sessionName = "Session";
    if (auto name = pt_->sessionName(); name && *name) run.sessionName = **name;
    try {
        run.destination = StemExporter::makeDestination(request.parent, run.sessionName, "stems");
    } catch (const std::exception&) {
        return Report(false, "Could not create the stems folder.");
    }
    if (!folderSolo) {
        run.buses = busTracks(*tracks);
        run.folders = routingFolderTracks(*tracks);
    }
    const bool sorted = run.spec.sortIntoFolders;
    const fs::path tracksFolder =
        sorted && (!run.buses.empty() || !run.folders.empty()) ? run.destination / "Tracks" : run.destination;
    makeFolder(tracksFolder);
    const auto started = platform::clock().monotonicNow();

    const long long n = static_cast<long long>(choice.names.size());
    const long long f = static_cast<long long>(run.folders.size());
    const long long b = static_cast<long long>(run.buses.size());
    run.total = n + f + b;
    const long long mainTotal = sorted ? n : run.total;
    run.firstFolder = sorted ? 1 : n + 1;
    run.firstBus = sorted ? 1 : n + f + 1;

    // Main stems.
    std::vector<std::string> failed;
    const auto note = [&](const std::string& name, const std::string& reason) { noteFailedTrack(name, reason, failed); };
    auto bounced = runUnderAnswerer([&] {
        return pt_->bounceTracks(choice.names, source_, preferredMixSources(), bounceTimeout, run.format,
                                 [](const std::string&) {}, note);
    });
    if (!bounced) {
        Report report(false, bounceFailureText(bounced.error()), {}, answerer_->takeLines(), tracksFolder);
        return report;
    }
    // A question nobody may answer stops every later bounce too, though the
    // tracks it held were only noted as failed.
    if (auto stuck = answerer_->stuckText())
        return Report(false, bounceFailureText(PTSLClient::Failure::wire(*stuck)), {}, answerer_->takeLines(),
                      tracksFolder);
    const auto safeSession = ProToolsFileNames::fileSafeName(run.sessionName);
    std::vector<fs::path> trackFiles;
    for (const auto& [name, bounce] : *bounced) {
        const auto at = std::find(choice.names.begin(), choice.names.end(), name);
        const long long number = at == choice.names.end() ? 1 : (at - choice.names.begin()) + 1;
        const auto base = DeliverySpec::stemFileName(ProToolsFileNames::fileSafeName(name), number, mainTotal,
                                                     safeSession, run.spec.nameStyle);
        for (const auto& file : bounce.files) {
            if (auto moved = moveBouncedFile(file, tracksFolder, base, bounce)) trackFiles.push_back(*moved);
            else run.details.push_back(fmt::format("Warning \u2014 {} could not take the name \"{}\"; it stays in "
                                                   "\"Bounced Files\"",
                                                   file.filename().string(), base));
        }
        takeSource(bounce.source);
    }
    std::vector<std::string> spannedNames;
    for (const auto& pair : spannedBounces(*bounced)) spannedNames.push_back(pair.first);

    if (DriveStop::pressedAt())
        return Report(false,
                      fmt::format("Stopped: you pressed Esc. {} of {} stem(s) were bounced; they are in the folder.",
                                  bounced->size(), choice.names.size()),
                      {}, {}, tracksFolder, trackFiles);

    std::vector<std::string> details;
    for (const auto& entry : failed) details.push_back("left out \u2014 " + entry + " (tried twice)");
    for (const auto& line : choice.leftOut) details.push_back("left out \u2014 " + line);
    for (auto& line : answerer_->takeLines()) details.push_back(std::move(line));
    if (!spannedNames.empty())
        details.push_back(countText(spannedNames.size(), "stem") +
                          " bounced only where their track plays, placed at full length: " + joined(spannedNames, ", "));
    for (auto& line : run.details) details.push_back(std::move(line));
    run.details = std::move(details);

    bool allSilent = false;
    if (run.spec.skipBlankStems) {
        const auto blank = moveBlankStems(tracksFolder);
        for (auto& line : blankStemLines(blank)) run.details.push_back(std::move(line));
        allSilent = !trackFiles.empty() && blank.size() >= trackFiles.size();
    }

    folderAndBusStems(run);

    // Line-up.
    std::vector<fs::path> all;
    for (const auto* list : {&trackFiles, &run.otherFiles})
        for (const auto& file : *list)
            if (std::error_code ec; fs::exists(file, ec)) all.push_back(file);
    if (const auto extended = ProTools::padToLongest(all); !extended.empty())
        run.details.push_back(countText(extended.size(), "file") +
                              " ended early and were extended with silence to line up: " + joined(extended, ", "));

    // Conversion to another rate is the run's own step after this one.
    auto expected = expectedStemNames(choice.names, mainTotal, run.sessionName, run.spec);
    if (!sorted)
        for (const auto& file : run.otherFiles) expected.push_back(file.stem().string());
    StemVerifier::Inputs inputs{.folder = tracksFolder,
                                .spec = run.spec,
                                .projectSampleRate = expectedRate,
                                .trackNames = expected,
                                .tracksWithRegions = run.spec.skipBlankStems ? std::vector<std::string>{} : expected,
                                .folderStacks = {},
                                .setAsideBlanks = {}};
    auto verification = StemVerifier::verify(inputs);
    std::vector<fs::path> present;
    for (const auto& file : trackFiles)
        if (std::error_code ec; fs::exists(file, ec)) present.push_back(file);
    const auto sameSound = StemSum::sameSoundCheck(present);
    if (sorted) {
        for (const auto& file : run.otherFiles) {
            if (auto measured = StemVerifier::measureFile(file, -70)) {
                measured->fileName = file.parent_path().filename().string() + "/" + file.stem().string();
                verification.files.push_back(*measured);
            }
        }
    }

    StemExportResult result;
    result.folder = run.destination;
    result.files = verification.files;
    result.checks = verification.checks;
    if (sameSound) result.checks.push_back(*sameSound);
    result.settingsReadBack.push_back(fmt::format("Pro Tools {}, offline bounce of {}, one solo at a time",
                                                  pt_->client()->serverVersion,
                                                  source_ ? source_->name : std::string("the main output")));
    for (const auto& line : run.details) result.settingsReadBack.push_back(line);
    result.elapsedSeconds = platform::Seconds(platform::clock().monotonicNow() - started).count();
    result.reportURL = StemExporter::writeReadMe(result, run.spec, run.sessionName, "Pro Tools");

    const auto failedLines = StemVerifier::failures(result.checks);
    const auto warningLines = StemVerifier::warnings(result.checks);
    std::vector<std::string> reportDetails = failedLines;
    reportDetails.insert(reportDetails.end(), warningLines.begin(), warningLines.end());
    reportDetails.insert(reportDetails.end(), run.details.begin(), run.details.end());
    std::vector<fs::path> files = trackFiles;
    files.insert(files.end(), run.otherFiles.begin(), run.otherFiles.end());

    if (allSilent)
        return Report(false,
                      "Every stem came out silent \u2014 nothing was delivered. A bus or output the tracks play "
                      "through was muted while soloing.",
                      {}, reportDetails, run.destination, files);

    std::string bouncedText = "Bounced " + countText(choice.names.size(), folderSolo ? "group stem" : "stem") +
                              " through the whole mix, one solo at a time";
    if (!run.otherFiles.empty()) bouncedText += " and " + countText(run.otherFiles.size(), "bus and folder stem");

    Report report;
    if (!failed.empty()) {
        report.summary = countText(failed.size(), "stem") + " could not be bounced after two tries; the rest are in the folder.";
    } else if (!result.passed()) {
        report.summary = fmt::format("Bounced the stems, but {} check(s) did not pass.", failedLines.size());
    } else {
        report.ok = true;
        report.summary = warningLines.empty()
                             ? bouncedText + "."
                             : fmt::format("{}, {} warning{}.", bouncedText, warningLines.size(),
                                           warningLines.size() == 1 ? "" : "s");
    }
    report.details = std::move(reportDetails);
    report.folder = run.destination;
    report.files = std::move(files);
    report.checks = result.checks;
    for (const auto& file : result.files) report.measured.push_back(file.describe());
    return report;
}

void Env::folderAndBusStems(StemRun& run) {
    const bool sorted = run.spec.sortIntoFolders;
    const auto safeSession = ProToolsFileNames::fileSafeName(run.sessionName);
    if (!run.folders.empty() && !DriveStop::pressedAt()) {
        const fs::path folder = sorted ? run.destination / "Folders" : run.destination;
        makeFolder(folder);
        std::vector<std::string> names, failures;
        for (const auto& track : run.folders) names.push_back(track.name);
        const auto note = [&](const std::string& name, const std::string& reason) {
            noteFailedTrack(name, reason, failures);
        };
        auto bounced = runUnderAnswerer([&] {
            return pt_->bounceTracks(names, source_, preferredMixSources(), bounceTimeout, run.format,
                                     [](const std::string&) {}, note);
        });
        std::size_t made = 0;
        if (!bounced) {
            failures.push_back(bounceFailureText(bounced.error()));
        } else {
            for (std::size_t i = 0; i < bounced->size(); ++i) {
                const auto& [name, bounce] = (*bounced)[i];
                const long long total = sorted ? static_cast<long long>(run.folders.size()) : run.total;
                const auto base = DeliverySpec::stemFileName(ProToolsFileNames::fileSafeName(name),
                                                             run.firstFolder + static_cast<long long>(i), total,
                                                             safeSession, run.spec.nameStyle);
                for (const auto& file : bounce.files) {
                    if (auto moved = moveBouncedFile(file, folder, base, bounce)) {
                        run.otherFiles.push_back(*moved);
                        ++made;
                    } else {
                        run.details.push_back(fmt::format("Warning \u2014 {} could not take the name \"{}\"; it "
                                                          "stays in \"Bounced Files\"",
                                                          file.filename().string(), base));
                    }
                }
            }
        }
        std::string line = "bounced " + countText(made, "folder stem") + ", each folder soloed";
        if (sorted) line += ", into \"Folders\"";
        run.details.push_back(line);
        for (const auto& entry : failures) run.details.push_back("left out \u2014 folder " + entry);
        if (run.spec.skipBlankStems) {
            const auto blank = moveBlankStems(folder);
            for (const auto& name : blank) run.details.push_back("left out \u2014 " + name + " (folder): silent");
            removeFilesNamed(run.otherFiles, blank);
        }
    }

    if (run.buses.empty()) return;
    const fs::path folder = sorted ? run.destination / "Buses" : run.destination;
    makeFolder(folder);
    const auto& client = *pt_->client();
    if (client.serverVersion <= 0 || !client.release || *client.release < 202506) {
        for (auto& line : tooOldLeftOutLines(run.buses, "bus", PTSLClient::releaseText(202506)))
            run.details.push_back(std::move(line));
        return;
    }
    std::vector<fs::path> busFiles;
    std::vector<std::string> failures;
    for (std::size_t j = 0; j < run.buses.size(); ++j) {
        if (DriveStop::pressedAt()) break;
        const auto& bus = run.buses[j];
        auto written = runUnderAnswerer([&] { return pt_->trackBounce(bus, run.format, bounceTimeout); });
        if (!written) {
            failures.push_back(bus.name + ": " + bounceFailureText(written.error()));
            continue;
        }
        const long long total = sorted ? static_cast<long long>(run.buses.size()) : run.total;
        const auto base = DeliverySpec::stemFileName(ProToolsFileNames::fileSafeName(bus.name),
                                                     run.firstBus + static_cast<long long>(j), total, safeSession,
                                                     run.spec.nameStyle);
        for (std::size_t k = 0; k < written->size(); ++k) {
            const auto& file = (*written)[k];
            std::string name = base;
            if (written->size() >= 2) name += fmt::format(".{}", k + 1);
            name += file.extension().string();
            const auto target = folder / name;
            if (Files::moveNoReplace(file, target)) busFiles.push_back(target);
            else
                run.details.push_back(fmt::format("Warning \u2014 {} could not take the name \"{}\"; it stays where "
                                                  "Pro Tools wrote it",
                                                  file.filename().string(), name));
        }
    }
    run.otherFiles.insert(run.otherFiles.end(), busFiles.begin(), busFiles.end());
    std::string line = "bounced " + countText(busFiles.size(), "bus stem") + " with Track Bounce";
    if (sorted) line += " into \"Buses\"";
    run.details.push_back(line);
    for (const auto& entry : failures) run.details.push_back("left out \u2014 bus " + entry);
    if (run.spec.skipBlankStems) {
        const auto blank = namesOfFiles(moveBlankStems(folder), busFiles);
        if (!blank.empty()) {
            for (auto& l : silentLeftOutLines(blank, "bus")) run.details.push_back(std::move(l));
            removeFilesNamedAmong(run.otherFiles, busFiles, blank);
        }
    }
}

}  // namespace tavrel
