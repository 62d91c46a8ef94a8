// The Logic steps of a tidy: planning stack members and bounceable tracks in
// the background, then the prep sheet, the refusal while the project has
// unsaved changes, or the one-go session prep.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Organise/BounceCandidates.h"
#include "QVXCore/Organise/BouncePattern.h"
#include "QVXCore/Organise/StackMembers.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

#include <algorithm>

namespace tavrel::app {

namespace {
constexpr double bringForwardSeconds = 4.0;
}  // namespace

std::map<int, TrackRole> ScanViewModel::suggestedRoles() const {
    std::map<int, TrackRole> roles;
    for (const auto& row : state_.rows) roles.emplace(row.id(), row.suggestion.role);
    return roles;
}

void ScanViewModel::tidyInLogic() {
    const auto logic = PermissionService::runningLogic();
    if (!logic) return;
    if (!state_.lastScan) return;
    const auto& tracks = state_.lastScan->tracks;
    const bool hasStacks = std::ranges::any_of(tracks, [](const LiveTrack& t) { return t.isFolder; });
    if (!hasStacks && !state_.tidyBounce) {
        continueTidyInLogic();
        return;
    }
    update([](State& s) { s.isPlanning = true; });
    PlanningInputs inputs;
    inputs.pid = logic->pid;
    for (const auto& track : tracks) inputs.lastTrackNumber = std::max(inputs.lastTrackNumber, track.trackNumber);
    inputs.roles = suggestedRoles();
    inputs.tracks = tracks;
    // A stack problem asks for a fresh read.
    if (!state_.stackProblem) inputs.members = state_.stackMembers;
    inputs.hasStacks = hasStacks;
    inputs.bounce = state_.tidyBounce;
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, inputs] {
        auto planning = planStacksAndBounce(inputs);
        MainQueue::post([this, alive, planning = std::move(planning)]() mutable {
            if (alive.expired()) return;
            finishTidyPlanning(std::move(planning));
        });
    });
}

ScanViewModel::Planning ScanViewModel::planStacksAndBounce(const PlanningInputs& inputs) {
    LogicFront::bringForward(inputs.pid, bringForwardSeconds);
    Planning planning;
    if (inputs.hasStacks) {
        if (inputs.members) {
            planning.stacks.emplace(*inputs.members, std::nullopt);
        } else {
            AXTrackListSurface surface(inputs.pid);
            auto read = StackMembers::read(surface, inputs.lastTrackNumber);
            planning.stacks.emplace(std::move(read.members), std::move(read.problem));
        }
    }
    planning.bounceAsked = inputs.bounce;
    if (inputs.bounce) planning.bounceable = bounceableTracks(inputs.tracks, inputs.roles, inputs.pid);
    return planning;
}

std::optional<std::set<int>> ScanViewModel::bounceableTracks(const std::vector<LiveTrack>& tracks,
                                                             const std::map<int, TrackRole>& roles, int32_t pid) {
    const auto kinds = BounceInPlace::readKinds(pid);
    if (!kinds.instrument || !kinds.unused) return std::nullopt;
    const auto names = BounceInPlace::candidates(BouncePattern::all(), tracks, roles, *kinds.instrument, *kinds.unused);
    std::set<int> numbers;
    for (const auto& track : tracks)
        if (std::ranges::find(names, track.name) != names.end()) numbers.insert(track.trackNumber);
    return numbers;
}

void ScanViewModel::finishTidyPlanning(Planning planning) {
    update([&](State& s) {
        if (planning.stacks) {
            auto& [members, problem] = *planning.stacks;
            // A failed read keeps the members known before.
            if (!problem) s.stackMembers = members;
            s.stackProblem = problem;
        }
        if (planning.bounceAsked) s.bounceable = planning.bounceable;
        s.isPlanning = false;
    });
    returnToApp();
    continueTidyInLogic();
}

void ScanViewModel::continueTidyInLogic() {
    update([](State& s) {
        s.prepStatuses.clear();
        s.lastPrep.reset();
        s.prepReturns.clear();
    });
    if (tidyPlan().bounceCount() > 0) {
        update([](State& s) { s.isPrepPresented = true; });
        return;
    }
    const auto logic = PermissionService::runningLogic();
    // An edited state Logic does not give counts as unsaved: the run saves
    // before anything else, and that should never happen unasked.
    if (!logic || LogicDocument::state(logic->pid).edited == false) {
        prepareSession();
        return;
    }
    update([](State& s) {
        s.tidyNeedsSave = s.lastScan && s.lastScan->projectName && !s.lastScan->projectName->empty()
                              ? *s.lastScan->projectName
                              : std::string("This project");
    });
}

void ScanViewModel::saveAndTidy() {
    update([](State& s) { s.tidyNeedsSave.reset(); });
    prepareSession();
}

}  // namespace tavrel::app
