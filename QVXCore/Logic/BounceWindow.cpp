#include "QVXCore/Logic/BounceWindow.h"

#include "Platform/Input/EventPoster.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"

#include <algorithm>
#include <array>

namespace tavrel::LogicDialog {

namespace {

using platform::AXElement;
using platform::InputEvent;
using platform::ModifierFlag::command;

// The walks below run over every window of Logic, the project window too,
// so they get the same budget as a dialog walk; running out reads as
// "not there".
std::optional<AXElement> firstWithin(const AXElement& root, int depthLimit, const AXSearch::Predicate& predicate) {
    return AXSearch::firstMatching(root, walkNodeCap, walkBudget().deadline, depthLimit, predicate);
}

bool isBounceText(const AXElement& element) {
    if (AXSafe::string(element, "AXRole") != "AXStaticText") return false;
    const auto value = AXSafe::string(element, "AXValue");
    return value && (value->starts_with("Bouncing") || value->find("Command-Period") != std::string::npos);
}

bool isStopButton(const AXElement& element) {
    static constexpr std::array<std::string_view, 3> titles{"Cancel", "Stop", "Abort"};
    if (AXSafe::string(element, "AXRole") != "AXButton") return false;
    const auto title = AXSafe::string(element, "AXTitle").value_or("");
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

}  // namespace

bool showsBounceProgress(const AXElement& window) {
    return firstWithin(window, bounceTextDepth, isBounceText).has_value();
}

std::optional<AXElement> stopButton(const AXElement& element) {
    return firstWithin(element, stopButtonDepth, isStopButton);
}

bool stopBounce(int32_t pid) {
    std::vector<AXElement> progress;
    for (const auto& element : sheets(pid)) {
        if (showsBounceProgress(element)) progress.push_back(element);
    }
    if (progress.empty()) return false;
    for (const auto& window : progress) {
        if (auto button = stopButton(window)) {
            AXSafe::perform(*button, "AXPress", closingPressTimeoutSeconds);
            return true;
        }
    }
    // Only Logic gets the keys: Command-Period in the frontmost application
    // could stop something of the user's.
    const auto down = InputEvent::key(periodKeyCode, true, command).toProcess(pid);
    const auto up = InputEvent::key(periodKeyCode, false, command).toProcess(pid);
    ActionMarks::post(down);
    ActionMarks::post(up);
    return true;
}

}  // namespace tavrel::LogicDialog
