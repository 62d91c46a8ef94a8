#include "QVXCore/Logic/GoToFolderSheet.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/GoToFolder.h"
#include "QVXCore/Logic/LogicDialog.h"

#include <algorithm>

namespace tavrel::GoToFolderSheet {

namespace {

using platform::AXElement;
using platform::InputEvent;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

}  // namespace

std::string folderPath(const std::filesystem::path& folder) {
    std::string path = folder.lexically_normal().string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

void pressKey(uint16_t keyCode, uint64_t flags) {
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

bool panelHasFocus(const AXElement& application, const AXElement& panel) {
    const auto focused = elementAttribute(application, "AXFocusedWindow");
    if (!focused) return false;
    if (*focused == panel) return true;
    const auto sheets = AXSafe::children(*focused);
    return std::ranges::find(sheets, panel) != sheets.end();
}

bool fieldHasFocus(const AXElement& application, const AXElement& field) {
    return elementAttribute(application, "AXFocusedUIElement") == field;
}

void raisePanel(const AXElement& panel) {
    (void)panel.setAttribute("AXMain", platform::AXValue(true));
    (void)AXSafe::perform(panel, "AXRaise", AXSafe::applicationTimeoutSeconds);
    pause(LogicDialog::goToFolderRaiseSeconds);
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

std::optional<AXElement> openedSheet(const AXElement& panel, int32_t pid, const std::vector<AXElement>& earlier,
                                     double allowanceSeconds, Elsewhere elsewhere) {
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(allowanceSeconds));
    while (platform::clock().monotonicNow() < deadline) {
        pause(LogicDialog::goToFolderPollSeconds);
        std::optional<AXElement> onPanel;
        for (const auto& child : AXSafe::children(panel))
            if (AXSafe::string(child, "AXRole") == "AXSheet") onPanel = child;
        if (onPanel) return onPanel;
        for (const auto& sheet : LogicDialog::sheets(pid)) {
            if (sheet == panel || std::ranges::find(earlier, sheet) != earlier.end()) continue;
            if (AXSafe::string(sheet, "AXRole") != "AXSheet") continue;
            if (elsewhere == Elsewhere::sheetsWithPathField && !pathField(sheet)) continue;
            return sheet;
        }
    }
    return std::nullopt;
}

std::optional<AXElement> pathField(const AXElement& sheet) {
    for (const auto& [element, control] : LogicDialog::controls(sheet))
        if (control.role == "AXTextField" && control.valueSettable) return element;
    return std::nullopt;
}

std::optional<std::string> givingUp(const AXElement& sheet, std::string sentence) {
    LogicDialog::cancel(sheet);
    return sentence;
}

void setValueAtEnd(const AXElement& field, const std::string& text) {
    ActionMarks::Action action;
    (void)field.setAttribute("AXValue", platform::AXValue(text));
    (void)field.setAttribute("AXSelectedTextRange", platform::AXValue(platform::AXRange{utf16Length(text), 0}));
}

void confirm(const AXElement& sheet) {
    pressKey(returnKey);
    if (!LogicDialog::waitUntilGone(sheet, LogicDialog::goToFolderSheetGoneSeconds)) LogicDialog::cancel(sheet);
    pause(LogicDialog::goToFolderAfterReturnSeconds);
}

}  // namespace tavrel::GoToFolderSheet
