// A save panel pointed at a folder through its Go to Folder sheet, from
// outside the application that shows it.

#include "Platform/Input/EventPoster.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXBudget.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/StemExport/StemExporter.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

using platform::AXElement;
using platform::InputEvent;
namespace ModifierFlag = platform::ModifierFlag;

constexpr int attempts = 3;
constexpr uint16_t gKey = 5, slashKey = 44, aKey = 0, vKey = 9, deleteKey = 51, returnKey = 36;
constexpr double raiseSeconds = 0.4;
constexpr double notFocusedSeconds = 0.5;
constexpr double outlineFocusSeconds = 0.3;
constexpr double frontSeconds = 2.0;
constexpr double frontPollSeconds = 0.1;
constexpr double shortcutSeconds = 2.5;
constexpr double slashSeconds = 4.0;
constexpr double sheetPollSeconds = 0.2;
constexpr double fieldSettleSeconds = 0.2;
constexpr double keyGapSeconds = 0.03;
constexpr double pasteGapSeconds = 0.12;
constexpr double afterKeySeconds = 0.5;
constexpr double sheetGoneSeconds = 3.0;
constexpr double afterReturnSeconds = 0.8;
constexpr int outlineNodes = 6000;
constexpr int outlineDepth = 12;
constexpr double outlineSeconds = 6.0;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

// One key down and up, marked as the system's own input.
void pressKey(uint16_t keyCode, uint64_t flags = 0) {
    ActionMarks::Action action;
    if (!ActionMarks::post(InputEvent::key(keyCode, true, flags))) return;
    pause(keyGapSeconds);
    (void)ActionMarks::post(InputEvent::key(keyCode, false, flags));
}

std::optional<AXElement> elementAttribute(const AXElement& element, std::string_view name) {
    const auto value = AXSafe::attribute(element, name);
    if (!value) return std::nullopt;
    if (const auto* found = value->as<AXElement>()) return *found;
    return std::nullopt;
}

// The panel is the focused window, or a sheet on it.
bool panelHasFocus(int32_t pid, const AXElement& panel) {
    const auto focused = elementAttribute(AXSafe::application(pid), "AXFocusedWindow");
    if (!focused) return false;
    if (*focused == panel) return true;
    const auto sheets = AXSafe::children(*focused);
    return std::ranges::find(sheets, panel) != sheets.end();
}

bool fieldHasFocus(int32_t pid, const AXElement& field) {
    return elementAttribute(AXSafe::application(pid), "AXFocusedUIElement") == field;
}

bool bringForward(int32_t pid) {
    if (LogicFront::isFrontmost(pid)) return true;
    LogicFront::raise(pid);
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(frontSeconds));
    while (platform::clock().monotonicNow() < deadline) {
        pause(frontPollSeconds);
        if (LogicFront::isFrontmost(pid)) return true;
    }
    return false;
}

std::string frontApplicationName(int32_t pid) {
    for (const auto& running : platform::workspace().runningApplications()) {
        if (!running.active) continue;
        if (running.pid == pid) return "Logic";
        return running.localizedName.value_or("nothing");
    }
    return "nothing";
}

int64_t utf16Length(std::string_view text) {
    int64_t units = 0;
    for (const unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::optional<AXElement> findOutline(const AXElement& element, int depth, AXBudget& budget) {
    for (const auto& child : AXSafe::children(element)) {
        if (!budget.take()) return std::nullopt;
        if (AXSafe::string(child, "AXRole") == "AXOutline") return child;
        if (depth + 1 < outlineDepth)
            if (auto found = findOutline(child, depth + 1, budget)) return found;
    }
    return std::nullopt;
}

// The Go to Folder sheet once the key opened it: on the panel, else a new
// sheet of the application.
std::optional<AXElement> openedSheet(const AXElement& panel, int32_t pid, const std::vector<AXElement>& earlier,
                                     double allowance) {
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(allowance));
    while (platform::clock().monotonicNow() < deadline) {
        pause(sheetPollSeconds);
        std::optional<AXElement> onPanel;
        for (const auto& child : AXSafe::children(panel))
            if (AXSafe::string(child, "AXRole") == "AXSheet") onPanel = child;
        if (onPanel) return onPanel;
        for (const auto& sheet : LogicDialog::sheets(pid)) {
            if (sheet == panel || AXSafe::string(sheet, "AXRole") != "AXSheet") continue;
            if (std::ranges::find(earlier, sheet) == earlier.end()) return sheet;
        }
    }
    return std::nullopt;
}

std::optional<std::string> givingUp(const AXElement& sheet, std::string sentence) {
    LogicDialog::cancel(sheet);
    return sentence;
}

std::optional<std::string> wherePanelPoints(const AXElement& panel, const std::string& name) {
    std::vector<DialogControl> popUps;
    for (const auto& [element, control] : LogicDialog::controls(panel))
        if (control.role == "AXPopUpButton") popUps.push_back(control);
    const auto where = std::ranges::find_if(popUps, [](const DialogControl& c) { return c.title == "Where:"; });
    if (where != popUps.end() && where->value) {
        if (*where->value == name) return std::nullopt;
        return fmt::format("after Go to Folder, the panel's Where: reads \"{}\", not the new folder", *where->value);
    }
    if (std::ranges::any_of(popUps, [&](const DialogControl& c) { return c.value == name; })) return std::nullopt;
    return std::string("after Go to Folder, the panel's Where: reads \"?\", not the new folder");
}

}  // namespace

std::optional<std::string> StemExporter::goToFolder(const std::filesystem::path& destination, const AXElement& panel,
                                                    int32_t pid, PathEntry entry) {
    std::string path = destination.lexically_normal().string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    const std::string name = std::filesystem::path(path).filename().string();

    std::optional<AXElement> sheet;
    std::string sentence;
    for (int attempt = 1; attempt <= attempts && !sheet; ++attempt) {
        if (DriveStop::isPressed()) return std::string(DriveStop::message);
        if (!panelHasFocus(pid, panel) && elementAttribute(AXSafe::application(pid), "AXFocusedWindow")) {
            (void)panel.setAttribute("AXMain", platform::AXValue(true));
            (void)AXSafe::perform(panel, "AXRaise", AXSafe::applicationTimeoutSeconds);
            pause(raiseSeconds);
        }
        if (!panelHasFocus(pid, panel)) {
            pause(notFocusedSeconds);
            sentence = "the export panel is not Logic's focused window, so no key was sent";
            continue;
        }
        // The file list takes the keyboard, so the shortcut reaches the panel.
        auto budget = AXBudget::fromNow(platform::Seconds(outlineSeconds), outlineNodes);
        if (const auto outline = findOutline(panel, 0, budget)) {
            (void)outline->setAttribute("AXFocused", platform::AXValue(true));
            pause(outlineFocusSeconds);
        }
        const auto earlier = LogicDialog::sheets(pid);
        if (!bringForward(pid)) {
            sentence = "Logic would not come to the front, so no key was sent";
            continue;
        }
        // "/" opens the sheet too, where a shortcut was taken by something else.
        const bool slash = attempt == attempts && entry == PathEntry::paste;
        if (slash)
            pressKey(slashKey);
        else
            pressKey(gKey, ModifierFlag::command | ModifierFlag::shift);
        sheet = openedSheet(panel, pid, earlier, slash ? slashSeconds : shortcutSeconds);
        if (!sheet)
            sentence = fmt::format("{} did not open the Go to Folder sheet (attempt {}; in front afterwards: {})",
                                   slash ? "\"/\"" : "\u21E7\u2318G", attempt, frontApplicationName(pid));
    }
    if (!sheet) return sentence;

    std::optional<AXElement> field;
    for (const auto& [element, control] : LogicDialog::controls(*sheet))
        if (control.role == "AXTextField" && control.valueSettable) {
            field = element;
            break;
        }
    if (!field) return givingUp(*sheet, "the Go to Folder sheet has no editable path field");

    (void)field->setAttribute("AXFocused", platform::AXValue(true));
    pause(fieldSettleSeconds);
    (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    if (!bringForward(pid) || !fieldHasFocus(pid, *field))
        return givingUp(*sheet, "the Go to Folder field was not the focused element, so nothing was pasted");

    if (entry == PathEntry::setAndBackspace) {
        // The value alone would not reach the application as typing: a
        // trailing slash taken back with Delete makes it see a key.
        const std::string typed = path + "/";
        {
            ActionMarks::Action action;
            (void)field->setAttribute("AXValue", platform::AXValue(typed));
            (void)field->setAttribute("AXSelectedTextRange",
                                      platform::AXValue(platform::AXRange{utf16Length(typed), 0}));
        }
        pause(fieldSettleSeconds);
        if (AXSafe::string(*field, "AXValue") != typed || !bringForward(pid) || !fieldHasFocus(pid, *field))
            return givingUp(*sheet, "the Go to Folder field did not take the path, or lost focus, so no key was sent");
        pressKey(deleteKey);
        pause(afterKeySeconds);
    } else {
        // The pasteboard is the user's: borrowed for the paste and given back.
        auto& board = platform::pasteboard();
        const auto saved = board.items();
        board.clear();
        board.setString(path);
        pressKey(aKey, ModifierFlag::command);
        pause(pasteGapSeconds);
        pressKey(vKey, ModifierFlag::command);
        pause(afterKeySeconds);
        board.clear();
        if (!saved.empty()) board.write(saved);
    }

    const std::string readBack = AXSafe::string(*field, "AXValue").value_or("");
    if (readBack != path)
        return givingUp(*sheet, fmt::format("the {} path read back as \"{}\"",
                                            entry == PathEntry::setAndBackspace ? "typed" : "pasted", readBack));

    const auto still = UserActivity::waitForStillness(UserActivity::stillSeconds);
    if (!still || !bringForward(pid) || (entry == PathEntry::setAndBackspace && !fieldHasFocus(pid, *field)))
        return givingUp(*sheet, "Logic lost focus before the path could be confirmed");
    pressKey(returnKey);
    // A sheet still up (the folder could not be found) would hold the panel
    // back; the panel's Where: then tells what went wrong.
    if (!LogicDialog::waitUntilGone(*sheet, sheetGoneSeconds)) LogicDialog::cancel(*sheet);
    pause(afterReturnSeconds);

    return wherePanelPoints(panel, name);
}

}  // namespace tavrel
