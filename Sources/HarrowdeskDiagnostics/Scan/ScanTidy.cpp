// The tidy plan built from the review, the switches of its parts, the ways
// a tidy starts, and the demo session's tidy in the model.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/Logic/RenamePlanner.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::app {

namespace {

RenamePlanner::Row plannerRow(const ReviewRow& row) {
    return {row.id(), row.track.name, row.suggestion.suggestedName};
}

// Each entry moved to its new track number; numbers the map lacks are dropped.
template <class Value>
std::map<int, Value> movedTo(const std::map<int, Value>& table, const std::map<int, int>& numbers) {
    std::map<int, Value> moved;
    for (const auto& [number, value] : table)
        if (auto it = numbers.find(number); it != numbers.end()) moved.insert_or_assign(it->second, value);
    return moved;
}

}  // namespace

void ScanViewModel::setTidyDrivers(TidyDrivers drivers) { drivers_ = std::move(drivers); }

std::vector<SessionBoard::Track> ScanViewModel::boardTracks(const std::vector<ReviewRow>& rows) const {
    std::vector<SessionBoard::Track> tracks;
    tracks.reserve(rows.size());
    for (const auto& row : rows) {
        SessionBoard::Track track{row.track, row.suggestion.role, std::nullopt};
        const auto planned = plannerRow(row);
        if (RenamePlanner::willChange(planned, state_.edits))
            track.newName = RenamePlanner::cleanName(planned, state_.edits);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

SessionBoard::Parts ScanViewModel::tidyParts() const {
    const State& s = state_;
    auto part = [&](TidyPart which, bool on) { return s.tidyOnly ? *s.tidyOnly == which : on; };
    SessionBoard::Parts parts;
    parts.names = part(TidyPart::names, s.tidyNames);
    parts.colours = part(TidyPart::colours, s.tidyColours) && (s.sessionDAW != DAWKind::proTools || s.proToolsColours);
    parts.groups = part(TidyPart::groups, s.tidyGroups) && s.sessionDAW == DAWKind::logic && !s.stackProblem;
    parts.bounce = part(TidyPart::bounce, s.tidyBounce) && s.sessionDAW == DAWKind::logic;
    return parts;
}

SessionBoard ScanViewModel::tidyPlan() const {
    const State& s = state_;
    return SessionBoard::build(boardTracks(s.rows), s.included, tidyParts(), s.kindColours, s.sessionDAW,
                               s.stackMembers, s.bounceable.value_or(std::set<int>{}), s.groupNames,
                               s.groupsLeftOut);
}

void ScanViewModel::applyTidy() {
    const auto plan = tidyPlan();
    if (!canChangeSession() || plan.isEmpty()) return;
    if (plan.problem) return;
    if (state_.isDemo) {
        tidyDemo();
        return;
    }
    switch (state_.sessionDAW) {
    case DAWKind::ableton:
    case DAWKind::proTools: askToApply(); return;
    case DAWKind::logic:
        if (drivers_.tidyInLogic)
            drivers_.tidyInLogic();
        else
            tidyInLogic();
        return;
    }
}

void ScanViewModel::askToApply() {
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        return;
    }
    update([](State& s) { s.isApplyConfirmationPresented = false; });
    const DAWKind daw = state_.sessionDAW;
    if (daw == DAWKind::logic || !canChangeSession()) return;
    const std::set<int> included = state_.included;
    const auto plan = tidyPlan();
    const bool colours = plan.colourCount() > 0;
    std::weak_ptr<bool> alive = alive_;
    // A Pro Tools tidy of one part ends with its run: the next tidy is whole.
    auto runEnded = [this, alive, daw] {
        if (alive.expired() || daw != DAWKind::proTools) return;
        update([](State& s) { s.tidyOnly.reset(); });
    };
    auto colour = [this, included] {
        if (drivers_.colourByKind) drivers_.colourByKind(included);
    };
    if (plan.renameCount() > 0) {
        const auto& start = daw == DAWKind::proTools ? drivers_.applyNamesInProTools : drivers_.applyNamesInLive;
        const bool started = start && start([alive, colours, colour, runEnded](const RenameRun& run) {
            if (alive.expired()) return;
            if (colours && !run.halted) colour();
            runEnded();
        });
        if (!started) runEnded();
    } else {
        if (colours) colour();
        runEnded();
    }
    if (daw == DAWKind::ableton) update([](State& s) { s.tidyOnly.reset(); });
}

void ScanViewModel::applyTidyPart(TidyPart part) {
    update([part](State& s) { s.tidyOnly = part; });
    const auto plan = tidyPlan();
    if (canChangeSession() && !plan.isEmpty() && !plan.problem) {
        applyTidy();
        return;
    }
    update([](State& s) { s.tidyOnly.reset(); });
}

void ScanViewModel::setTidyNames(bool on) { setBoolSetting(on, &State::tidyNames, "tidyNames"); }
void ScanViewModel::setTidyColours(bool on) { setBoolSetting(on, &State::tidyColours, "organizeColour"); }
void ScanViewModel::setTidyGroups(bool on) { setBoolSetting(on, &State::tidyGroups, "organizeGroup"); }

void ScanViewModel::didSwitchBounce(bool was) {
    if (!was && state_.tidyBounce && !state_.bounceable) findBounceableTracks();
}

void ScanViewModel::clearTidyResult() { forgetLastPrep(); }

void ScanViewModel::tidyDemo() {
    if (!state_.isDemo || !state_.lastScan) return;
    const SessionScan before = *state_.lastScan;
    const auto plan = tidyPlan();
    std::map<int, std::string> names;
    for (const auto& row : state_.rows) names.emplace(row.id(), RenamePlanner::cleanName(plannerRow(row), state_.edits));
    const SessionScan after = plan.tidied(before, names);
    const int groups = static_cast<int>(plan.groups.size());
    const std::string note = fmt::format(
        "Tidied here: {} names, {} colours, {} new bus{}. Open one of your projects in Logic to tidy it for real.",
        plan.renameCount(), plan.colourCount(), groups, groups == 1 ? "" : "es");

    // Old track number to new, so what was heard follows its track.
    std::map<std::string, int> byName;
    for (const auto& track : before.tracks) byName.emplace(track.name, track.trackNumber);
    std::map<int, int> numbers;
    int position = 0;
    for (const auto& track : after.tracks) {
        ++position;
        std::optional<int> old;
        if (std::ranges::any_of(before.tracks, [&](const LiveTrack& t) {
                return t.trackNumber == track.trackNumber && t.name == track.name;
            }))
            old = track.trackNumber;
        if (!old)
            for (const auto& row : state_.rows)
                if (RenamePlanner::cleanName(plannerRow(row), state_.edits) == track.name) {
                    old = row.id();
                    break;
                }
        if (!old)
            if (auto it = byName.find(track.name); it != byName.end()) old = it->second;
        if (old) numbers.insert_or_assign(*old, position);
    }

    update([&](State& s) {
        s.isPlayingDemo = true;
        s.audioAnalyses = movedTo(s.audioAnalyses, numbers);
        s.regionNames = movedTo(s.regionNames, numbers);
        s.demoNote = note;
    });
    revealChangedNames(before, after);
    update([&](State& s) {
        s.lastScan = after;
        s.scan = after;
        s.edits.clear();
        s.chosenKinds.clear();
    });
    refreshSuggestions();
    update([](State& s) { s.included.clear(); });
    std::weak_ptr<bool> alive = alive_;
    MainScheduler::after(platform::Seconds(1.0), [this, alive] {
        if (alive.expired()) return;
        update([](State& s) { s.isPlayingDemo = false; });
    });
}

}  // namespace tavrel::app
