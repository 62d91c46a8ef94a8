#include "QVXCore/Logic/GoToFolder.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::LogicDialog {

namespace {

using platform::AXElement;
using platform::InputEvent;
namespace ModifierFlag = platform::ModifierFlag;

constexpr uint16_t gKey = 5;
constexpr uint16_t deleteKey = 51;
constexpr uint16_t returnKey = 36;
constexpr double keyGapSeconds = 0.03;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

// One key down and up, marked as ours and as one automated action.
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

// The panel is a window of its own, or a sheet on the focused window.
bool panelHasFocus(const AXElement& app, const AXElement& panel) {
    const auto focused = elementAttribute(app, "AXFocusedWindow");
    if (!focused) return false;
    if (*focused == panel) return true;
    const auto sheets = AXSafe::children(*focused);
    return std::ranges::find(sheets, panel) != sheets.end();
}

bool fieldHasFocus(const AXElement& app, const AXElement& field) {
    return elementAttribute(app, "AXFocusedUIElement") == field;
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
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        units += c >= 0xF0 ? 2 : 1;        // beyond the basic plane: a surrogate pair
    }
    return units;
}

// The Go to Folder sheet on the panel once ⇧⌘G opened it.
std::optional<AXElement> openSheet(const AXElement& panel, int32_t pid, const std::vector<AXElement>& earlier) {
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(goToFolderSheetSeconds));
    while (platform::clock().monotonicNow() < deadline) {
        pause(goToFolderPollSeconds);
        std::optional<AXElement> onPanel;
        for (const auto& child : AXSafe::children(panel))
            if (AXSafe::string(child, "AXRole") == "AXSheet") onPanel = child;
        if (onPanel) return onPanel;
        for (const auto& sheet : sheets(pid))
            if (std::ranges::find(earlier, sheet) == earlier.end() && sheet != panel) return sheet;
    }
    return std::nullopt;
}

std::optional<std::string> givingUp(const AXElement& sheet, std::string sentence) {
    cancel(sheet);
    return sentence;
}

std::optional<std::string> wherePanelPoints(const AXElement& panel, const std::string& name) {
    const auto popUps = labelledPopUps(panel);
    const std::string whereLabel = labelNormalForm("Where:");
    const auto where =
        std::ranges::find_if(popUps, [&](const auto& p) { return labelNormalForm(p.label) == whereLabel; });
    if (where != popUps.end() && !where->value.empty()) {
        if (where->value == name) return std::nullopt;
        return fmt::format("after Go to Folder, the panel's Where: reads \"{}\", not the new folder", where->value);
    }
    if (std::ranges::any_of(popUps, [&](const auto& p) { return p.value == name; })) return std::nullopt;
    return std::string("after Go to Folder, the panel's Where: reads \"?\", not the new folder");
}

}  // namespace

std::optional<std::string> goToFolder(const std::filesystem::path& folder, const AXElement& panel, int32_t pid) {
    std::string path = folder.lexically_normal().string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    const std::string name = std::filesystem::path(path).filename().string();
    const auto app = AXSafe::application(pid);

    std::optional<AXElement> sheet;
    std::string sentence;
    for (int attempt = 1; attempt <= goToFolderAttempts && !sheet; ++attempt) {
        if (DriveStop::isPressed()) return std::string(DriveStop::message);
        if (!panelHasFocus(app, panel)) {
            (void)panel.setAttribute("AXMain", platform::AXValue(true));
            (void)AXSafe::perform(panel, "AXRaise", AXSafe::applicationTimeoutSeconds);
            pause(goToFolderRaiseSeconds);
        }
        if (!panelHasFocus(app, panel)) {
            pause(goToFolderNotFocusedSeconds);
            sentence = "the export panel is not Logic's focused window, so no key was sent";
            continue;
        }
        const auto earlier = sheets(pid);
        if (!LogicFront::ensureFront(pid, goToFolderFrontSeconds)) {
            sentence = "Logic would not come to the front, so no key was sent";
            continue;
        }
        pressKey(gKey, ModifierFlag::command | ModifierFlag::shift);
        sheet = openSheet(panel, pid, earlier);
        if (!sheet)
            sentence =
                fmt::format("\u21E7\u2318G did not open the Go to Folder sheet (attempt {}; in front afterwards: {})",
                            attempt, frontApplicationName(pid));
    }
    if (!sheet) return sentence;

    std::optional<AXElement> field;
    for (const auto& [element, control] : controls(*sheet))
        if (control.role == "AXTextField" && control.valueSettable) {
            field = element;
            break;
        }
    if (!field) return givingUp(*sheet, "the Go to Folder sheet has no editable path field");

    (void)field->setAttribute("AXFocused", platform::AXValue(true));
    pause(goToFolderFieldSettleSeconds);
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return givingUp(*sheet, wait.sentence);
    if (!LogicFront::ensureFront(pid, goToFolderFrontSeconds) || !fieldHasFocus(app, *field))
        return givingUp(*sheet, "the Go to Folder field was not the focused element, so nothing was pasted");

    // The value alone would not reach Logic as typing: a trailing slash
    // taken back with Delete makes it see a key in the field.
    const std::string typed = path + "/";
    {
        ActionMarks::Action action;
        (void)field->setAttribute("AXValue", platform::AXValue(typed));
        (void)field->setAttribute("AXSelectedTextRange", platform::AXValue(platform::AXRange{utf16Length(typed), 0}));
    }
    pause(goToFolderFieldSettleSeconds);
    if (AXSafe::string(*field, "AXValue") != typed || !LogicFront::ensureFront(pid, goToFolderFrontSeconds) ||
        !fieldHasFocus(app, *field))
        return givingUp(*sheet, "the Go to Folder field did not take the path, or lost focus, so no key was sent");
    pressKey(deleteKey);
    pause(goToFolderAfterDeleteSeconds);

    const std::string readBack = AXSafe::string(*field, "AXValue").value_or("");
    if (readBack != path) return givingUp(*sheet, fmt::format("the typed path read back as \"{}\"", readBack));

    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds);
        !wait || !LogicFront::ensureFront(pid, goToFolderFrontSeconds) || !fieldHasFocus(app, *field))
        return givingUp(*sheet, "Logic lost focus before the path could be confirmed");
    pressKey(returnKey);
    // A sheet still there (the folder could not be found) would hold the
    // panel back; the panel's Where: then tells what went wrong.
    if (!waitUntilGone(*sheet, goToFolderSheetGoneSeconds)) cancel(*sheet);
    pause(goToFolderAfterReturnSeconds);

    return wherePanelPoints(panel, name);
}

}  // namespace tavrel::LogicDialog
