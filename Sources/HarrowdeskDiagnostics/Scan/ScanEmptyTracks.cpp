// Empty tracks: finding them per DAW, deleting the ticked ones in Logic or
// Live with a read-back, and the missing plug-ins gate.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::app {

namespace {

constexpr double liveIOLimit = 2;
constexpr double liveTurnLimit = 15;
constexpr std::size_t namesListed = 8;

constexpr std::string_view logicBlocker =
    "The last scan could not ask Logic which tracks are unused, so empty tracks cannot be told apart. Scan again "
    "with Logic in front.";
constexpr std::string_view proToolsBlocker = "Tavrel doesn't delete Pro Tools tracks yet, so nothing is deleted here. ";

std::string proToolsReport(const std::vector<std::string>& names) {
    if (names.empty()) return "Every track has clips on it.";
    std::vector<std::string> shown(names.begin(), names.begin() + long(std::min(names.size(), namesListed)));
    return fmt::format("{} track(s) have no clips: {}{}.", names.size(), fmt::join(shown, ", "),
                       names.size() > namesListed ? "\u2026" : "");
}

std::vector<std::string> trackNames(const std::vector<AbletonBridge::Track>& tracks) {
    std::vector<std::string> names;
    for (const auto& track : tracks) names.push_back(track.name);
    return names;
}

}  // namespace

bool ScanViewModel::canFindEmptyTracks() const {
    const State& s = state_;
    return s.scan && !s.scan->failure && !s.isApplying && !s.isDeletingEmpty && !s.isFindingEmpty;
}

bool ScanViewModel::canRemoveMissingPlugins() const {
    const State& s = state_;
    return s.sessionDAW == DAWKind::logic && s.missingPlan && !s.missingPlan->empty() && !s.isRemovingMissing;
}

void ScanViewModel::publishEmptyPlan(EmptyPlan plan) {
    update([&](State& s) {
        s.emptyChosen.clear();
        for (const auto& candidate : plan.candidates)
            if (!candidate.mayBeBus) s.emptyChosen.insert(candidate.number);
        s.emptyPlan = std::move(plan);
    });
}

void ScanViewModel::findEmptyTracks() {
    if (!canFindEmptyTracks() || !state_.scan) return;
    update([](State& s) { s.emptyResult.reset(); });
    const SessionScan& scan = *state_.scan;
    switch (state_.sessionDAW) {
    case DAWKind::logic:
        if (scan.contentFromDAW)
            publishEmptyPlan(EmptyPlan::make(DAWKind::logic, EmptyTracks::candidates(scan.tracks, scan.tracksWithRegions),
                                             {}, std::nullopt));
        else
            publishEmptyPlan(EmptyPlan::make(DAWKind::logic, {}, {}, std::string(logicBlocker)));
        return;
    case DAWKind::proTools: {
        std::vector<std::string> names;
        for (const auto& track : scan.tracks)
            if (!track.isFolder && !scan.tracksWithRegions.contains(track.trackNumber)) names.push_back(track.name);
        publishEmptyPlan(
            EmptyPlan::make(DAWKind::proTools, {}, {}, std::string(proToolsBlocker) + proToolsReport(names)));
        return;
    }
    case DAWKind::ableton: {
        update([](State& s) { s.isFindingEmpty = true; });
        std::weak_ptr<bool> alive = alive_;
        BackgroundTasks::run([this, alive] {
            if (alive.expired()) return;
            countLiveClips();
        });
        return;
    }
    }
}

EmptyPlan ScanViewModel::liveEmptyPlan(const AbletonBridge::Result<std::vector<AbletonBridge::Track>>& tracks) {
    if (!tracks)
        return EmptyPlan::make(DAWKind::ableton, {}, {},
                               "Live could not be reached through Tavrel's script (" + tracks.error().description() +
                                   "). Open the set in Live with the script connected \u2014 Settings \u203A "
                                   "Ableton Live.");
    if (std::ranges::any_of(*tracks, [](const auto& track) { return !track.clipCount; }))
        return EmptyPlan::make(DAWKind::ableton, {}, {},
                               "Tavrel's script in Live is an older version that cannot count clips. Update it in "
                               "Settings \u203A Ableton Live, then restart Live.");
    std::vector<EmptyTracks::Candidate> candidates;
    std::map<int, std::string> details;
    for (const auto& track : *tracks) {
        // A track with only arrangement clips is not empty, and the script
        // would refuse to delete it.
        if (track.folder || *track.clipCount != 0 || track.arrangementClipCount.value_or(0) != 0) continue;
        const int number = int(track.index) + 1;
        candidates.push_back({number, track.name, EmptyTracks::mayBeBus(track.name)});
        if (const auto devices = track.deviceCount.value_or(0); devices >= 1)
            details[number] = devices == 1 ? std::string("1 device on it") : fmt::format("{} devices on it", devices);
    }
    return EmptyPlan::make(DAWKind::ableton, std::move(candidates), std::move(details), std::nullopt);
}

void ScanViewModel::countLiveClips() {
    AbletonBridge::Result<std::vector<AbletonBridge::Track>> tracks =
        std::unexpected(AbletonBridge::Failure::notRunning());
    if (auto bridge = AbletonBridge::connect(AbletonBridge::directory(), liveIOLimit, liveTurnLimit))
        tracks = (*bridge)->tracks();
    else
        tracks = std::unexpected(bridge.error());
    auto plan = liveEmptyPlan(tracks);
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, plan = std::move(plan)]() mutable {
        if (alive.expired()) return;
        update([](State& s) { s.isFindingEmpty = false; });
        publishEmptyPlan(std::move(plan));
    });
}

void ScanViewModel::deleteEmptyTracks() {
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        return;
    }
    if (!state_.emptyPlan || state_.isDeletingEmpty) return;
    const EmptyPlan plan = *state_.emptyPlan;
    std::vector<EmptyTracks::Candidate> run;
    for (const auto& candidate : plan.candidates)
        if (state_.emptyChosen.contains(candidate.number)) run.push_back(candidate);
    // Highest first, so that no deletion renumbers a track still to go.
    std::ranges::sort(run, std::ranges::greater{}, &EmptyTracks::Candidate::number);
    update([](State& s) { s.emptyPlan.reset(); });
    if (run.empty()) return;
    update([](State& s) { s.isDeletingEmpty = true; });
    const auto project = state_.scan ? state_.scan->projectName : std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, daw = plan.daw, run, project] {
        if (alive.expired()) return;
        auto deletion = runEmptyDeletion(daw, run, project);
        MainQueue::post([this, alive, deletion] {
            if (alive.expired()) return;
            update([&](State& s) {
                s.isDeletingEmpty = false;
                s.emptyResult = State::EmptyResult{deletion.text, deletion.stopped};
            });
            if (deletion.readAgain)
                scan(true);
            else if (!deletion.deleted.empty())
                dropDeletedTracks(deletion.deleted);
        });
    });
}

ScanViewModel::EmptyDeletion ScanViewModel::runEmptyDeletion(DAWKind daw, std::vector<EmptyTracks::Candidate> tracks,
                                                              std::optional<std::string> project) {
    const DriveStop::Drive drive;
    EmptyDeletion result;
    auto write = [&](const EmptyTracks::Candidate& candidate, bool deleted, bool verified, std::string_view note) {
        AuditEntry entry;
        entry.timestamp = platform::clock().now();
        entry.projectName = project;
        entry.trackNumber = candidate.number;
        entry.before = candidate.name;
        entry.after = deleted ? "(deleted)" : "(kept)";
        entry.verified = verified;
        entry.note = std::string(note);
        auditLog_->append(entry);
    };

    if (daw == DAWKind::logic) {
        const auto logic = PermissionService::runningLogic();
        if (!logic) return {"Logic is not running. Nothing was deleted.", true, {}, false};
        const auto outcome = EmptyTracks::deleteTracks(tracks, logic->pid);
        using Kind = EmptyTracks::Outcome::Kind;
        switch (outcome.kind()) {
        case Kind::deleted: {
            const auto n = outcome.count();
            for (const auto& track : tracks) result.deleted.insert(track.number);
            result.text = fmt::format("Deleted {} empty track{} in Logic \u2014 the track list read back as expected. "
                                      "Edit \u203A Undo in Logic puts {} back.",
                                      n, n == 1 ? "" : "s", n == 1 ? "it" : "them");
            break;
        }
        case Kind::refused:
            result.text = outcome.sentence();
            result.stopped = true;
            break;
        case Kind::mismatch:
            // Which tracks went is not known: the list read otherwise than
            // planned. The session is read again rather than guessed.
            for (const auto& track : tracks) result.deleted.insert(track.number);
            result.text = outcome.sentence();
            result.stopped = true;
            result.readAgain = true;
            break;
        }
        for (const auto& track : tracks)
            write(track, result.deleted.contains(track.number), outcome.kind() == Kind::deleted,
                  "Logic: delete empty track");
        return result;
    }

    constexpr std::string_view note = "Ableton Live: delete empty track";
    auto refused = [&](const AbletonBridge::Failure& failure) {
        const auto n = result.deleted.size();
        result.text = "Live refused: " + failure.description() + ". " +
                      (n > 0 ? fmt::format("{} track(s) before it were deleted; Undo in Live puts them back.", n)
                             : std::string("Nothing was deleted."));
        result.stopped = true;
        return result;
    };
    auto bridge = AbletonBridge::connect(AbletonBridge::directory(), liveIOLimit, liveTurnLimit);
    if (!bridge) return refused(bridge.error());
    auto listed = (*bridge)->tracks();
    if (!listed) return refused(listed.error());
    auto current = trackNames(*listed);
    for (const auto& candidate : tracks) {
        const auto reply = (*bridge)->deleteEmptyTrack(candidate.number - 1, candidate.name);
        if (!reply) return refused(reply.error());
        const auto expected = EmptyTracks::namesAfterDeleting(current, {std::size_t(candidate.number - 1)});
        const auto now = trackNames(*reply);
        const bool verified = now == expected;
        write(candidate, true, verified, note);
        result.deleted.insert(candidate.number);
        if (!verified) {
            result.text = "After deleting \"" + candidate.name +
                          "\", Live's track list did not read as expected. Stopped \u2014 Edit \u203A Undo in Live "
                          "puts it back.";
            result.stopped = true;
            return result;
        }
        current = now;
    }
    const auto n = result.deleted.size();
    result.text = fmt::format("Deleted {} empty track{} in Live, each read back. Edit \u203A Undo in Live puts {} "
                              "back; save the set to keep the change.",
                              n, n == 1 ? "" : "s", n == 1 ? "it" : "them");
    return result;
}

}  // namespace tavrel::app
