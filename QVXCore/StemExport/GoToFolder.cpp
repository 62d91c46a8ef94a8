// A save panel pointed at a folder through its Go to Folder sheet, from
// outside the application that shows it.

#include "Platform/Input/EventPoster.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXBudget.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/GoToFolderSheet.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/StemExport/StemExporter.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

using platform::AXElement;
namespace ModifierFlag = platform::ModifierFlag;

using namespace GoToFolderSheet;

constexpr int attempts = 3;
constexpr uint16_t slashKey = 44, aKey = 0, vKey = 9;
constexpr double notFocusedSeconds = 0.5;
constexpr double outlineFocusSeconds = 0.3;
constexpr double frontSeconds = 2.0;
constexpr double frontPollSeconds = 0.1;
constexpr double shortcutSeconds = 2.5;
constexpr double slashSeconds = 4.0;
constexpr double fieldSettleSeconds = 0.2;
constexpr double pasteGapSeconds = 0.12;
constexpr double afterKeySeconds = 0.5;
constexpr int outlineNodes = 6000;
constexpr int outlineDepth = 12;
constexpr double outlineSeconds = 6.0;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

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

std::optional<AXElement> findOutline(const AXElement& element, int depth, AXBudget& budget) {
    for (const auto& child : AXSafe::children(element)) {
        if (!budget.take()) return std::nullopt;
        if (AXSafe::string(child, "AXRole") == "AXOutline") return child;
        if (depth + 1 < outlineDepth)
            if (auto found = findOutline(child, depth + 1, budget)) return found;
    }
    return std::nullopt;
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
    const std::string path = folderPath(destination);
    const std::string name = std::filesystem::path(path).filename().string();
    const auto app = AXSafe::application(pid);

    std::optional<AXElement> sheet;
    std::string sentence;
    for (int attempt = 1; attempt <= attempts && !sheet; ++attempt) {
        if (DriveStop::isPressed()) return std::string(DriveStop::message);
        if (!panelHasFocus(app, panel) && elementAttribute(app, "AXFocusedWindow")) raisePanel(panel);
        if (!panelHasFocus(app, panel)) {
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
        sheet = openedSheet(panel, pid, earlier, slash ? slashSeconds : shortcutSeconds, Elsewhere::sheetsOnly);
        if (!sheet)
            sentence = fmt::format("{} did not open the Go to Folder sheet (attempt {}; in front afterwards: {})",
                                   slash ? "\"/\"" : "\u21E7\u2318G", attempt, frontApplicationName(pid));
    }
    if (!sheet) return sentence;

    const auto field = pathField(*sheet);
    if (!field) return givingUp(*sheet, "the Go to Folder sheet has no editable path field");

    (void)field->setAttribute("AXFocused", platform::AXValue(true));
    pause(fieldSettleSeconds);
    (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    if (!bringForward(pid) || !fieldHasFocus(app, *field))
        return givingUp(*sheet, "the Go to Folder field was not the focused element, so nothing was pasted");

    if (entry == PathEntry::setAndBackspace) {
        // The value alone would not reach the application as typing: a
        // trailing slash taken back with Delete makes it see a key.
        const std::string typed = path + "/";
        setValueAtEnd(*field, typed);
        pause(fieldSettleSeconds);
        if (AXSafe::string(*field, "AXValue") != typed || !bringForward(pid) || !fieldHasFocus(app, *field))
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
    if (!still || !bringForward(pid) || (entry == PathEntry::setAndBackspace && !fieldHasFocus(app, *field)))
        return givingUp(*sheet, "Logic lost focus before the path could be confirmed");
    // A sheet left up is cancelled; the panel's Where: then tells what went wrong.
    confirm(*sheet);

    return wherePanelPoints(panel, name);
}

}  // namespace tavrel
