#include "QVXCore/Naming/KindColouring.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Naming/ColourKind.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackColors.h"

namespace tavrel::KindColouring {

using LogicTrackColor::Change;
using LogicTrackColor::Outcome;

namespace {

bool changedColour(const Change& change) { return !change.before || *change.before != change.after; }

// The outcome's own sentences for the tracks the run passed over: those of a
// stop that changed nothing, after its (empty) stop sentence.
std::vector<std::string> leftAloneSentences(const Outcome& outcome) {
    if (outcome.leftAlone.empty()) return {};
    auto sentences = Outcome::stopped({}, "", outcome.leftAlone).sentences();
    std::erase(sentences, std::string());
    return sentences;
}

// The tail every outcome shares: whether what was clicked was checked,
// what was passed over, and the stacks that could not be read.
void appendCommonTail(const Result& result, std::string& text) {
    const auto clicked = std::ranges::count_if(result.changes(), changedColour);
    if (clicked > 0 && !result.outcome.readBack) text += fmt::format(" {}", notReadBackSentence);
    for (const auto& sentence : leftAloneSentences(result.outcome)) text += " " + sentence;
    if (result.stackProblem) text += fmt::format(" Not every bus could be read: {}.", *result.stackProblem);
}

class Timer {
public:
    // Seconds since the start or the last lap, and starts again.
    double lap() {
        const auto now = platform::clock().monotonicNow();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        start_ = now;
        return std::max(seconds, 0.0);
    }

private:
    platform::MonoTime start_ = platform::clock().monotonicNow();
};

}  // namespace

// --- The result -----------------------------------------------------------------

std::vector<Change> Result::changes() const {
    if (outcome.isRefused()) return {};
    return outcome.changes;
}

bool Result::regionsAgree() const {
    if (!regions) return true;
    // A track the run could not reach keeps regions of their old colour.
    return regions->succeeded() && regions->unreachable.empty();
}

std::string Result::summary() const {
    std::string text;
    switch (outcome.kind) {
        case Outcome::Kind::refused:
            text = outcome.message;
            // A stack read before the refusal may have been left shut.
            if (stackProblem) text += fmt::format(" Not every bus could be read: {}.", *stackProblem);
            return text;
        case Outcome::Kind::stopped:
            text = fmt::format("Coloured {}, then stopped: {}", outcome.changes.size(), outcome.message);
            appendCommonTail(*this, text);
            return text;
        case Outcome::Kind::coloured:
            break;
    }

    std::vector<Change> trackChanges;
    for (const auto& change : outcome.changes)
        if (!stacks.contains(change.number)) trackChanges.push_back(change);
    const auto changedTracks = std::ranges::count_if(trackChanges, changedColour);
    const auto alreadyHad = static_cast<long>(trackChanges.size()) - changedTracks + alreadyRight;

    text = fmt::format("Coloured {} track(s) by kind in Logic", changedTracks);
    if (outcome.readBack) text += ", each read back";
    text += alreadyHad >= 1 ? fmt::format(" ({} already had it).", alreadyHad) : std::string(".");
    const auto stackChanges = outcome.changes.size() - trackChanges.size();
    if (stackChanges >= 1) text += fmt::format(" {} bus(es) or folder(s) took their tracks' colour.", stackChanges);
    appendCommonTail(*this, text);
    if (regions) text += " " + regions->summary();
    return text;
}

// --- The plan -------------------------------------------------------------------

Plan plan(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen,
          const std::optional<Members>& members) {
    const KindColours colours{chosen};

    std::map<int, std::optional<int>> current;
    std::map<int, const LiveTrack*> byNumber;
    std::set<int> stackNumbers;
    for (const auto& track : tracks) {
        current.try_emplace(track.trackNumber, track.color);
        byNumber.try_emplace(track.trackNumber, &track);
        if (track.isFolder) stackNumbers.insert(track.trackNumber);
    }
    auto alreadyRight = [&](const Target& change) {
        return TrackColors::sameSlot(current.at(change.number), change.colour, DAWKind::logic);
    };

    Plan result;
    for (const auto& track : tracks) {
        if (track.isFolder) continue;
        const auto role = roles.find(track.trackNumber);
        if (role == roles.end()) continue;
        const auto kind = ColourKind::forRole(role->second);
        if (!kind) continue;
        const auto colour = colours.colour(*kind, DAWKind::logic);
        if (!colour) continue;
        const Target change{track.trackNumber, track.name, *colour};
        if (alreadyRight(change))
            result.tracksAlreadyRight.insert(change.number);
        else
            result.tracks.push_back(change);
    }

    if (members) {
        // std::map: ascending stack numbers.
        for (const auto& [stack, colour] : colours.stackColours(*members, stackNumbers, roles, DAWKind::logic)) {
            const auto found = byNumber.find(stack);
            if (found == byNumber.end()) continue;
            const Target change{stack, found->second->name, colour};
            if (alreadyRight(change))
                ++result.stacksAlreadyRight;
            else
                result.stacks.push_back(change);
        }
    }
    return result;
}

// --- Logic's drivers ------------------------------------------------------------

Drivers Drivers::logic() {
    Drivers drivers;
    drivers.readMembers = [](int32_t pid, int lastTrackNumber) {
        AXTrackListSurface surface(pid);
        return StackMembers::read(surface, lastTrackNumber);
    };
    drivers.colourTracks = [](const std::vector<Target>& targets, int32_t pid) {
        // The selection is cleared here once the regions are done with it.
        return LogicTrackColor::colour(targets, pid, false);
    };
    drivers.colourRegions = [](const LogicRegionColor::TrackSet& tracks, int32_t pid) {
        return LogicRegionColor::run(tracks, pid);
    };
    drivers.clearSelection = [](int32_t pid) {
        if (const auto header = TrackSelection::tracksHeader(pid)) (void)TrackSelection::select({}, *header);
        (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
        platform::clock().sleep(platform::Seconds(afterDeselectSeconds));
    };
    return drivers;
}

// --- Colouring ------------------------------------------------------------------

Result colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen,
              int32_t pid, const std::optional<Members>& members) {
    return colour(tracks, roles, chosen, pid, members, Drivers::logic());
}

Result colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen,
              int32_t pid, const std::optional<Members>& members, const Drivers& drivers) {
    // The outermost drive: an Esc pressed while the stacks are read still
    // stops the colouring that follows.
    DriveStop::Drive drive;
    Timer timer;
    Result result;

    std::optional<Members> found = members;
    const bool anyStack = std::ranges::any_of(tracks, &LiveTrack::isFolder);
    if (!found && anyStack) {
        int last = 0;
        for (const auto& track : tracks) last = std::max(last, track.trackNumber);
        auto read = drivers.readMembers(pid, last);
        if (!read.members.empty()) found = std::move(read.members);
        result.stackProblem = std::move(read.problem);
    }
    const auto planned = plan(tracks, roles, chosen, found);
    result.seconds.members = timer.lap();

    if (planned.empty()) {
        if (planned.tracksAlreadyRight.empty() && planned.stacksAlreadyRight == 0) {
            const bool anyColour = KindColours{chosen}.hasAnyColour(DAWKind::logic);
            result.outcome = Outcome::refused(std::string(anyColour ? noKindSentence : everyKindKeepsSentence));
            result.seconds = {};
            return result;
        }
        // Nothing to click; whether a colouring now would read back is what
        // the switch says.
        result.outcome = Outcome::coloured({}, {}, Verify::isOn());
    } else {
        auto targets = planned.tracks;
        targets.insert(targets.end(), planned.stacks.begin(), planned.stacks.end());
        result.outcome = drivers.colourTracks(targets, pid);
        for (const auto& stack : planned.stacks) result.stacks.insert(stack.number);
    }
    result.seconds.tracks = timer.lap();
    result.alreadyRight = static_cast<int>(planned.tracksAlreadyRight.size()) + planned.stacksAlreadyRight;

    bool regionsLeftSelectionClear = false;
    if (result.outcome.isColoured()) {
        LogicRegionColor::TrackSet forRegions;
        for (const auto& change : result.outcome.changes) forRegions.insert(change.number);
        forRegions.insert(planned.tracksAlreadyRight.begin(), planned.tracksAlreadyRight.end());
        for (int stack : result.stacks) forRegions.erase(stack);
        if (!forRegions.empty()) {
            result.regions = drivers.colourRegions(forRegions, pid);
            regionsLeftSelectionClear = !result.regions->stopped && result.regions->presses >= 1;
        }
    }
    if (!regionsLeftSelectionClear) drivers.clearSelection(pid);
    result.seconds.regions = timer.lap();
    return result;
}

}  // namespace tavrel::KindColouring
