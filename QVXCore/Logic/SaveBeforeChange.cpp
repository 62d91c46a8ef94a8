#include "QVXCore/Logic/SaveBeforeChange.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Logic/GoToFolder.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/SavePanel.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <mutex>

namespace tavrel::ProjectSafety {

namespace {

using platform::AXElement;
using platform::Seconds;

struct SaveState {
    std::mutex mutex;
    std::optional<std::string> lastProblem;
    bool lastAskedWhere = false;
    std::optional<std::filesystem::path> copyFolder;
    // Logic's own Go to Folder sheet unless a test puts another in.
    FolderNavigator navigator = LogicDialog::goToFolder;
};

SaveState& saveState() {
    static SaveState state;
    return state;
}

void record(const SaveOutcome& outcome) {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    state.lastProblem = outcome.saved ? std::nullopt : outcome.problem;
    state.lastAskedWhere = outcome.askedWhere;
}

FolderNavigator folderNavigator() {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    return state.navigator;
}

std::string dialogSentence(const std::string& caption) {
    return "Logic is showing \u201C" + caption + "\u201D. Answer it in Logic, then run again.";
}

std::string askedWhereSentence(const std::string& caption) {
    return "Logic asked where to save this project (\u201C" + caption +
           "\u201D): it may come from an older Logic, or sit in a folder Logic can't write to. Save it once "
           "yourself with File \u203A Save As, then run again.";
}

std::string timedOutSentence(double limitSeconds) {
    if (!(limitSeconds > 0)) limitSeconds = 0;
    if (limitSeconds == 1) return "Logic didn't save the project within 1 second.";
    return fmt::format("Logic didn't save the project within {:g} seconds.", limitSeconds);
}

bool savedNow(int32_t pid) { return LogicDocument::state(pid).edited == false; }

// The window File › Save raises to ask where: a name field beside a Save
// button. Any other window that comes up meanwhile is not ours to cancel.
bool isSavePanel(const AXElement& window) {
    return LogicDialog::findButton("Save", window) && LogicDialog::saveNameField(window, copyNameFieldSeconds);
}

std::string removingAll(std::string text, std::string_view piece) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
    return text;
}

}  // namespace

std::string freeProjectName(const std::filesystem::path& folder, const std::string& base) {
    std::string candidate = base;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(folder / (candidate + "." + projectExtension), error); ++n)
        candidate = base + " " + std::to_string(n);
    return candidate;
}

bool saveIntoFolder(const AXElement& dialog, const std::filesystem::path& folder, int32_t pid) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    const auto field = LogicDialog::saveNameField(dialog, copyNameFieldSeconds);
    if (!field) return false;
    std::string base = removingAll(AXSafe::string(*field, "AXValue").value_or(""), std::string(".") + projectExtension);
    // A name that was nothing but the extension leaves nothing to build on.
    if (base.empty()) base = "Project";
    const std::string name = freeProjectName(folder, base);

    bool named = false;
    {
        ActionMarks::Action action;
        named = LogicDialog::setNameField(*field, name, {projectExtension});
    }
    if (!named) {
        LogicDialog::cancel(dialog);
        return false;
    }
    const auto navigator = folderNavigator();
    if (!navigator || navigator(folder, dialog, pid)) {
        LogicDialog::cancel(dialog);
        return false;
    }
    const auto saveButton = LogicDialog::find("Save", "AXButton", dialog);
    if (!saveButton) {
        LogicDialog::cancel(dialog);
        return false;
    }
    {
        ActionMarks::Action action;
        (void)AXSafe::perform(*saveButton, "AXPress", LogicDialog::closingPressTimeoutSeconds);
    }
    return LogicDialog::waitUntilGone(dialog, copyPanelGoneSeconds);
}

SaveOutcome saveProject(int32_t pid, double limitSeconds) {
    // Esc stops a save; a stop left from an earlier run does not.
    DriveStop::Drive drive;
    record(SaveOutcome{});
    auto finish = [](SaveOutcome outcome) {
        record(outcome);
        return outcome;
    };
    SaveOutcome outcome;
    auto& clock = platform::clock();

    // Unsaved or unreadable: a dialog in the way would swallow File › Save.
    if (LogicDocument::state(pid).edited != false) {
        (void)DialogControl::pressAlertButton(pid);
        if (const auto open = LogicDialog::openDialogs(pid); !open.empty()) {
            outcome.problem = dialogSentence(LogicDialog::caption(open.front()));
            return finish(outcome);
        }
    }

    const auto deadline = clock.deadlineAfter(Seconds(limitSeconds));
    std::optional<platform::MonoTime> lastPress;
    while (clock.monotonicNow() < deadline) {
        if (savedNow(pid)) {
            outcome.saved = true;
            return finish(outcome);
        }
        const bool pressDue =
            !lastPress || clock.monotonicNow() - *lastPress > Seconds(savePressIntervalSeconds);
        if (outcome.presses < maxSavePresses && pressDue) {
            if (!LogicFront::isFrontmost(pid)) (void)LogicFront::bringForward(pid, saveFrontLimitSeconds);
            const auto earlier = LogicDialog::sheets(pid);

            if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) {
                outcome.problem = wait.sentence + " The project was not saved.";
                return finish(outcome);
            }
            LogicMenu::PressResult pressed = [&] {
                ActionMarks::Action action;
                return LogicMenu::press({"File", "Save"}, pid);
            }();

            if (pressed.kind() == LogicMenu::PressResult::Kind::disabled) {
                const auto blocking = LogicDialog::blockingDialogCaption(pid, true);
                outcome.problem = blocking ? dialogSentence(*blocking)
                                           : "File \u203A Save is greyed out in Logic. Click the project's main "
                                             "window in Logic, then run again.";
                return finish(outcome);
            }
            if (pressed.wasPressed()) {
                ++outcome.presses;
                const auto panel = LogicDialog::waitForSheet(pid, earlier, savePanelWaitSeconds);
                if (panel && AXSafe::string(*panel, "AXSubrole") != "AXFloatingWindow") {
                    const std::string caption = LogicDialog::caption(*panel);
                    if (!isSavePanel(*panel)) {
                        // Someone else's question: left for the user to answer.
                        if (savedNow(pid)) {
                            outcome.saved = true;
                            return finish(outcome);
                        }
                        outcome.problem = dialogSentence(caption);
                        return finish(outcome);
                    }
                    const auto folder = saveCopyFolder();
                    if (folder && saveIntoFolder(*panel, *folder, pid)) {
                        lastPress = clock.monotonicNow();
                        continue;
                    }
                    if (LogicDialog::exists(*panel)) LogicDialog::cancel(*panel);
                    outcome.askedWhere = true;
                    outcome.problem = askedWhereSentence(caption);
                    return finish(outcome);
                }
            }
            // Not found or not pressed: tried again after the interval.
            lastPress = clock.monotonicNow();
        }
        clock.sleep(Seconds(savePollSeconds));
    }

    outcome.saved = savedNow(pid);
    if (!outcome.saved) outcome.problem = timedOutSentence(limitSeconds);
    return finish(outcome);
}

bool save(int32_t pid, double limitSeconds) { return saveProject(pid, limitSeconds).saved; }

std::optional<bool> isSaved(int32_t pid) {
    const auto edited = LogicDocument::state(pid).edited;
    if (!edited) return std::nullopt;
    return !*edited;
}

std::optional<std::string> lastSaveProblem() {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    return state.lastProblem;
}

bool lastSaveAskedWhere() {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    return state.lastAskedWhere;
}

std::optional<std::filesystem::path> saveCopyFolder() {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    return state.copyFolder;
}

void setSaveCopyFolder(std::optional<std::filesystem::path> folder) {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    state.copyFolder = std::move(folder);
}

void setFolderNavigator(FolderNavigator navigator) {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    state.navigator = std::move(navigator);
}

void resetSaveStateForTests() {
    auto& state = saveState();
    std::lock_guard lock(state.mutex);
    state.lastProblem.reset();
    state.lastAskedWhere = false;
    state.copyFolder.reset();
    state.navigator = LogicDialog::goToFolder;
}

}  // namespace tavrel::ProjectSafety
