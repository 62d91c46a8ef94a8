// The one-go session prep started from the review: the run in the
// background with each step's status on the main thread, its outcome, the
// ways back, what it wrote, and the review brought up to date.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

namespace tavrel::app {

namespace {

// A palette index of Logic's colour window as 0xRRGGBB; none outside it.
std::optional<int> paletteColour(int index) {
    const auto& table = TrackColors::table(DAWKind::logic);
    if (index < 0 || index >= static_cast<int>(table.size())) return std::nullopt;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

void ScanViewModel::prepareSession() {
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        return;
    }
    const auto board = tidyPlan();
    if (state_.isPreparing) return;
    if (board.problem) return;
    if (board.isEmpty() || !canChangeSession()) return;
    if (state_.sessionDAW != DAWKind::logic) return;
    const auto logic = PermissionService::runningLogic();
    if (!logic) return;
    if (!state_.lastScan || state_.lastScan->failure) return;

    const State& s = state_;
    const SessionScan scan = *s.lastScan;
    std::vector<RenamePlanner::Row> rows;
    for (const auto& row : s.rows) rows.push_back({row.id(), row.track.name, row.suggestion.suggestedName});
    const auto renames = RenamePlanner::plan(rows, s.edits, s.included);
    BounceSpec bounceSpec;
    bounceSpec.regions = s.bounceOptions;
    bounceSpec.length = s.bounceLength == BounceLength::regionsOnly ? tavrel::BounceLength::regionsOnly
                                                                    : tavrel::BounceLength::wholeTrack;
    auto plan = board.plan(scan.tracks, suggestedRoles(), s.included, renames, s.nameRegionsAfterTracks, bounceSpec,
                           s.kindColours,
                           s.groupKind == StackKind::bus ? StackOrganizer::StackKind::bus
                                                         : StackOrganizer::StackKind::folder,
                           s.exportParent,
                           s.stackProblem ? std::nullopt : s.stackMembers);
    plan.exportSpec.reset();  // a tidy from the review never exports

    prepEnvironment_ = std::make_shared<LogicPrepEnvironment>(logic->pid, scan.projectName, *auditLog_, prepExporter_);
    update([](State& st) {
        st.isPreparing = true;
        st.lastPrep.reset();
        st.prepReturns.clear();
        st.returnMessage.reset();
        st.prepStatuses.clear();
        for (auto step : SessionPrep::allSteps) st.prepStatuses.emplace(step, SessionPrep::Status::waiting());
    });

    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, plan = std::move(plan), environment = prepEnvironment_, pid = logic->pid,
                          tracks = scan.tracks]() mutable {
        auto outcome = SessionPrep::run(plan, *environment, [this, alive](SessionPrep::Step step,
                                                                          const SessionPrep::Status& status) {
            if (alive.expired()) return;
            reportPrepStatus(step, status);
        });
        std::vector<ProjectSafety::ReturnOption> returns{ProjectSafety::ReturnOption::keep};
        if (environment->passPoint()) returns = ProjectSafety::returnOptions(*environment->passPoint(), pid);
        std::vector<LogicTrackColor::Change> kept;
        for (const auto& change : environment->colourChanges())
            if (change.before && *change.before != change.after) kept.push_back(change);
        PrepEnd end{std::move(outcome), std::move(tracks), std::move(plan), std::move(returns), std::move(kept)};
        MainQueue::post([this, alive, end = std::move(end)]() mutable {
            if (alive.expired()) return;
            finishPrep(std::move(end));
        });
    });
}

void ScanViewModel::reportPrepStatus(SessionPrep::Step step, SessionPrep::Status status) {
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, step, status = std::move(status)] {
        if (alive.expired() || !state_.isPreparing) return;  // late reports are dropped
        update([&](State& s) { s.prepStatuses.insert_or_assign(step, status); });
    });
}

std::optional<ScanViewModel::State::Written> ScanViewModel::writtenBy(
    const SessionPrep::Outcome& outcome, const std::vector<RenameRequest>& renames,
    const std::vector<LogicTrackColor::Change>& changes, const std::vector<LiveTrack>& tracksBefore) {
    State::Written written;
    for (const auto& request : renames)
        if (auto it = outcome.namesAfter.find(request.trackNumber); it != outcome.namesAfter.end())
            written.names.insert(it->second);
    for (const auto& change : changes) {
        const auto colour = paletteColour(change.after);
        if (!colour) continue;
        std::optional<std::string> name;
        if (auto it = outcome.namesAfter.find(change.number); it != outcome.namesAfter.end()) {
            name = it->second;
        } else {
            auto track = std::ranges::find(tracksBefore, change.number, &LiveTrack::trackNumber);
            if (track != tracksBefore.end()) name = track->name;
        }
        if (name) written.colours.insert_or_assign(*name, *colour);
    }
    if (written.names.empty() && written.colours.empty()) return std::nullopt;
    return written;
}

std::pair<SessionScan, std::map<int, std::string>> ScanViewModel::updatedInPlace(
    const SessionScan& scan, const std::map<int, std::string>& namesAfter,
    const std::vector<LogicTrackColor::Change>& changes) {
    std::map<int, int> colours;
    for (const auto& change : changes)
        if (auto colour = paletteColour(change.after)) colours.insert_or_assign(change.number, *colour);
    std::map<int, std::string> names;
    for (const auto& [number, name] : namesAfter) {
        auto track = std::ranges::find(scan.tracks, number, &LiveTrack::trackNumber);
        if (track != scan.tracks.end() && track->name != name) names.emplace(number, name);
    }
    SessionScan copy = scan;
    for (auto& track : copy.tracks) {
        if (auto it = names.find(track.trackNumber); it != names.end()) track.name = it->second;
        if (auto it = colours.find(track.trackNumber); it != colours.end()) track.color = it->second;
    }
    return {std::move(copy), std::move(names)};
}

void ScanViewModel::finishPrep(PrepEnd end) {
    const auto& outcome = end.outcome;
    const auto& changes = prepEnvironment_ ? prepEnvironment_->colourChanges() : std::vector<LogicTrackColor::Change>{};
    const auto written = writtenBy(outcome, end.plan.renames, changes, end.tracksBefore);
    update([&](State& s) {
        s.lastPrep = outcome;
        s.prepStatuses = outcome.statuses;
        s.tidyWritten = written;
        s.tidyCheck.reset();
        s.prepReturns = end.returns;
        if (!end.kept.empty()) {
            s.lastColourChanges = end.kept;
            // They go back into this project only.
            const auto project = s.lastScan ? s.lastScan->projectName : std::nullopt;
            s.lastColourProject = ColourProject{DAWKind::logic, project.value_or("")};
        }
        s.isPreparing = false;
        auto rename = outcome.statuses.find(SessionPrep::Step::rename);
        if (rename != outcome.statuses.end() && rename->second.kind == SessionPrep::Status::Case::done)
            s.edits.clear();
    });
    returnToApp();
    if (!end.plan.folders.empty() || !end.plan.bounce.empty() || outcome.stoppedAt) {
        scan(true);
        return;
    }
    if (!state_.lastScan) return;
    auto [copy, names] = updatedInPlace(*state_.lastScan, outcome.namesAfter, changes);
    update([&](State& s) {
        for (const auto& [number, name] : names) s.writtenNames.insert(name);
        s.nameReveal.reset();
        s.lastScan = copy;
        s.scan = copy;
    });
    refreshSuggestions();
}

void ScanViewModel::forgetLastPrep() {
    update([](State& s) {
        s.lastPrep.reset();
        s.prepReturns.clear();
        s.tidyWritten.reset();
        s.tidyCheck.reset();
    });
}

}  // namespace tavrel::app
