// Logic's stems by method: File › Export (every track, groups, chosen
// tracks) with muted tracks lifted and put back, printing in place with the
// printed files copied out, and the report of each.
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Export/LogicExportFolders.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/EmptyTracks.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/BounceInPlace.h"
#include "QVXCore/Organise/SessionPrep.h"
#include "QVXCore/Organise/StackOrganizer.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <variant>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ExportRun::Report;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

struct Derived {
    std::vector<std::string> all, muted, playing, folders;
};

Derived derive(const SessionScan& scan) {
    Derived d;
    for (const auto& track : scan.tracks) {
        const bool regions = scan.tracksWithRegions.contains(track.trackNumber);
        d.all.push_back(track.name);
        if (!track.isFolder && track.muted == true && regions) d.muted.push_back(track.name);
        if (regions && track.muted != true) d.playing.push_back(track.name);
        if (track.isFolder) d.folders.push_back(track.name);
    }
    return d;
}

std::vector<std::string> mutedLine(const std::vector<std::string>& muted) {
    if (muted.empty()) return {};
    return {std::string(ExportRun::leftOutPrefix) + "muted: " + joined(muted)};
}

// "[3, 7]".
std::string bracketed(const std::set<int>& numbers) {
    std::string out;
    for (const auto n : numbers) out += fmt::format("{}{}", out.empty() ? "" : ", ", n);
    return "[" + out + "]";
}

constexpr std::string_view shutFolder =
    "the chosen tracks are not all on screen together in Logic's track list (in a shut folder, or far apart)";
constexpr std::string_view noSelectionItem = "Logic's File › Export has no item for the selected tracks";

}  // namespace

StemExportResult LogicExportEnvironment::runExporter(const StemRequest& request, StemCall call) {
    auto spec = request.spec;
    if (request.method == StemMethod::groups) spec.separateFolderMixes = false;
    const StemExporter exporter{spec, 900};
    call.parent = request.parent;
    if (call.menu.empty()) call.menu = StemExporter::exportAllTracksPath();
    if (stemExporter) return stemExporter(exporter, call);
    return exporter.exportStems(pid_, call.parent, call.expected, call.playing, call.folders, call.menu, call.groups,
                                call.keepOnly, call.leftOut);
}

Report LogicExportEnvironment::exportStems(const StemRequest& request) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    switch (request.method) {
        case StemMethod::bounceInPlace: return printStemsInPlace(request);
        case StemMethod::throughMaster: return bounceStemsThroughMaster(request);
        default: return exportTrackStems(request);
    }
}

Report LogicExportEnvironment::exportTrackStems(const StemRequest& request) {
    if (!request.spec.includeMuted) return exportThroughFileExport(request);
    const auto scan = SessionScanner::scan(true, true, false);
    if (scan.failure) return exportThroughFileExport(request);
    std::optional<std::set<std::string>> filter;
    if (request.method == StemMethod::chosenTracks) filter.emplace(request.chosen.begin(), request.chosen.end());

    AXTrackListSurface surface(pid_);
    std::map<int, std::string> names;
    std::vector<int> mutedNumbers, unmuted, notAgain;
    std::optional<Report> kept;
    (void)TrackListReader::read(surface, true, false, TrackListReader::Limits{}, std::nullopt,
                                [&](TrackListSurface& reading, const std::vector<ListRow>& rows) {
                                    for (const auto& row : rows) {
                                        if (row.isFolder || row.muted != true || !scan.tracksWithRegions.contains(row.number))
                                            continue;
                                        if (filter && !filter->contains(row.name)) continue;
                                        names[row.number] = row.name;
                                        mutedNumbers.push_back(row.number);
                                    }
                                    for (const auto number : mutedNumbers)
                                        if (mute(number, false, &reading)) unmuted.push_back(number);
                                    kept = exportThroughFileExport(request);
                                    notAgain = muteTracksAgain(unmuted, &reading);
                                });
    if (!kept) return exportThroughFileExport(request);

    auto namesOf = [&](const std::vector<int>& numbers) {
        std::vector<std::string> out;
        for (const auto n : numbers)
            if (const auto it = names.find(n); it != names.end()) out.push_back(it->second);
        return out;
    };
    auto& details = kept->details;
    if (!unmuted.empty())
        details.push_back(std::string(ExportRun::warningPrefix) + "Muted in the project, exported anyway: " +
                          joined(namesOf(unmuted)) + (notAgain.empty() ? " \u2014 muted again after." : ""));
    std::vector<int> stayed;
    for (const auto n : mutedNumbers)
        if (std::ranges::find(unmuted, n) == unmuted.end()) stayed.push_back(n);
    if (!stayed.empty())
        details.insert(details.begin(), std::string(ExportRun::warningPrefix) +
                                            "Muted and could not be unmuted, so Logic left them out: " +
                                            joined(namesOf(stayed)) + " \u2014 unmute them in Logic and export again.");
    if (!notAgain.empty())
        details.insert(details.begin(), std::string(ExportRun::warningPrefix) +
                                            "Could not mute these again \u2014 mute them in Logic: " +
                                            joined(namesOf(notAgain)));
    return *kept;
}

Report LogicExportEnvironment::exportThroughFileExport(const StemRequest& request) {
    const auto scan = SessionScanner::scan(true, true, false);
    if (scan.failure) return {false, "The track list could not be read before exporting: " + *scan.failure};
    const auto d = derive(scan);

    if (request.method == StemMethod::groups) {
        const auto top = StackOrganizer::topLevelTracks(pid_);
        if (!top.tracks) return {false, "Could not tell which tracks are inside folders."};
        std::vector<std::string> groups;
        bool anyFolder = false;
        for (const auto& track : scan.tracks) {
            if (!top.tracks->contains(track.trackNumber)) continue;
            groups.push_back(track.name);
            anyFolder = anyFolder || track.isFolder;
        }
        if (!anyFolder)
            return {false, "There are no folders to make group stems from. Turn on \u201Cmake the groups first\u201D, "
                           "or group the tracks in Logic."};
        const auto leftOut = mutedLine(d.muted);
        return stemsReport(runExporter(request, {.expected = d.all,
                                                 .playing = d.playing,
                                                 .folders = d.folders,
                                                 .groups = groups,
                                                 .leftOut = leftOut}),
                           StemMethod::groups, leftOut);
    }
    if (request.method != StemMethod::chosenTracks) {
        const auto leftOut = mutedLine(d.muted);
        return stemsReport(
            runExporter(request, {.expected = d.all, .playing = d.playing, .folders = d.folders, .leftOut = leftOut}),
            request.method, leftOut);
    }

    // Chosen tracks: each name must be one track's.
    std::vector<std::string> chosenMuted;
    for (const auto& name : d.muted)
        if (std::ranges::find(request.chosen, name) != request.chosen.end()) chosenMuted.push_back(name);
    const auto leftOut = mutedLine(chosenMuted);
    for (const auto& name : request.chosen) {
        const auto count = std::ranges::count_if(scan.tracks, [&](const LiveTrack& t) { return t.name == name; });
        if (count == 1) continue;
        if (count > 0)
            return {false, fmt::format("\"{}\" is in Logic's track list {} times, so its file could not be told apart. "
                                       "Rename one of them first.",
                                       name, count)};
        return {false, "\"" + name + "\" is not in Logic's track list."};
    }
    const auto rescan = SessionScanner::scan(false, false, false);
    std::set<int> numbers;
    for (const auto& name : request.chosen) {
        std::vector<int> found;
        for (const auto& t : rescan.tracks)
            if (t.name == name) found.push_back(t.trackNumber);
        if (found.size() == 1) numbers.insert(found.front());
    }
    std::optional<std::string> reason;
    AXTrackListSurface surface(pid_);
    if (numbers.size() != request.chosen.size() || !EmptyTracks::bringOnScreen(numbers, surface)) {
        reason = shutFolder;
    } else if (const auto header = TrackSelection::tracksHeader(pid_); !header) {
        reason = shutFolder;
    } else if (!TrackSelection::selectFirmly(numbers, *header)) {
        reason = fmt::format("Logic would not select the chosen tracks together (tracks {} set, tracks {} selected)",
                             bracketed(numbers), bracketed(TrackSelection::selectedNumbers(*header)));
    } else {
        const auto item = StemExporter::exportMenuItem(pid_, static_cast<int>(request.chosen.size()));
        if (const auto* path = std::get_if<std::vector<std::string>>(&item)) {
            std::vector<std::string> playing;
            for (const auto& name : d.playing)
                if (std::ranges::find(request.chosen, name) != request.chosen.end()) playing.push_back(name);
            const auto result = runExporter(
                request, {.expected = request.chosen, .playing = playing, .menu = *path, .leftOut = leftOut});
            return stemsReport(result, StemMethod::chosenTracks, leftOut);
        }
        const auto& why = std::get<std::string>(item);
        reason = why.empty() ? std::string(noSelectionItem) : why;
    }

    const auto result = runExporter(request, {.expected = d.all,
                                              .playing = d.playing,
                                              .folders = d.folders,
                                              .keepOnly = request.chosen,
                                              .leftOut = leftOut});
    auto report = stemsReport(result, StemMethod::chosenTracks, leftOut);
    report.details.insert(report.details.begin(), *reason + " \u2014 so every track was exported and only the chosen kept.");
    return report;
}

Report LogicExportEnvironment::stemsReport(const StemExportResult& result, StemMethod method,
                                           const std::vector<std::string>& leftOut) {
    const auto failed = std::ranges::count_if(result.checks, [](const StemCheck& c) { return c.isFailure(); });
    const auto warnings = std::ranges::count_if(result.checks, [](const StemCheck& c) { return c.isWarning(); });
    const bool ok = !result.failure && !result.checks.empty() && failed == 0;
    std::string summary;
    const auto files = result.files.size();
    if (result.failure)
        summary = *result.failure;
    else if (ok && warnings > 0)
        summary = fmt::format("{} exported, {} warning{}.", files, warnings, warnings == 1 ? "" : "s");
    else if (ok)
        summary = fmt::format("{} exported and every check passed.", files);
    else
        summary = fmt::format("{} {} exported \u2014 {} check(s) did not pass.", files,
                              method == StemMethod::groups ? "group stem(s)" : "stem(s)", failed);
    Report report(ok, summary);
    report.details = StemVerifier::reportLines(result.checks);
    report.details.insert(report.details.end(), leftOut.begin(), leftOut.end());
    report.folder = result.folder;
    report.checks = result.checks;
    for (const auto& file : result.files) report.measured.push_back(file.describe());
    return report;
}

// MARK: Printed in place

Report LogicExportEnvironment::printStemsInPlace(const StemRequest& request) {
    if (request.bounceScope == BounceScope::selectedRegions) {
        auto print = printRegionsInPlace(request.bounce, false);
        const auto document = LogicDocument::state(pid_).url;
        if (!print.ok || !request.collectBounces || !document) return print;
        const auto folder = LogicExportFolders::makeDestination(request.parent, document->stem().string(), "bounces");
        if (!folder) return {false, "Could not create the folder for the printed files.", print.filesWritten};
        const auto copied = copyWrittenOut(print.filesWritten, *document, *folder);
        Report report(copied == print.filesWritten.size(),
                      fmt::format("{} Copied {} file(s) out.", print.summary, copied), print.filesWritten);
        report.folder = *folder;
        return report;
    }

    const auto read = readTracksWithPicks({"Instrument", "Audio", "Unused"});
    if (!read || !read->picks.contains("Instrument") || !read->picks.contains("Audio") || !read->picks.contains("Unused"))
        return {false, "Logic could not be asked which tracks to print."};
    const auto& unused = read->picks.at("Unused");
    std::set<std::string> wanted;
    for (const auto& n : candidateNames(read->tracks, read->picks.at("Instrument"), unused)) wanted.insert(n);
    for (const auto& n : candidateNames(read->tracks, read->picks.at("Audio"), unused)) wanted.insert(n);
    std::vector<std::string> names;
    for (const auto& track : read->tracks)
        if (wanted.contains(track.name) && std::ranges::find(names, track.name) == names.end()) names.push_back(track.name);
    if (names.empty()) return {false, "No track with regions to print."};

    const auto result = BounceInPlace::run(names, request.bounce, pid_, 300, passPoint_);
    merge(result.returnPoint);
    const auto prep =
        SessionPrep::bounceReport(result.steps, result.halted, result.summary(), result.filesWritten, result.answered);
    if (!prep.ok) return Report(false, prep.summary, prep.filesWritten, prep.details);
    const auto document = LogicDocument::state(pid_).url;
    if (!request.collectBounces || !document)
        return Report(true,
                      fmt::format("Printed {} track(s) in place; the project now holds them as audio.", names.size()),
                      prep.filesWritten);

    const auto folder = LogicExportFolders::makeDestination(request.parent, document->stem().string(), "bounces");
    if (!folder) return {false, "Could not create the folder for the printed files.", prep.filesWritten};
    auto report = copyPrintedOut(names, result.steps, *document, *folder);
    report.filesWritten = prep.filesWritten;
    return report;
}

std::size_t LogicExportEnvironment::copyWrittenOut(const std::vector<std::string>& filesWritten,
                                                  const fs::path& project, const fs::path& folder) {
    // The files written are named inside the project ("Media/Audio Files/…").
    std::size_t copied = 0;
    for (const auto& file : filesWritten) {
        const fs::path relative(file);
        copied +=
            StemRequest::copyAudioFiles({relative.filename().string()}, project / relative.parent_path(), folder).size();
    }
    return copied;
}

Report LogicExportEnvironment::copyPrintedOut(const std::vector<std::string>& names,
                                              const std::vector<BounceStep>& steps, const fs::path& project,
                                              const fs::path& folder) {
    const auto copies = StemRequest::collectPrinted(steps, project, folder);
    std::vector<std::string> missing, silent;
    for (const auto& name : names)
        if (!copies.contains(name)) missing.push_back(name);
    for (const auto& [name, file] : copies) {
        const auto measured = StemFile::measure(file, -70);
        if (!measured || measured->silent) silent.push_back(file.filename().string());
    }
    Report report;
    if (!missing.empty() || !silent.empty()) {
        report = Report(false, fmt::format("Printed in place, but {} file(s) did not copy out cleanly.",
                                           missing.size() + silent.size()));
    } else {
        report = Report(true, fmt::format("Printed {} track(s) in place and copied each file out. They start where "
                                          "each track starts, so they line up inside Logic.",
                                          names.size()));
    }
    for (const auto& name : missing) report.details.push_back(name + ": no printed file found");
    for (const auto& name : silent) report.details.push_back(name + ": silent");
    report.folder = folder;
    return report;
}

Report LogicExportEnvironment::bounceStemsThroughMaster(const StemRequest& request) {
    const auto scan = SessionScanner::scan(!request.soloGroups, true, false);
    if (scan.failure) return {false, std::string(listUnread)};
    std::vector<std::string> names;
    if (request.soloGroups) {
        const auto top = StackOrganizer::topLevelTracks(pid_);
        if (!top.tracks) return {false, "Could not tell which tracks are inside folders."};
        for (const auto& t : scan.tracks)
            if (top.tracks->contains(t.trackNumber)) names.push_back(t.name);
    } else {
        for (const auto& t : scan.tracks)
            if (!t.isFolder && scan.tracksWithRegions.contains(t.trackNumber)) names.push_back(t.name);
    }
    if (names.empty()) return {false, "Nothing to solo."};
    std::set<std::string> unique(names.begin(), names.end());
    if (unique.size() != names.size()) return {false, "Two tracks share a name, so soloing them one at a time is not safe."};

    const auto folder = LogicExportFolders::makeDestination(request.parent, frontProjectName(), "stems");
    if (!folder) return {false, "Could not create the stems folder."};
    std::optional<int> rate;
    if (const auto hertz = projectRate()) rate = static_cast<int>(*hertz);
    const auto result = soloBounce(names, request.master, pid_, *folder, rate);

    const bool ok = !result.failure && std::ranges::none_of(result.checks, [](const StemCheck& c) { return c.isFailure(); });
    Report report(ok, result.failure ? *result.failure
                                     : fmt::format("Bounced {} stem(s) through the whole mix, one solo at a time.",
                                                   result.bounced.size()));
    report.details = StemVerifier::reportLines(result.checks);
    report.details.insert(report.details.end(), result.details.begin(), result.details.end());
    report.folder = *folder;
    report.checks = result.checks;
    for (const auto& file : StemVerifier::audioFiles(*folder))
        if (const auto measured = StemVerifier::measureFile(file, -70)) report.measured.push_back(measured->describe());
    return report;
}

std::string LogicExportEnvironment::frontProjectName() const {
    const auto document = LogicDocument::state(pid_).url;
    return document ? document->stem().string() : std::string("Project");
}

}  // namespace tavrel
