#include "Sources/HarrowdeskDiagnostics/Session/TidyRules.h"

#include <fmt/format.h>

#include <algorithm>

#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"

namespace tavrel::app::TidyRules {

// --- The tidy button -------------------------------------------------------------------

std::string tidyTitle(bool canTidyAgain, int changeCount) {
    if (canTidyAgain) return "tidy again";
    if (changeCount <= 0) return "tidy";
    return fmt::format("tidy {}", changeCount);
}

std::string tidyHelp(const HelpInputs& in) {
    if (in.daw == DAWKind::logic && !in.accessibilityOn) return "Needs Accessibility — allow it above.";
    if (in.liveNote) return *in.liveNote;
    if (in.problem) return *in.problem;
    if (in.changes)
        return fmt::format("Do what the list shows, in {}, in one go — saved first; undo takes it all back.  ⌘↩",
                           displayWord(in.daw));
    return "Nothing to change: every ticked track already is as the list shows.";
}

bool tidyEnabled(bool canChangeSession, const SessionBoard& plan) {
    return canChangeSession && !plan.isEmpty() && !plan.problem;
}

// --- Notes -------------------------------------------------------------------------------

std::string tidiedText(std::int64_t applied) {
    return fmt::format("Tidied {} {}.", applied, applied == 1 ? "track" : "tracks");
}

std::string undoLine(DAWKind daw) {
    return fmt::format("{}'s Undo steps back through the renames that did happen.", displayWord(daw));
}

std::string clashNote(const std::vector<std::string>& names) {
    return fmt::format("{} would name more than one track: same-named stems overwrite each other.",
                       fmt::join(names, ", "));
}

std::vector<Note> notes(const ScanViewModel::State& s, const NoteFacts& facts) {
    std::vector<Note> list;
    const bool logic = s.sessionDAW == DAWKind::logic;
    if (s.openStatus) list.push_back({NoteId::opening, s.openStatusWorking ? Mark::working : Mark::info, *s.openStatus});
    if (!s.openStatus && logic && facts.openedHere)
        list.push_back({NoteId::openedHere, Mark::info, fmt::format("Opened by {}.", facts.productName)});
    if (s.tidyNeedsSave)
        list.push_back({NoteId::unsaved, Mark::info,
                        *s.tidyNeedsSave + " has unsaved changes. Tidy saves the project first."});
    if (!facts.clashes.empty() && !s.isPreparing)
        list.push_back({NoteId::clash, Mark::stopped, clashNote(facts.clashes)});
    if (s.orderProgress)
        list.push_back({NoteId::ordering, Mark::working,
                        fmt::format("Ordering tracks… {} of {} — leave the mouse alone. Esc stops.",
                                    s.orderProgress->first, s.orderProgress->second)});
    if (s.orderOutcome)
        list.push_back({NoteId::orderResult, s.orderOutcome->ok ? Mark::done : Mark::stopped, s.orderOutcome->text});
    if (s.closeStatus)
        list.push_back({NoteId::closing, s.closeStatus->waiting ? Mark::info : Mark::done, s.closeStatus->text});
    if (logic && s.scan && !s.scan->failure && !s.isScanning && s.scan->projectTrackCount &&
        static_cast<int>(s.scan->tracks.size()) < *s.scan->projectTrackCount)
        list.push_back({NoteId::shortRead, Mark::stopped,
                        fmt::format("Read {} of the {} tracks the saved project has.", s.scan->tracks.size(),
                                    *s.scan->projectTrackCount)});
    if (s.pendingLike) list.push_back({NoteId::likeThis, Mark::info, facts.likeThisQuestion});
    if (s.lastLearned) list.push_back({NoteId::learned, Mark::done, *s.lastLearned});
    if (s.orviNote) list.push_back({NoteId::assistant, Mark::info, s.orviNote->text});
    if (s.lastRun) {
        if (s.lastRun->halted)
            list.push_back({NoteId::renameResult, Mark::stopped, s.lastRun->summary(), {undoLine(s.sessionDAW)}});
        else
            list.push_back({NoteId::renameResult, Mark::done, tidiedText(s.lastRun->applied)});
    }
    if (s.isBouncing) list.push_back({NoteId::bounceWorking, Mark::working, "Working in Logic. Esc to stop."});
    if (s.actionReport && !s.isColouring)
        list.push_back({NoteId::actionReport, s.actionReport->ok ? Mark::done : Mark::stopped, s.actionReport->text});
    if (s.isPreparing && !s.isPrepPresented)
        list.push_back({NoteId::tidyWorking, Mark::working, "Tidying in one go. Press esc to stop.",
                        prepStepLines(s.prepStatuses)});
    if (s.lastPrep && !s.isPrepPresented) list.push_back({NoteId::tidyResult, Mark::done, s.lastPrep->summary()});
    if (s.isFindingEmpty || s.isDeletingEmpty)
        list.push_back({NoteId::emptyWorking, Mark::working,
                        s.isFindingEmpty ? "Asking Live which tracks have no clips."
                                         : "Deleting empty tracks, then reading the track list back."});
    if (s.emptyResult)
        list.push_back({NoteId::emptyResult, s.emptyResult->stopped ? Mark::stopped : Mark::done, s.emptyResult->text});
    // "Taking tidy back…" and "Working…" are said while Logic goes back.
    if (s.returnMessage)
        list.push_back({NoteId::wayBack, s.returnMessage->ends_with("\u2026") ? Mark::working : Mark::done,
                        *s.returnMessage});
    if (s.scan && !s.scan->failure && !s.scan->warnings.empty())
        list.push_back({NoteId::partialRead, Mark::stopped, "Part of the session could not be read.", s.scan->warnings});
    return list;
}

// --- The actions row -----------------------------------------------------------------------

std::string closeHelp(DAWKind daw) {
    return fmt::format("Close this session here. The project stays open in {}.", OpenProjectsWatcher::displayName(daw));
}

std::string missingTitle(std::size_t count) { return fmt::format("{} missing", count); }

std::string missingHelp(std::size_t count) {
    return fmt::format("{} plug-in(s) this project uses are not installed on this Mac. Find them and take them out.  ⇧⌘M",
                       count);
}

std::string moreHelp(bool proToolsEdition) {
    return proToolsEdition ? "Rename, colour, group or order alone."
                           : "ORVI, bounce in place, empty tracks, export, colours back.";
}

std::string orviEntry(bool naming, int unsure) {
    if (naming) return "ORVI is naming…";
    return fmt::format("Name {} Unsure Track{} with ORVI  ⌥⌘L", unsure, unsure == 1 ? "" : "s");
}

std::string renameOnlyTitle(int renameCount, bool tidyAgain) {
    if (renameCount >= 1 && !tidyAgain) return fmt::format("Rename Only ({})…", renameCount);
    return "Rename Only…";
}

std::string closeEntry(const std::filesystem::path& project) {
    return fmt::format("Close {} in Logic", project.filename().replace_extension().string());
}

// --- The tidy-part bar ---------------------------------------------------------------------

TickAll tickAll(std::size_t tickable, ScanViewModel::Inclusion state) {
    using I = ScanViewModel::Inclusion;
    TickAll box;
    box.on = tickable > 0 && state == I::all;
    box.available = tickable > 0;
    box.mixed = state == I::some;
    box.help = state == I::all ? "Leave every track alone." : "Tidy every track it would change.";
    return box;
}

std::set<int> afterTickAll(const std::set<int>& included, const std::vector<int>& tickable,
                           ScanViewModel::Inclusion state) {
    if (state == ScanViewModel::Inclusion::all) return {};
    std::set<int> ticked = included;
    ticked.insert(tickable.begin(), tickable.end());
    return ticked;
}

std::vector<Chip> chips(const ScanViewModel::State& s, const SessionBoard& plan) {
    std::vector<Chip> list;
    list.push_back({TidyPart::names, "names", plan.renameCount(), s.tidyNames, true,
                    "Rename each ticked track to the name in the list."});
    list.push_back({TidyPart::colours, "colours", plan.colourCount(), s.tidyColours, true,
                    "Colour each ticked track by its kind; buses and folders take their tracks' colour."});
    if (s.sessionDAW != DAWKind::logic) return list;
    const bool bus = s.groupKind == StackKind::bus;
    list.push_back({TidyPart::groups, bus ? "buses" : "folders", static_cast<int>(plan.groups.size()), s.tidyGroups,
                    !s.stackProblem,
                    s.stackProblem ? *s.stackProblem
                                   : fmt::format("Put the loose tracks of each kind together, two or more, in a new {}.",
                                                 bus ? "bus" : "folder")});
    list.push_back({TidyPart::bounce, "print",
                    s.bounceable ? std::optional<int>(plan.bounceCount()) : std::nullopt, s.tidyBounce, true,
                    "Print each ticked MIDI track to audio in its place — Logic writes a new audio file for each."});
    return list;
}

std::string familyWord(TrackRole::Family family) {
    switch (family) {
    case TrackRole::Family::drums: return "drums";
    case TrackRole::Family::bass: return "bass";
    case TrackRole::Family::instrument: return "instruments";
    case TrackRole::Family::vocals: return "vocals";
    case TrackRole::Family::fx: return "fx";
    case TrackRole::Family::routing: return "buses";
    case TrackRole::Family::unknown: return "unknown";
    }
    return "unknown";
}

std::vector<TrackRole::Family> leftOutInOrder(const std::set<TrackRole::Family>& families) {
    std::vector<TrackRole::Family> list(families.begin(), families.end());
    std::ranges::sort(list, {}, [](TrackRole::Family f) { return f.rawValue(); });
    return list;
}

std::string keptApartLine(const SessionBoard::KeptApart& kept) {
    return fmt::format("{} loose {} stay put — \"{}\" exists.", kept.tracks.size(), familyWord(kept.family),
                       kept.stack);
}

bool showsNothingToGroup(const SessionBoard& plan, const std::set<TrackRole::Family>& leftOut) {
    return plan.groups.empty() && plan.keptApart.empty() && leftOut.empty();
}

std::string groupFieldText(const std::map<TrackRole::Family, std::string>& typed,
                           const SessionPrep::PlannedFolder& group) {
    if (auto it = typed.find(group.family); it != typed.end()) return it->second;
    return group.name;
}

std::string memberNames(const SessionPrep::PlannedFolder& group, const std::vector<ReviewRow>& rows,
                        const std::map<int, std::string>& edits) {
    std::vector<std::string> names;
    for (int number : group.members) {
        const auto row = std::ranges::find_if(rows, [number](const ReviewRow& r) { return r.id() == number; });
        if (row == rows.end())
            names.push_back(std::to_string(number));
        else
            names.push_back(RenamePlanner::cleanName({row->id(), row->track.name, row->suggestion.suggestedName}, edits));
    }
    return fmt::format("{}", fmt::join(names, " · "));
}

std::string namesOptionLabel(DAWKind daw) {
    return daw == DAWKind::ableton ? "also name each track's clips after it" : "also name each track's regions after it";
}

Arrangement arrangementFor(int width, int wideWidth, int mediumWidth) {
    if (width >= wideWidth) return Arrangement::wide;
    if (width >= mediumWidth) return Arrangement::medium;
    return Arrangement::narrow;
}

// --- Result lines ----------------------------------------------------------------------------

std::optional<std::string> regionStepLine(const RegionStep& step) {
    std::vector<std::string> items;
    if (step.newTrack) items.push_back(fmt::format("new track \"{}\"", *step.newTrack));
    if (!step.notOffered.empty()) {
        std::vector<std::string> lower;
        for (const auto& entry : step.notOffered) lower.push_back(Text::lowercased(entry));
        items.push_back(fmt::format("greyed out in Logic, left as it was: {}", fmt::join(lower, ", ")));
    }
    if (step.note) items.push_back(*step.note);
    if (items.empty()) return std::nullopt;
    return fmt::format("{}: {}", step.track, fmt::join(items, "; "));
}

std::string filesWrittenLine(std::size_t files) {
    return fmt::format("Logic wrote {} audio file(s) into the project; they stay there even if you go back.", files);
}

std::string returnTitle(ProjectSafety::ReturnOption option) {
    using ProjectSafety::ReturnOption;
    switch (option) {
    case ReturnOption::undoOperation: return "undo";
    case ReturnOption::revertToSaved: return "back to saved";
    case ReturnOption::keep: return "keep";
    }
    return "keep";
}

std::vector<std::string> prepStepLines(const std::map<SessionPrep::Step, SessionPrep::Status>& statuses) {
    using Case = SessionPrep::Status::Case;
    std::vector<std::string> lines;
    for (auto step : SessionPrep::allSteps) {
        auto it = statuses.find(step);
        if (it == statuses.end()) continue;
        const auto word = step == SessionPrep::Step::organize      ? std::string_view("organise")
                          : step == SessionPrep::Step::exportStems ? std::string_view("export")
                                                                   : SessionPrep::rawValue(step);
        switch (it->second.kind) {
        case Case::waiting: lines.push_back(fmt::format("{} \u2014 waiting", word)); break;
        case Case::running: lines.push_back(fmt::format("{} \u2014 running\u2026", word)); break;
        case Case::done:
        case Case::skipped:
        case Case::stopped: lines.push_back(fmt::format("{} \u2014 {}", word, it->second.text)); break;
        }
    }
    return lines;
}

}  // namespace tavrel::app::TidyRules
