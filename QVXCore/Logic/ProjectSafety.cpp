#include "QVXCore/Logic/ProjectSafety.h"

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Export/AlertContinue.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tavrel::ProjectSafety {

namespace {

using platform::AXElement;
using platform::MonoTime;
using platform::Seconds;

constexpr std::string_view audioKind = "audio";
constexpr std::string_view instrumentKind = "instrument";
constexpr int closeProjectSearchDepth = 5;

MonoTime now() { return platform::clock().monotonicNow(); }
void pause(double seconds) { platform::clock().sleep(Seconds(seconds)); }
double secondsSince(MonoTime start) { return std::chrono::duration_cast<Seconds>(now() - start).count(); }

std::string inQuotes(std::string_view text) { return fmt::format("\"{}\"", text); }

// Every row of the track list, paged through from top to bottom and put back
// where it was. Logic holds only the rows around the screen, and a run that
// scrolled to its tracks leaves another part of the list held, so the rows
// held now say nothing about whether the list is as it was.
std::vector<ListRow> wholeList(int32_t pid) {
    AXTrackListSurface surface(pid);
    return TrackListReader::read(surface, false, false).rows;
}

bool sameFile(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    return a && resolvedFilePath(*a, b);
}

std::string undidSentence(int64_t count, std::string_view rest) { return fmt::format("Undid {} step(s){}", count, rest); }

ReturnResult backWhereStarted(int64_t count) {
    return ReturnResult::done(fmt::format("Back to where it started ({} undo step(s)).", count));
}

ReturnResult notOurs(int64_t count, const std::string& title) {
    if (count == 0)
        return ReturnResult::failed("The last step in Logic is " + inQuotes(title) +
                                    ", which this operation did not make. Nothing was undone.");
    return ReturnResult::partial(
        undidSentence(count, "; the next is " + inQuotes(title) + ", which this operation did not make."));
}

ReturnResult allOursUndone(int64_t count) {
    if (count == 0)
        return ReturnResult::failed("This operation recorded no change of its own, so nothing was undone.");
    return ReturnResult::partial(
        undidSentence(count, ", every change this operation made, without getting back to where it started."));
}

ReturnResult somethingElseChanged(const std::string& title) {
    return ReturnResult::failed("Something else has changed in Logic since (" + title +
                                "). Reverting would throw that away too, so it was not done. Use Undo, or Logic's "
                                "own File > Revert.");
}

ReturnResult undoUnreadable() {
    return ReturnResult::failed(
        "Logic's Undo item could not be read, so reverting could throw away other changes; it was not done. Try "
        "again, or use Logic's own File > Revert.");
}

bool openWithLogic(const std::filesystem::path& document) {
    ActionMarks::Action action;
    return platform::workspace().openFile(document.string(), std::string(LogicLocale::logicBundleIdentifier)).has_value();
}

}  // namespace

std::vector<std::string> trackStructure(int32_t pid) {
    std::vector<std::string> structure;
    for (const auto& row : wholeList(pid)) structure.push_back(row.isFolder ? "[" + row.name + "]" : row.name);
    return structure;
}

TrackKinds trackKinds(int32_t pid) {
    if (!TrackSelection::tracksHeader(pid)) return {};

    // Names and picks over the whole list, as the structure is read.
    AXTrackListSurface surface(pid);
    std::map<int, std::string> names;
    for (const auto& row : TrackListReader::read(surface, false, false).rows) names[row.number] = row.name;

    // An unanswered pick counts as no tracks of that kind.
    const auto audio =
        TrackSelection::selectTracks("Audio", pid, &surface).answer().value_or(TrackSelection::Selection{});
    const auto instrument =
        TrackSelection::selectTracks("Instrument", pid, &surface).answer().value_or(TrackSelection::Selection{});

    TrackKinds kinds;
    for (const auto& [number, name] : names) {
        if (audio.contains(number))
            kinds[name] = audioKind;
        else if (instrument.contains(number))
            kinds[name] = instrumentKind;
    }
    return kinds;
}

std::optional<std::string> describeDifference(const std::vector<std::string>& structureNow,
                                              const std::vector<std::string>& structureBefore,
                                              const std::function<TrackKinds()>& kindsNow,
                                              const std::optional<TrackKinds>& kindsBefore) {
    if (structureNow.size() != structureBefore.size())
        return fmt::format("{} rows on screen, {} before", structureNow.size(), structureBefore.size());
    for (std::size_t i = 0; i < structureNow.size(); ++i)
        if (structureNow[i] != structureBefore[i])
            return fmt::format("row {} reads {}, {} before", i + 1, inQuotes(structureNow[i]),
                               inQuotes(structureBefore[i]));
    if (!kindsBefore) return std::nullopt;

    const TrackKinds now = kindsNow ? kindsNow() : TrackKinds{};
    std::set<std::string> names;
    for (const auto& [name, kind] : now) names.insert(name);
    for (const auto& [name, kind] : *kindsBefore) names.insert(name);
    auto kindOf = [](const TrackKinds& kinds, const std::string& name) -> std::optional<std::string> {
        const auto it = kinds.find(name);
        if (it == kinds.end()) return std::nullopt;
        return it->second;
    };
    for (const auto& name : names) {
        const auto nowKind = kindOf(now, name), beforeKind = kindOf(*kindsBefore, name);
        if (nowKind != beforeKind)
            return fmt::format("{} is {} now, {} before", inQuotes(name), nowKind.value_or("neither kind"),
                               beforeKind.value_or("neither kind"));
    }
    return std::nullopt;
}

std::optional<std::string> difference(int32_t pid, const ReturnPoint& point) {
    return describeDifference(trackStructure(pid), point.structureBefore, [pid] { return trackKinds(pid); },
                              point.kindsBefore);
}

bool isUnchanged(int32_t pid, const ReturnPoint& point) { return !difference(pid, point).has_value(); }

std::string readUndoTitle(int32_t pid, double limitSeconds) { return LogicMenu::settledUndoTitle(pid, limitSeconds); }

ReturnPoint makeReturnPoint(int32_t pid, bool withKinds) {
    ReturnPoint point;
    point.maxUndoSteps = defaultMaxUndoSteps;
    const auto state = LogicDocument::state(pid);
    point.document = state.url;
    point.savedBefore = state.edited == false;
    point.undoTitleBefore = LogicMenu::undoTitle(pid);
    point.structureBefore = trackStructure(pid);
    if (withKinds) point.kindsBefore = trackKinds(pid);
    return point;
}

std::vector<ReturnOption> returnOptions(const ReturnPoint& point, int32_t pid) {
    std::vector<ReturnOption> options;
    if (!point.steps.empty() && point.hasStep(readUndoTitle(pid))) options.push_back(ReturnOption::undoOperation);
    if (point.savedBefore && point.document && !point.steps.empty() && point.hasStep(readUndoTitle(pid)))
        options.push_back(ReturnOption::revertToSaved);
    options.push_back(ReturnOption::keep);
    return options;
}

ReturnResult undoSteps(const ReturnPoint& point, int32_t pid, double settleSeconds) {
    // Esc stops going back; a stop left from the run being undone does not.
    DriveStop::Drive drive;
    const int64_t limit = std::max<int64_t>(point.maxUndoSteps, 0);
    if (!difference(pid, point)) return backWhereStarted(0);

    for (int64_t count = 0;; ++count) {
        if (count == limit)
            return ReturnResult::partial(undidSentence(limit, " without getting back to where it started."));

        // Waiting for the user's hands comes first, so the title is read
        // after anything they did and just before the press it allows.
        if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) {
            if (count == 0) return ReturnResult::failed(wait.sentence + " Nothing was undone.");
            return ReturnResult::partial(wait.sentence + " " + undidSentence(count, "."));
        }
        pause(beforeUndoPressSeconds);
        const std::string title = readUndoTitle(pid);
        if (!point.hasStep(title)) return notOurs(count, title);
        // The user may have left a step with one of our titles before the
        // operation; it lies below ours, so never more presses than we made.
        if (count >= point.stepCount) return allOursUndone(count);

        LogicMenu::PressResult pressed = [&] {
            ActionMarks::Action action;
            return LogicMenu::pressUndo(pid);
        }();
        if (!pressed.wasPressed()) return ReturnResult::partial(undidSentence(count, "; Undo stopped responding."));

        (void)LogicMenu::waitForUndoChange(title, pid, undoChangeWaitSeconds);
        pause(settleSeconds);
        if (!difference(pid, point)) return backWhereStarted(count + 1);
    }
}

ReturnResult revertToSaved(const ReturnPoint& point, int32_t pid, double reopenLimit) {
    DriveStop::Drive drive;
    if (!point.savedBefore || !point.document)
        return ReturnResult::failed(
            "The operation did not start from a saved project, so there is no saved version that holds exactly "
            "the state before it.");

    // Closing without saving throws away every change since the save. Only
    // when Logic's newest step is provably one of ours is there nothing else
    // to lose.
    if (point.steps.empty())
        return ReturnResult::failed(
            "This operation left no step of its own in Logic's Undo list, so reverting could throw away other "
            "changes; it was not done. Use Logic's own File > Revert if you want the saved version back.");
    const std::string title = readUndoTitle(pid);
    if (title.empty())
        return undoUnreadable();
    if (!point.hasStep(title)) return somethingElseChanged(title);

    if (!sameFile(point.document, LogicDocument::state(pid).url))
        return ReturnResult::failed("Logic's front window is no longer this project.");

    const auto earlier = LogicDialog::sheets(pid);
    std::optional<AXElement> closeItem;
    if (const auto bar = LogicMenu::menuBar(pid))
        closeItem = LogicMenu::search(*bar, 0, closeProjectSearchDepth, LogicLocale::titles("Close Project", pid));
    if (!closeItem || !LogicMenu::isEnabled(*closeItem))
        return ReturnResult::failed("Close Project is not available.");

    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return ReturnResult::failed(wait.sentence + " Nothing was closed.");
    // The user may have worked on while we waited.
    if (const std::string latest = readUndoTitle(pid); latest != title) {
        if (latest.empty())
            return undoUnreadable();
        return somethingElseChanged(latest);
    }
    {
        ActionMarks::Action action;
        (void)LogicMenu::pressQuickly(*closeItem);
    }

    if (const auto dialog = LogicDialog::waitForSheet(pid, earlier, closeDialogWaitSeconds)) {
        auto dontSave = LogicDialog::find("Don\u2019t Save", "AXButton", *dialog);
        if (!dontSave) dontSave = LogicDialog::find("Don't Save", "AXButton", *dialog);
        if (!dontSave) {
            LogicDialog::cancel(*dialog);
            return ReturnResult::failed(
                "Logic asked something other than whether to save. Cancelled; nothing was closed.");
        }
        ActionMarks::Action action;
        (void)AXSafe::perform(*dontSave, "AXPress", LogicDialog::closingPressTimeoutSeconds);
    }

    // Reopening goes ahead even when the project never reads closed.
    const auto closeDeadline = platform::clock().deadlineAfter(Seconds(closeWaitSeconds));
    while (now() < closeDeadline) {
        const auto states = LogicDocument::states(pid);
        if (std::ranges::none_of(states, [&](const auto& state) { return sameFile(point.document, state.url); }))
            break;
        pause(closePollSeconds);
    }

    if (!openWithLogic(*point.document)) return ReturnResult::failed("Logic Pro was not found to reopen the project.");
    int openings = 1;
    const auto start = now();
    const auto deadline = platform::clock().deadlineAfter(Seconds(reopenLimit));
    while (now() < deadline) {
        pause(reopenPollSeconds);
        const double elapsed = secondsSince(start);
        if ((openings == 1 && elapsed > secondOpeningAfterSeconds) ||
            (openings == 2 && elapsed > thirdOpeningAfterSeconds)) {
            if (!LogicDocument::state(pid).url) {
                (void)openWithLogic(*point.document);
                ++openings;
            }
        }
        // Continue only where the answer rules choose it, as in any open.
        (void)AlertContinue::pressWhereSafe(pid);
        if (!sameFile(point.document, LogicDocument::state(pid).url)) continue;
        if (!TrackSelection::tracksHeader(pid)) continue;
        pause(reopenSettleSeconds);
        if (const auto different = difference(pid, point))
            return ReturnResult::partial("Reopened the saved project, but the track list differs from before: " +
                                         *different + ".");
        return ReturnResult::done("Reopened the saved project; the track list is exactly as it was before.");
    }
    return ReturnResult::failed("The project did not reopen in time.");
}

bool canRevert(const std::optional<ReturnPoint>& point, const std::optional<std::filesystem::path>& document) {
    if (!point || !point->savedBefore || !point->document || !document) return false;
    return resolvedFilePath(*point->document, document);
}

}  // namespace tavrel::ProjectSafety
