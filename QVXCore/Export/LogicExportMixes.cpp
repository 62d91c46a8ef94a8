// Logic's master and other mixes: the mute bookkeeping around a bounce, the
// temporary folder and moving the files out of it.
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Export/LogicExportFolders.h"
#include "QVXCore/Export/MasterReport.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"

#include <algorithm>
#include <set>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ExportRun::Report;

bool allPassed(const std::vector<StemCheck>& checks) {
    return !checks.empty() && std::ranges::none_of(checks, [](const StemCheck& c) { return c.isFailure(); });
}

// Whatever the bounce left open in Logic is cancelled.
void closeLeftovers(int32_t pid) {
    for (const auto& window : LogicDialog::sheets(pid)) {
        if (!LogicDialog::isDialog(window)) continue;
        (void)LogicDialog::cancel(window);
    }
}

}  // namespace

Report LogicExportEnvironment::masterReport(const MasterBounceResult& result) {
    Report report(!result.failure && allPassed(result.checks), result.summary());
    report.details = StemVerifier::reportLines(result.checks);
    if (result.failure) report.details.insert(report.details.end(), result.inventory.begin(), result.inventory.end());
    report.folder = result.folder;
    for (const auto& file : result.files) {
        report.files.push_back(file.url);
        report.measured.push_back(file.describe());
    }
    report.checks = result.checks;
    return report;
}

Report LogicExportEnvironment::exportMaster(const MasterSpec& spec, const ExportRun::URL& parent,
                                            const std::string& name, const std::optional<ExportRun::URL>& stemsFolder) {
    fs::path folder;
    if (stemsFolder) {
        folder = *stemsFolder / "Master";
    } else {
        auto made = LogicExportFolders::makeDestination(parent, name, "master");
        if (!made) return {false, "Could not create the master's folder: " + made.error()};
        folder = *made;
    }
    const auto result = bounce(spec, folder, name);
    if (stemsFolder) (void)MasterReport::appendSection(result, spec, *stemsFolder);
    auto report = masterReport(result);
    report.folder = folder;
    return report;
}

Report LogicExportEnvironment::makeOtherMixes(const std::vector<std::string>& mute, const MasterSpec& spec,
                                              const ExportRun::URL& folder, const std::string& fileName) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const std::set<std::string> wanted(mute.begin(), mute.end());
    auto pairsOf = [&](const auto& rows, auto number, auto isFolder) {
        std::vector<std::pair<int, std::string>> pairs;
        for (const auto& row : rows)
            if (!isFolder(row) && row.muted != true && wanted.contains(row.name)) pairs.emplace_back(number(row), row.name);
        return pairs;
    };
    AXTrackListSurface surface(pid_);
    std::optional<Report> kept;
    (void)TrackListReader::read(surface, true, false, TrackListReader::Limits{}, std::nullopt,
                                [&](TrackListSurface& reading, const std::vector<ListRow>& rows) {
                                    const auto pairs = pairsOf(
                                        rows, [](const ListRow& r) { return r.number; },
                                        [](const ListRow& r) { return r.isFolder; });
                                    kept = bounceWithMutes(pairs, &reading, spec, folder, fileName);
                                });
    if (kept) return *kept;
    const auto scan = SessionScanner::scan(true, false, false);
    const auto pairs = pairsOf(
        scan.tracks, [](const LiveTrack& t) { return t.trackNumber; }, [](const LiveTrack& t) { return t.isFolder; });
    return bounceWithMutes(pairs, nullptr, spec, folder, fileName);
}

Report LogicExportEnvironment::bounceWithMutes(const std::vector<std::pair<int, std::string>>& tracks,
                                               TrackListSurface* surface, const MasterSpec& spec,
                                               const fs::path& folder, const std::string& name) {
    std::vector<std::pair<int, std::string>> muted;
    auto linesFor = [](const std::vector<std::string>& names) {
        std::vector<std::string> lines;
        for (const auto& name : names) lines.push_back("still muted \u2014 unmute it in Logic: " + name);
        return lines;
    };
    auto unmuteLines = [&] { return linesFor(unmuteTracks(muted, surface)); };
    for (const auto& pair : tracks) {
        if (DriveStop::isPressed()) return {false, std::string(nothingBounced), {}, unmuteLines()};
        muted.push_back(pair);
        if (!this->mute(pair.first, true, surface)) {
            auto lines = unmuteLines();
            const auto summary = DriveStop::isPressed()
                                     ? std::string(nothingBounced)
                                     : "Logic would not mute \"" + pair.second + "\". Nothing was bounced.";
            return {false, summary, {}, std::move(lines)};
        }
    }

    // An Esc that stopped the track-list read leaves nothing to mute, and
    // must still keep the bounce from starting.
    if (DriveStop::isPressed()) return {false, std::string(nothingBounced), {}, unmuteLines()};

    const auto temporary = folder / ("_bouncing " + LogicExportFolders::shortToken());
    auto result = bounce(spec, temporary, name);
    closeLeftovers(pid_);

    std::vector<std::string> notes;
    const auto before = result.files.size();
    result.files = moveBounced(result.files, folder, notes);
    std::error_code error;
    if (result.files.size() == before)
        fs::remove_all(temporary, error);
    else if (result.failure)
        (void)Files::moveToTrash(temporary);

    const auto still = unmuteTracks(muted, surface);
    if (!still.empty()) {
        std::string names;
        for (const auto& n : still) names += (names.empty() ? "" : ", ") + n;
        Report report(false, "Bounced, but Logic would not unmute " + names + ". Unmute " +
                                 (still.size() == 1 ? "it" : "them") + " in Logic.");
        report.folder = folder;
        for (const auto& file : result.files) report.files.push_back(file.url);
        return report;
    }
    auto report = masterReport(result);
    const bool stopped = (result.failure && result.failure->starts_with(DriveStop::message)) || DriveStop::isPressed();
    if (stopped) report.details = StemVerifier::reportLines(result.checks);
    report.details.insert(report.details.end(), notes.begin(), notes.end());
    report.folder = folder;
    return report;
}

std::vector<MasterFile> LogicExportEnvironment::moveBounced(const std::vector<MasterFile>& files, const fs::path& folder,
                                                            std::vector<std::string>& notes) {
    std::vector<MasterFile> moved;
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& file : files) {
        auto destination = folder / file.url.filename();
        if (fs::exists(fs::symlink_status(destination, error))) {
            if (auto trashed = Files::moveToTrash(destination); !trashed) {
                // The older file stays where it is; the new one takes a free name.
                destination = LogicExportFolders::freeName(destination);
                notes.push_back(file.url.filename().string() + ": an older file of that name could not go to the Trash (" +
                                trashed.error() + "), so the new one is " + destination.filename().string() + ".");
            }
        }
        if (!Files::moveNoReplace(file.url, destination)) continue;
        auto entry = file;
        entry.url = destination;
        moved.push_back(std::move(entry));
    }
    return moved;
}

}  // namespace tavrel
