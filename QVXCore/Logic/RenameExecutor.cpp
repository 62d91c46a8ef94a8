#include "QVXCore/Logic/RenameExecutor.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackNameValidation.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tavrel {

using platform::AXElement;
using platform::AXError;
using platform::MonoTime;
using platform::Seconds;
using Result = RenameOutcome::Result;

namespace {

// Bounds of the searches and waits of one rename.
constexpr int headerSearchCap = 6000;
constexpr int headerSearchDepth = 12;
constexpr double searchSeconds = 6.0;
constexpr int fieldSearchCap = 60;
constexpr int fieldSearchDepth = 3;
constexpr double frontSeconds = 2.0;
constexpr double editorWaitSeconds = 1.5;
constexpr double readBackSeconds = 1.5;
constexpr double pollSeconds = 0.08;
constexpr int scrollSteps = 400;

// Logic's own track list, read through its accessibility tree.
RenameExecutor::TrackListAccess logicTrackList() {
    return {[](int32_t pid) -> std::unique_ptr<TrackListSurface> { return std::make_unique<AXTrackListSurface>(pid); },
            {}};
}

struct DefaultAccess {
    std::mutex mutex;
    RenameExecutor::TrackListAccess access = logicTrackList();
};

DefaultAccess& defaultAccess() {
    static DefaultAccess instance;
    return instance;
}

bool same(std::string_view a, std::string_view b) { return Text::canonicallyEqual(a, b); }

double secondsSince(MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

bool isRunning(int32_t pid) {
    return std::ranges::any_of(platform::workspace().runningApplications(),
                               [pid](const auto& application) { return application.pid == pid; });
}

std::optional<int> rowNumber(const AXElement& row) {
    const auto description = AXSafe::string(row, "AXDescription");
    if (!description) return std::nullopt;
    const auto parsed = TrackRowParser::parse(*description);
    if (!parsed) return std::nullopt;
    return parsed->number;
}

// The number of the header's first row; none without rows or number.
std::optional<int> firstNumber(const AXElement& header) {
    const auto rows = AXSafe::children(header);
    if (rows.empty()) return std::nullopt;
    return rowNumber(rows.front());
}

std::optional<AXElement> elementAttribute(const AXElement& element, std::string_view name) {
    auto value = AXSafe::attribute(element, name);
    if (!value || !value->is<AXElement>() || !*value->as<AXElement>()) return std::nullopt;
    return *value->as<AXElement>();
}

// The name field itself, or a text field at most three levels inside it:
// Logic puts its editor under the field it opens from.
bool editsField(const AXElement& candidate, const AXElement& field) {
    if (candidate == field) return true;
    AXElement current = candidate;
    for (int level = 0; level < 3; ++level) {
        auto parent = elementAttribute(current, "AXParent");
        if (!parent) return false;
        if (*parent == field) return true;
        current = *parent;
    }
    return false;
}

// Polls the application's focused element until it is an editor of the
// field, and looks once more when the time is up.
std::optional<AXElement> waitForEditor(const AXElement& application, const AXElement& field) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(Seconds(editorWaitSeconds));
    for (;;) {
        if (auto focused = elementAttribute(application, "AXFocusedUIElement");
            focused && AXSafe::string(*focused, "AXRole") == "AXTextField" && editsField(*focused, field))
            return focused;
        const auto now = clock.monotonicNow();
        if (now >= deadline) return std::nullopt;
        clock.sleep(std::min(Seconds(pollSeconds), std::chrono::duration_cast<Seconds>(deadline - now)));
    }
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// --- Values ------------------------------------------------------------------

bool RenameRequest::operator==(const RenameRequest& other) const {
    return trackNumber == other.trackNumber && same(expectedCurrentName, other.expectedCurrentName) &&
           same(newName, other.newName);
}

std::string RenameOutcome::describe() const {
    const int n = request.trackNumber;
    switch (result.kind) {
        case Result::Kind::renamed: {
            const std::string name = nameAfter.value_or(request.newName);
            if (readBack) return fmt::format("Track {} is now {} (read back).", n, quoted(name));
            return fmt::format("Track {}: {} {}.", n, quoted(name), writtenNotReadBack);
        }
        case Result::Kind::refused: return fmt::format("Track {} was not renamed: {}", n, result.text);
        case Result::Kind::failedVerification:
            return fmt::format("Track {}: wrote {} but it reads {}.", n, quoted(result.expected), quoted(result.actual));
        case Result::Kind::collateralChange: return fmt::format("Track {}: {}", n, result.text);
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const RenameOutcome::Result& result) {
    switch (result.kind) {
        case Result::Kind::refused: return out << "refused(" << result.text << ")";
        case Result::Kind::failedVerification:
            return out << "failedVerification(expected: " << result.expected << ", actual: " << result.actual << ")";
        case Result::Kind::collateralChange: return out << "collateralChange(" << result.text << ")";
        case Result::Kind::renamed: return out << "renamed";
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const RenameOutcome& outcome) {
    out << "track " << outcome.request.trackNumber << ": " << outcome.result << ", before "
        << outcome.nameBefore.value_or("(none)") << ", after " << outcome.nameAfter.value_or("(none)");
    if (outcome.skippable) out << ", skippable";
    if (outcome.readBack) out << ", read back";
    return out;
}

// --- Snapshot memory -----------------------------------------------------------

std::optional<RenameExecutor::SnapshotMemory::Snapshot> RenameExecutor::SnapshotMemory::copy() const {
    std::lock_guard guard(lock_);
    return last_;
}

void RenameExecutor::SnapshotMemory::clear() {
    std::lock_guard guard(lock_);
    last_.reset();
}

void RenameExecutor::SnapshotMemory::store(Snapshot snapshot) {
    std::lock_guard guard(lock_);
    last_ = std::move(snapshot);
}

// --- The executor ----------------------------------------------------------------

RenameExecutor::RenameExecutor() : RenameExecutor(Options{}) {}

RenameExecutor::RenameExecutor(Options options)
    : options(options), memory(std::make_shared<SnapshotMemory>()) {
    auto& d = defaultAccess();
    std::lock_guard guard(d.mutex);
    trackList = d.access;
}

void RenameExecutor::setDefaultTrackList(TrackListAccess access) {
    auto& d = defaultAccess();
    std::lock_guard guard(d.mutex);
    d.access = std::move(access);
}

void RenameExecutor::resetDefaultTrackListForTests() { setDefaultTrackList(logicTrackList()); }

std::optional<RenameExecutor::Row> RenameExecutor::findRow(int number, const AXElement& header) {
    for (const auto& row : AXSafe::children(header)) {
        if (rowNumber(row) != number) continue;
        const auto deadline = platform::clock().deadlineAfter(Seconds(searchSeconds));
        auto field = AXSearch::firstMatching(row, fieldSearchCap, deadline, fieldSearchDepth, [](const AXElement& e) {
            return AXSafe::string(e, "AXRole") == "AXTextField";
        });
        if (!field) return std::nullopt;
        return Row{row, *field};
    }
    return std::nullopt;
}

std::map<int, std::string> RenameExecutor::namesOnScreen(const AXElement& header) {
    std::map<int, std::string> names;
    for (const auto& row : AXSafe::children(header)) {
        const auto parsed = TrackRowParser::parse(AXSafe::string(row, "AXDescription"));
        if (parsed) names[parsed->number] = parsed->name.value_or("");
    }
    return names;
}

std::string RenameExecutor::shownName(const Row& row) {
    if (auto quotedName = TrackRowParser::quotedName(AXSafe::string(row.row, "AXDescription"))) return *quotedName;
    return AXSafe::string(row.nameField, "AXDescription").value_or("");
}

void RenameExecutor::pressEscape() {
    ActionMarks::Action action;
    if (ActionMarks::post(platform::InputEvent::key(escapeKeyCode, true)))
        (void)ActionMarks::post(platform::InputEvent::key(escapeKeyCode, false));
}

RenameOutcome RenameExecutor::rename(const RenameRequest& request, int32_t pid) const {
    // A rename changes the session: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    auto& clock = platform::clock();
    const MonoTime start = clock.monotonicNow();
    const int n = request.trackNumber;

    RenameOutcome outcome;
    outcome.request = request;
    auto finish = [&](Result result, bool skippable) {
        outcome.result = std::move(result);
        outcome.skippable = skippable;
        outcome.elapsedSeconds = secondsSince(start);
        return outcome;
    };
    auto refuse = [&](std::string reason, bool skippable) { return finish(Result::refused(std::move(reason)), skippable); };

    if (trackList.clearCaches) trackList.clearCaches();

    const auto name = ValidatedName::make(request.newName);
    if (!name) return refuse(ValidatedName::refusal(request.newName), true);
    const std::string& value = name->value();

    if (!platform::accessibility().isProcessTrusted()) return refuse("Accessibility permission is not granted.", false);
    if (!isRunning(pid)) return refuse("Logic is not running.", false);
    if (options.requireLogicFrontmost && !LogicFront::isFrontmost(pid) && !LogicFront::bringForward(pid, frontSeconds))
        return refuse("Logic could not be brought to the front, so nothing was typed into it.", false);

    const AXElement application = AXSafe::application(pid);
    const auto window = AXSafe::mainWindow(application);
    if (!window) return refuse("Logic has no project window.", false);
    const auto header = AXSearch::firstMatching(
        *window, headerSearchCap, clock.deadlineAfter(Seconds(searchSeconds)), headerSearchDepth,
        [](const AXElement& e) {
            return AXSafe::string(e, "AXRole") == "AXGroup" && AXSafe::string(e, "AXDescription") == "Tracks header";
        });
    if (!header) return refuse("Track list not found.", false);

    // Names before. The memory of the last verified rename serves while the
    // list shows the same header from the same first row.
    const MonoTime namesStart = clock.monotonicNow();
    std::map<int, std::string> before;
    if (findRow(n, *header)) {
        const auto snapshot = memory->copy();
        if (snapshot && snapshot->header == *header && snapshot->first == firstNumber(*header))
            before = snapshot->names;
        else
            before = namesOnScreen(*header);
    } else {
        if (trackList.surface) {
            if (auto surface = trackList.surface(pid))
                (void)TrackListReader::scrollToTrack(n, *surface, {}, scrollSteps);
        }
        Stopwatch::record("rename: bring the track on screen", namesStart);
        before = namesOnScreen(*header);
    }
    Stopwatch::record("rename: names on screen before", namesStart);

    // From here on the screen may change: the memory describes it again only
    // after a rename has been read back as right.
    memory->clear();

    const auto row = findRow(n, *header);
    if (!row)
        return refuse(fmt::format("Track {} could not be brought on screen in the track list.", n), true);

    const std::string current = shownName(*row);
    const std::string fieldDescription = AXSafe::string(row->nameField, "AXDescription").value_or("");
    outcome.nameBefore = current;
    if (!same(current, request.expectedCurrentName) && !same(fieldDescription, request.expectedCurrentName))
        return refuse(fmt::format("Track {} is not named what you were shown, so the session changed since the "
                                  "scan. Rescan before renaming.",
                                  n),
                      true);

    if (same(current, value)) {
        outcome.nameAfter = current;
        outcome.readBack = true;
        return finish(Result::renamed(), false);
    }

    // The user's hands come first: nothing is changed while they are busy.
    if (const auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return refuse(wait.sentence + " Nothing was written.", false);

    auto focusField = [&] {
        ActionMarks::Action action;
        return row->nameField.setAttribute("AXFocused", true);
    };
    if (const AXError error = focusField(); error != AXError::success)
        return refuse(fmt::format("Logic refused to open the name editor ({}).", AXSafe::errorName(error)), true);

    auto editor = waitForEditor(application, row->nameField);
    if (!editor) {
        pressEscape();
        return refuse("No editable field appeared under the track name. Nothing was written.", true);
    }
    if (const auto settable = editor->isAttributeSettable("AXValue"); !settable || !*settable) {
        pressEscape();
        return refuse("The name editor will not accept a value.", true);
    }

    // An editor that shows another name may belong to another row: close it
    // and open this row's once more before giving up.
    std::string shown = AXSafe::string(*editor, "AXValue").value_or("");
    auto showsThisTrack = [&] { return same(shown, current) || same(shown, fieldDescription); };
    if (!showsThisTrack()) {
        pressEscape();
        clock.sleep(Seconds(options.settleSeconds));
        (void)focusField();
        editor = waitForEditor(application, row->nameField);
        if (!editor) return refuse("The name editor would not reopen. Nothing was written.", true);
        shown = AXSafe::string(*editor, "AXValue").value_or("");
        if (!showsThisTrack()) {
            pressEscape();
            return refuse(fmt::format("The editor that opened contains {} but track {} is named {}. Refusing to "
                                      "write into something that is not this track.",
                                      quoted(shown), n, quoted(current)),
                          true);
        }
    }

    AXError written;
    {
        ActionMarks::Action action;
        written = editor->setAttribute("AXValue", value);
    }
    if (written != AXError::success) {
        pressEscape();
        return refuse(fmt::format("Logic refused the new name ({}).", AXSafe::errorName(written)), true);
    }
    Stopwatch::record("rename: open the editor and type", namesStart);

    const MonoTime confirmStart = clock.monotonicNow();
    AXError confirmed;
    {
        ActionMarks::Action action;
        confirmed = editor->performAction("AXConfirm");
    }
    if (confirmed != AXError::success) {
        pressEscape();
        Stopwatch::record("rename: confirm and read back", confirmStart);
        return refuse(fmt::format("Logic refused to commit the new name ({}).", AXSafe::errorName(confirmed)), false);
    }
    outcome.committed = true;

    if (!options.readBackEach) {
        Stopwatch::record("rename: confirm and read back", confirmStart);
        outcome.nameAfter = value;
        outcome.readBack = false;
        return finish(Result::renamed(), false);
    }

    // Read back until the row shows the new name.
    bool seen = false;
    std::string reads;
    const auto deadline = clock.deadlineAfter(Seconds(readBackSeconds));
    for (;;) {
        if (const auto found = findRow(n, *header)) {
            seen = true;
            reads = shownName(*found);
            if (same(reads, value)) break;
        }
        const auto now = clock.monotonicNow();
        if (now >= deadline) break;
        clock.sleep(std::min(Seconds(pollSeconds), std::chrono::duration_cast<Seconds>(deadline - now)));
    }
    if (!seen) {
        Stopwatch::record("rename: confirm and read back", confirmStart);
        return finish(Result::failedVerification(value, std::string(RenameOutcome::rowDisappeared)), false);
    }
    if (!same(reads, value)) {
        Stopwatch::record("rename: confirm and read back", confirmStart);
        outcome.nameAfter = reads;
        return finish(Result::failedVerification(value, reads), false);
    }

    const MonoTime afterStart = clock.monotonicNow();
    auto after = namesOnScreen(*header);
    Stopwatch::record("rename: names on screen after", afterStart);
    memory->store({*header, firstNumber(*header), after});
    outcome.nameAfter = reads;
    outcome.readBack = true;
    Stopwatch::record("rename: confirm and read back", confirmStart);

    // Only tracks on screen both times are compared: one that scrolled away
    // in between says nothing.
    for (const auto& [number, earlier] : before) {
        if (number == n) continue;
        const auto now = after.find(number);
        if (now != after.end() && !same(now->second, earlier))
            return finish(Result::collateralChange(fmt::format("Track {} changed too, and nothing asked it to.", number)),
                          false);
    }
    return finish(Result::renamed(), false);
}

}  // namespace tavrel
