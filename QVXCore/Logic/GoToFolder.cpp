#include "QVXCore/Logic/GoToFolder.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/GoToFolderSheet.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::LogicDialog {

namespace {

using platform::AXElement;
namespace ModifierFlag = platform::ModifierFlag;
using namespace GoToFolderSheet;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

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
    const std::string path = folderPath(folder);
    const std::string name = std::filesystem::path(path).filename().string();
    const auto app = AXSafe::application(pid);

    std::optional<AXElement> sheet;
    std::string sentence;
    for (int attempt = 1; attempt <= goToFolderAttempts && !sheet; ++attempt) {
        if (DriveStop::isPressed()) return std::string(DriveStop::message);
        if (!panelHasFocus(app, panel)) raisePanel(panel);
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
        sheet = openedSheet(panel, pid, earlier, goToFolderSheetSeconds, Elsewhere::sheetsWithPathField);
        if (!sheet)
            sentence =
                fmt::format("\u21E7\u2318G did not open the Go to Folder sheet (attempt {}; in front afterwards: {})",
                            attempt, frontApplicationName(pid));
    }
    if (!sheet) return sentence;

    const auto field = pathField(*sheet);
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
    setValueAtEnd(*field, typed);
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
    // A sheet left up is cancelled; the panel's Where: then tells what went wrong.
    confirm(*sheet);

    return wherePanelPoints(panel, name);
}

}  // namespace tavrel::LogicDialog
