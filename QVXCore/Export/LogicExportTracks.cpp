// Logic's track names through Select Tracks, printing in place, grouping
// loose tracks, the re-read rows and the mutes put back despite Esc.
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/BounceInPlace.h"
#include "QVXCore/Organise/RegionBouncer.h"
#include "QVXCore/Organise/SessionPrep.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include <algorithm>

namespace tavrel {
namespace {

using ExportRun::Report;

std::map<int, TrackRole> rolesOf(const std::vector<LiveTrack>& tracks) {
    std::vector<TrackInput> inputs;
    for (const auto& track : tracks) {
        TrackInput input;
        input.trackNumber = track.trackNumber;
        input.currentName = track.name;
        input.isFolder = track.isFolder;
        inputs.push_back(std::move(input));
    }
    std::map<int, TrackRole> roles;
    for (const auto& [number, role] : AlternateMix::roles(inputs)) roles.insert_or_assign(static_cast<int>(number), role);
    return roles;
}

// The pending Esc set aside while `presses` runs, and pending again after.
template <class Presses>
void despiteStop(Presses&& presses) {
    const bool pending = DriveStop::isPressed();
    if (pending) DriveStop::reset();
    presses();
    if (pending) DriveStop::press();
}

}  // namespace

std::optional<LogicExportEnvironment::TracksWithPicks> LogicExportEnvironment::readTracksWithPicks(
    const std::vector<std::string>& words) {
    AXTrackListSurface surface(pid_);
    Picks picks;
    bool pickFailed = false;
    const auto result = TrackListReader::read(
        surface, true, false, TrackListReader::Limits{}, std::nullopt,
        [&](TrackListSurface& reading, const std::vector<ListRow>& rows) {
            TrackSelection::Selection before;
            for (const auto& row : rows)
                if (row.selected == true) before.insert(row.number);
            for (const auto& word : words) {
                const auto pick = TrackSelection::selectTracks(word, pid_, &reading, before).answer();
                if (!pick) {
                    pickFailed = true;
                    return;
                }
                picks[word] = *pick;
            }
        });
    if (result.aborted || pickFailed || !result.reachedEnd) return std::nullopt;
    TracksWithPicks out;
    out.picks = std::move(picks);
    for (const auto& row : result.rows)
        out.tracks.push_back(LiveTrack(row.number, row.name, row.isFolder, false, row.muted, row.soloed,
                                       row.recordEnabled, row.hasFocus));
    return out;
}

std::vector<std::string> LogicExportEnvironment::candidateNames(const std::vector<LiveTrack>& tracks,
                                                                const std::set<int>& picked,
                                                                const std::set<int>& unused) {
    std::vector<const LiveTrack*> chosen;
    for (const auto& track : tracks)
        if (!track.isFolder && picked.contains(track.trackNumber) && !unused.contains(track.trackNumber))
            chosen.push_back(&track);
    std::vector<std::string> names;
    for (const auto* track : chosen) {
        // Two tracks of one name cannot be told apart once printed.
        const auto count = std::ranges::count_if(chosen, [&](const LiveTrack* t) { return t->name == track->name; });
        if (count == 1) names.push_back(track->name);
    }
    return names;
}

std::optional<std::vector<std::string>> LogicExportEnvironment::trackNames(const std::string& kind) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto read = readTracksWithPicks({kind, "Unused"});
    if (!read || read->tracks.empty() || !read->picks.contains(kind) || !read->picks.contains("Unused"))
        return std::nullopt;
    return candidateNames(read->tracks, read->picks.at(kind), read->picks.at("Unused"));
}

std::vector<std::string> LogicExportEnvironment::unmuteTracks(const std::vector<std::pair<int, std::string>>& tracks,
                                                              TrackListSurface* surface) {
    std::vector<std::string> still;
    despiteStop([&] {
        for (const auto& [number, name] : tracks)
            if (!mute(number, false, surface)) still.push_back(name);
    });
    return still;
}

std::vector<int> LogicExportEnvironment::muteTracksAgain(const std::vector<int>& numbers, TrackListSurface* surface) {
    std::vector<int> refused;
    despiteStop([&] {
        for (const auto number : numbers)
            if (!mute(number, true, surface)) refused.push_back(number);
    });
    return refused;
}

// MARK: Printing and grouping

Report LogicExportEnvironment::printTracksInPlace(const std::vector<std::string>& tracks, const BounceSpec& spec) {
    const auto result = BounceInPlace::run(tracks, spec, pid_, 300, passPoint_);
    merge(result.returnPoint);
    const auto prep =
        SessionPrep::bounceReport(result.steps, result.halted, result.summary(), result.filesWritten, result.answered);
    Report report(prep.ok, prep.summary, prep.filesWritten, prep.details);
    return report;
}

Report LogicExportEnvironment::printRegionsInPlace(const BounceSpec& spec, bool replaceRegions) {
    const auto result = RegionBouncer::run(spec, replaceRegions, pid_, 600, passPoint_);
    merge(result.returnPoint);
    std::vector<std::string> details;
    if (result.halted) details = result.inventory;
    details.insert(details.end(), result.answered.begin(), result.answered.end());
    return Report(!result.halted, result.summary(), result.filesWritten, std::move(details));
}

Report LogicExportEnvironment::groupLooseTracks() {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto scan = SessionScanner::scan(true, false, false);
    if (scan.failure) return {false, std::string(listUnread)};
    const auto roles = rolesOf(scan.tracks);
    const auto top = StackOrganizer::topLevelTracks(pid_);
    if (!top.tracks) return {false, std::string(topLevelUnknown)};
    std::set<std::string> folderNames;
    for (const auto& track : scan.tracks)
        if (track.isFolder) folderNames.insert(track.name);
    const auto groups = StackOrganizer::planGroups(scan.tracks, roles, *top.tracks, folderNames);
    if (groups.empty()) return {true, std::string(noGroups)};
    const auto result = StackOrganizer::run(groups, pid_, passPoint_, StackOrganizer::StackKind::folder);
    merge(result.returnPoint);
    const auto prep = SessionPrep::organizeReport(result.steps, result.halted, result.summary());
    std::string summary = prep.summary;
    if (prep.ok) {
        summary = "Grouped: ";
        for (std::size_t i = 0; i < groups.size(); ++i) summary += (i ? ", " : "") + groups[i].name;
        summary += ".";
    }
    return Report(prep.ok, summary, {}, prep.details);
}

// MARK: Re-reading

std::optional<std::vector<AlternateMix::Track>> LogicExportEnvironment::rereadTracks() {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto scan = SessionScanner::scan(true, true, false);
    if (scan.failure) return std::nullopt;
    const auto roles = rolesOf(scan.tracks);
    std::vector<AlternateMix::Track> out;
    for (const auto& track : scan.tracks) {
        AlternateMix::Track row;
        row.name = track.name;
        if (track.isFolder)
            row.role = TrackRole::folder;
        else if (const auto it = roles.find(track.trackNumber); it != roles.end())
            row.role = it->second;
        row.isFolder = track.isFolder;
        row.hasContent = scan.tracksWithRegions.contains(track.trackNumber);
        row.muted = track.muted == true;
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace tavrel
