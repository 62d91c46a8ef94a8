#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

std::string OrganizeResult::summary() const {
    const auto made = std::ranges::count_if(steps, [](const OrganizeStep& s) { return s.created && s.membersVerified; });
    const std::string_view noun = kind == StackOrganizer::StackKind::bus ? "bus(es)" : "folder(s)";
    if (halted) return fmt::format("Stopped after {} {}. {}", made, noun, haltReason.value_or(""));
    std::string text = fmt::format("Created {} {}.", made, noun);
    if (Verify::isOn()) text += " Each one was opened and checked to contain exactly its tracks.";
    return text;
}

namespace StackOrganizer {
namespace {

using platform::AXElement;
using platform::Seconds;

constexpr double frontSeconds = 4.0;
constexpr double dialogSeconds = 6.0;
constexpr double dialogGoneSeconds = 4.0;
constexpr double undoSeconds = 3.0;
constexpr int findRounds = 20;
constexpr double firstRoundPause = 0.15;
constexpr double roundPause = 0.1;
constexpr int flipTries = 20;
constexpr double flipTrySeconds = 0.08;

constexpr std::string_view unsavedReason =
    "The project has unsaved changes. Save it first, so Revert to Saved can undo everything this does and nothing "
    "else.";
constexpr std::string_view noHeaderReason = "Track list not found.";
constexpr std::string_view listLostReason = "Track list lost.";
constexpr std::string_view notVisibleNote = "Not every track in the group is visible at the top level any more.";

void pause(double seconds) { platform::clock().sleep(Seconds(seconds)); }

struct HeaderName {
    int number = 0;
    std::string name;
    AXElement row;
};

std::vector<HeaderName> headerNames(const AXElement& header) {
    std::vector<HeaderName> rows;
    for (const auto& row : TrackSelection::trackHeaders(header))
        rows.push_back({row.number,
                        TrackRowParser::quotedName(AXSafe::string(row.element, "AXDescription")).value_or(""),
                        row.element});
    return rows;
}

std::set<std::string> nameSet(const std::vector<HeaderName>& rows) {
    std::set<std::string> names;
    for (const auto& row : rows) names.insert(row.name);
    return names;
}

bool hasTriangle(const AXElement& row) {
    return AXSearch::firstDisclosureTriangle(
               row, FolderExpander::triangleSearchCap,
               platform::clock().deadlineAfter(Seconds(FolderExpander::triangleSearchSeconds)),
               FolderExpander::triangleSearchDepth)
        .has_value();
}

std::vector<std::string> createPath() {
    const auto& known = DAWNames::knownCreateTrackStackPaths();
    const auto names = DAWNamesStore::load();
    if (names.logic && names.logic->createTrackStack &&
        std::ranges::find(known, *names.logic->createTrackStack) != known.end())
        return *names.logic->createTrackStack;
    return known.front();
}

std::string written(const RenameOutcome::Result& result) {
    using Kind = RenameOutcome::Result::Kind;
    switch (result.kind) {
        case Kind::refused: return fmt::format("refused(\"{}\")", result.text);
        case Kind::failedVerification:
            return fmt::format("failedVerification(\"{}\", \"{}\")", result.expected, result.actual);
        case Kind::collateralChange: return fmt::format("collateralChange(\"{}\")", result.text);
        case Kind::renamed: return "renamed";
    }
    return {};
}

bool flipsFrom(std::optional<bool> before, int number, int32_t pid) {
    for (int attempt = 1; attempt <= flipTries; ++attempt) {
        const auto now = isStackOpen(pid, number);
        if (now && now != before) return true;
        if (attempt < flipTries) pause(flipTrySeconds);
    }
    return false;
}

bool comesBackTo(std::optional<bool> before, int number, int32_t pid) {
    for (int attempt = 1; attempt <= flipTries; ++attempt) {
        if (isStackOpen(pid, number) == before) return true;
        if (attempt < flipTries) pause(flipTrySeconds);
    }
    return false;
}

std::set<std::string> allHeaderNames(int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    return header ? nameSet(headerNames(*header)) : std::set<std::string>{};
}

class Run {
public:
    Run(int32_t pid, StackKind kind) : pid_(pid) { result_.kind = kind; }

    OrganizeResult go(const std::vector<FolderGroup>& groups, const std::optional<ProjectSafety::ReturnPoint>& earlier) {
        DriveStop::Drive drive;
        FolderMemory::forgetAll();
        start_ = platform::clock().monotonicNow();
        result_.returnPoint = ProjectSafety::makeReturnPoint(pid_, false);
        result_.returnPoint.maxUndoSteps = 6 * static_cast<int64_t>(groups.size()) + 2;
        if (!result_.returnPoint.savedBefore && !ProjectSafety::canRevert(earlier, result_.returnPoint.document))
            return halt(std::string(unsavedReason));
        (void)LogicFront::bringForward(pid_, frontSeconds);
        for (const auto& group : groups)
            if (!make(group)) return finish();
        return finish();
    }

private:
    OrganizeResult finish() {
        result_.elapsedSeconds =
            std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
        return std::move(result_);
    }
    OrganizeResult halt(std::string reason) {
        result_.halted = true;
        result_.haltReason = std::move(reason);
        return finish();
    }
    // Adds the step and halts; false so the caller stops.
    bool stop(const FolderGroup& group, bool created, std::string reason, std::optional<std::string> note = {}) {
        result_.steps.push_back({group.name, created, false, false, std::move(note)});
        result_.halted = true;
        result_.haltReason = std::move(reason);
        return false;
    }
    bool stopHere(std::string reason) {
        result_.halted = true;
        result_.haltReason = std::move(reason);
        return false;
    }

    bool make(const FolderGroup& group) {
        const auto& g = group.name;
        if (DriveStop::wasPressed()) return stopHere(std::string(DriveStop::message));
        const auto header = TrackSelection::tracksHeader(pid_);
        if (!header) return stopHere(std::string(noHeaderReason));

        const auto rows = headerNames(*header);
        std::map<std::string, int> byName;
        for (const auto& row : rows) byName.try_emplace(row.name, row.number);
        TrackSelection::Selection numbers;
        for (const auto& member : group.members)
            if (const auto it = byName.find(member); it != byName.end()) numbers.insert(it->second);
        if (numbers.size() < group.members.size())
            return stop(group, false, g + ": the session changed since the plan was made.", std::string(notVisibleNote));

        std::set<std::string> stacksBefore;
        for (const auto& row : rows)
            if (hasTriangle(row.row)) stacksBefore.insert(row.name);

        if (!TrackSelection::select(numbers, *header))
            return stop(group, false, g + ": the selection did not read back as exactly these tracks.");

        const auto sheets = LogicDialog::sheets(pid_);
        const auto undoBefore = LogicMenu::undoTitle(pid_);
        std::optional<AXElement> dialog;
        if (LogicMenu::press(createPath(), pid_).wasPressed())
            dialog = LogicDialog::waitForSheet(pid_, sheets, dialogSeconds);
        if (!dialog) return stop(group, false, g + ": the Create Track Stack dialog did not open.");

        const auto folderRadio = LogicDialog::find("Folder stack", "AXRadioButton", *dialog);
        const auto summingRadio = LogicDialog::find("Summing stack", "AXRadioButton", *dialog);
        std::optional<AXElement> create;
        for (const auto& title : DAWNamesStore::load().stackCreateButtonTitles())
            if ((create = LogicDialog::find(title, "AXButton", *dialog))) break;
        if (!folderRadio || !summingRadio || !create) {
            (void)LogicDialog::cancel(*dialog);
            return stop(group, false, g + ": the dialog is not the one this build knows. Nothing was created.");
        }

        const bool bus = result_.kind == StackKind::bus;
        const auto& wanted = bus ? *summingRadio : *folderRadio;
        const auto& other = bus ? *folderRadio : *summingRadio;
        const auto otherValue = [&] {
            const auto value = AXSafe::number(other);
            return value ? std::optional<double>(*value) : std::nullopt;
        };
        if (!DialogControl::ensureChecked(wanted) || otherValue() != 0.0) {
            (void)LogicDialog::cancel(*dialog);
            return stop(group, false,
                        bus ? g + ": Summing stack would not stay selected, so nothing was created."
                            : g + ": Folder stack would not stay selected. A summing stack changes routing, so "
                                  "nothing was created.");
        }

        (void)AXSafe::perform(*create, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        (void)LogicDialog::waitUntilGone(*dialog, dialogGoneSeconds);
        const bool waited = LogicMenu::waitForUndoTitle(undoTitle, pid_, undoSeconds);
        const auto undoNow = LogicMenu::undoTitle(pid_);
        const bool registered = undoNow != undoBefore || (undoNow && *undoNow == undoTitle);
        if (!waited || !registered) return stop(group, false, g + ": Logic did not register a new stack.");

        auto& point = result_.returnPoint;
        point.addStep(undoTitle);
        const bool verify = Verify::isOn();
        if (verify) point.addStep(discloseUndoTitle, 0);

        // The new stack: the one stack row whose name was not a stack's before.
        std::optional<std::vector<HeaderName>> lastRows;
        std::vector<HeaderName> fresh;
        for (int round = 0; round < findRounds; ++round) {
            pause(round == 0 ? firstRoundPause : roundPause);
            if (!LogicDocument::mainWindow(pid_)) continue;
            const auto found = TrackSelection::tracksHeader(pid_);
            if (!found) continue;
            lastRows = headerNames(*found);
            fresh.clear();
            for (const auto& row : *lastRows)
                if (hasTriangle(row.row) && !stacksBefore.contains(row.name)) fresh.push_back(row);
            if (fresh.size() == 1) break;
        }
        if (!lastRows || lastRows->empty()) return stop(group, true, std::string(listLostReason));
        if (fresh.size() != 1)
            return stop(group, true, fmt::format("{}: expected exactly one new stack, found {}.", g, fresh.size()));
        const int stack = fresh.front().number;
        const std::string currentName = fresh.front().name;

        if (verify && !checkContents(group, stack)) return false;

        const auto titleBeforeRename = LogicMenu::undoTitle(pid_);
        RenameExecutor executor(RenameExecutor::Options{0.25, true, true});
        const auto outcome = executor.rename({stack, currentName, group.name}, pid_);
        if (outcome.succeeded()) {
            (void)LogicMenu::waitForUndoChange(titleBeforeRename, pid_, undoSeconds);
            point.addStep(renameUndoTitle);
            result_.steps.push_back({g, true, true, true, std::nullopt});
        } else {
            if (outcome.committed) point.addStep(renameUndoTitle);
            result_.steps.push_back(
                {g, true, true, false, "Created and verified, but not renamed: " + written(outcome.result)});
        }
        return true;
    }

    bool checkContents(const FolderGroup& group, int stack) {
        const auto& g = group.name;
        const auto before = isStackOpen(pid_, stack);
        const auto namesBefore = allHeaderNames(pid_);
        const auto couldNot = fmt::format("{}: the new stack could not be {} to check it.", g,
                                          before == true ? "shut" : "opened");
        const auto triangle = disclosureTriangle(stack, pid_);
        if (!triangle || FolderExpander::open(*triangle, pid_, false)) return stop(group, true, couldNot);
        if (!flipsFrom(before, stack, pid_)) return stop(group, true, couldNot);
        result_.returnPoint.addStep(discloseUndoTitle);

        const auto namesAfter = allHeaderNames(pid_);
        std::set<std::string> changed;
        if (before == true)
            std::ranges::set_difference(namesBefore, namesAfter, std::inserter(changed, changed.end()));
        else
            std::ranges::set_difference(namesAfter, namesBefore, std::inserter(changed, changed.end()));

        // Put it back as it was; nothing is reported when that fails.
        if (const auto again = disclosureTriangle(stack, pid_); again && !FolderExpander::open(*again, pid_, false)) {
            result_.returnPoint.addStep(discloseUndoTitle);
            (void)comesBackTo(before, stack, pid_);
        }

        const std::set<std::string> members(group.members.begin(), group.members.end());
        if (changed != members)
            return stop(group, true, g + ": the new stack does not contain exactly its tracks.",
                        fmt::format("Toggled, it holds {} track(s) instead of {}.", changed.size(),
                                    group.members.size()));
        return true;
    }

    int32_t pid_;
    OrganizeResult result_;
    platform::MonoTime start_{};
};

}  // namespace

OrganizeResult run(const std::vector<FolderGroup>& groups, int32_t pid,
                   const std::optional<ProjectSafety::ReturnPoint>& earlier, StackKind kind) {
    return Run(pid, kind).go(groups, earlier);
}

}  // namespace StackOrganizer
}  // namespace tavrel
