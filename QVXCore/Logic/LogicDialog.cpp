#include "QVXCore/Logic/LogicDialog.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicTitle.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace tavrel::LogicDialog {

namespace {

using platform::AXError;

void sleepFor(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }
platform::MonoTime deadlineAfter(double seconds) { return platform::clock().deadlineAfter(platform::Seconds(seconds)); }
bool before(platform::MonoTime deadline) { return platform::clock().monotonicNow() < deadline; }

std::optional<std::string> subrole(const AXElement& element) { return AXSafe::string(element, "AXSubrole"); }

bool isModal(const AXElement& element) { return AXSafe::boolean(element, "AXModal") == true; }

bool isFloating(const AXElement& element) { return subrole(element) == "AXFloatingWindow"; }

bool contains(const std::vector<AXElement>& list, const AXElement& element) {
    return std::find(list.begin(), list.end(), element) != list.end();
}

}  // namespace

AXBudget walkBudget() { return AXBudget::fromNow(platform::Seconds(walkSeconds), walkNodeCap); }

const std::vector<std::string>& controlRoles() {
    static const std::vector<std::string> roles{
        "AXButton",    "AXCheckBox",   "AXRadioButton", "AXPopUpButton", "AXTextField", "AXComboBox",
        "AXSlider",    "AXStaticText", "AXMenuButton",  "AXRadioGroup",  "AXIncrementor", "AXDisclosureTriangle",
    };
    return roles;
}

std::string labelNormalForm(std::string_view text) {
    std::string label = LogicTitle::normalised(text);
    while (label.ends_with(':')) label.pop_back();
    return Text::trimmed(label, Text::Trim::spacesAndTabs);
}

bool collectControls(const AXElement& root, const std::string& pathPrefix, int depth, int maxDepth,
                     const std::vector<std::string>& roles, std::vector<CollectedControl>& list, AXBudget& budget) {
    if (maxDepth < depth) return true;
    const auto children = AXSafe::children(root);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!budget.take()) return false;
        const AXElement& child = children[i];
        std::string path = pathPrefix + "/" + std::to_string(i);
        std::string role = AXSafe::string(child, "AXRole").value_or("");
        if (std::find(roles.begin(), roles.end(), role) != roles.end()) {
            list.push_back({child, DialogControl::read(child, path, role)});
        }
        if (!collectControls(child, path, depth + 1, maxDepth, roles, list, budget)) return false;
    }
    return true;
}

std::vector<CollectedControl> controls(const AXElement& root, int maxDepth) {
    std::vector<CollectedControl> list;
    auto budget = walkBudget();
    if (!collectControls(root, "0", 0, maxDepth, controlRoles(), list, budget)) return {};
    return list;
}

std::vector<AXElement> sheets(int32_t pid) {
    std::vector<AXElement> list;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        list.push_back(window);
        for (const auto& child : AXSafe::children(window)) {
            if (AXSafe::string(child, "AXRole") == "AXSheet") list.push_back(child);
        }
    }
    return list;
}

bool isDialog(const AXElement& element) {
    if (AXSafe::string(element, "AXRole") == "AXSheet") return true;
    const auto sub = subrole(element);
    if (sub == "AXDialog" || sub == "AXSystemDialog") return true;
    return isModal(element) || sub == "AXFloatingWindow";
}

std::optional<AXElement> waitForSheet(int32_t pid, const std::vector<AXElement>& ignore, double timeoutSeconds) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    if (!before(deadline)) return std::nullopt;
    while (true) {
        for (const auto& element : sheets(pid)) {
            if (contains(ignore, element)) continue;
            if (isDialog(element)) return element;
        }
        sleepFor(sheetPollSeconds);
        if (!before(deadline)) return std::nullopt;
    }
}

std::vector<AXElement> openDialogs(int32_t pid) {
    std::vector<AXElement> list;
    for (const auto& element : sheets(pid)) {
        if (isDialog(element) && !isFloating(element)) list.push_back(element);
    }
    return list;
}

std::optional<AXElement> find(std::string_view title, std::optional<std::string_view> role, const AXElement& root) {
    LogicLocale::TitleSet wanted;
    if (auto pid = root.pid()) {
        wanted = LogicLocale::titles(title, *pid);
    } else {
        wanted.insert(LogicTitle::normalised(title));
    }
    for (const auto& [element, control] : controls(root)) {
        if (role && control.role != *role) continue;
        for (const auto* label : {&control.title, &control.desc}) {
            if (*label && wanted.contains(LogicTitle::normalised(**label))) return element;
        }
    }
    return std::nullopt;
}

std::optional<AXElement> findButton(std::string_view title, const AXElement& root) {
    return LogicDialog::find(title, std::string_view("AXButton"), root);
}

bool exists(const AXElement& element) { return element.copyAttribute("AXRole").has_value(); }

bool waitUntilGone(const AXElement& element, double timeoutSeconds) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    while (before(deadline)) {
        if (!exists(element)) return true;
        sleepFor(gonePollSeconds);
    }
    return !exists(element);
}

bool cancel(const AXElement& dialog) {
    if (auto button = findButton("Cancel", dialog)) {
        button->performAction("AXPress");
    } else if (auto value = AXSafe::attribute(dialog, "AXCancelButton");
               value && value->as<AXElement>() && *value->as<AXElement>()) {
        value->as<AXElement>()->performAction("AXPress");
    } else {
        dialog.performAction("AXCancel");
    }
    return waitUntilGone(dialog, cancelWaitSeconds);
}

std::string caption(const AXElement& dialog) {
    if (auto title = AXSafe::string(dialog, "AXTitle")) {
        if (auto trimmed = Text::trimmed(*title, Text::Trim::spacesAndTabs); !trimmed.empty()) {
            return Text::prefixCharacters(trimmed, captionCharacters);
        }
    }
    for (const auto& [element, control] : controls(dialog)) {
        if (control.role == "AXStaticText" && control.value && !control.value->empty()) {
            return Text::prefixCharacters(*control.value, captionCharacters);
        }
    }
    return "a dialog";
}

std::optional<std::string> blockingDialogCaption(int32_t pid, bool includeFloating) {
    DialogControl::pressAlertButton(pid);
    if (auto open = openDialogs(pid); !open.empty()) return caption(open.front());
    if (!includeFloating) return std::nullopt;
    for (const auto& element : sheets(pid)) {
        if (!isFloating(element)) continue;
        if (isModal(element) || findButton("Cancel", element) || findButton("OK", element)) return caption(element);
    }
    return std::nullopt;
}

std::optional<std::string> modalFloatingCaption(int32_t pid) {
    for (const auto& element : sheets(pid)) {
        if (isFloating(element) && isModal(element)) return caption(element);
    }
    return std::nullopt;
}

std::vector<AXElement> controlsBesideLabel(std::string_view label, std::optional<std::string_view> role,
                                           const AXElement& dialog) {
    const auto collected = controls(dialog);
    const std::string wanted = labelNormalForm(label);

    const CollectedControl* found = nullptr;
    for (const auto& entry : collected) {
        if (entry.control.role != "AXStaticText") continue;
        const auto& c = entry.control;
        for (const auto* text : {&c.value, &c.title, &c.desc}) {
            if (*text && labelNormalForm(**text) == wanted) {
                found = &entry;
                break;
            }
        }
        if (found) break;
    }
    if (!found) return {};
    const auto labelFrame = AXSafe::frame(found->element);
    if (!labelFrame) return {};
    const double top = labelFrame->origin.y - besideLabelTolerance;
    const double bottom = labelFrame->origin.y + labelFrame->size.height + besideLabelTolerance;

    struct Kept {
        AXElement element;
        double left;
    };
    std::vector<Kept> kept;
    for (const auto& [element, control] : collected) {
        if (role && control.role != *role) continue;
        if (control.role == "AXStaticText") continue;
        const auto frame = AXSafe::frame(element);
        if (!frame) continue;
        const double middle = frame->origin.y + frame->size.height / 2;
        if (middle >= top && middle <= bottom && frame->origin.x >= labelFrame->origin.x) {
            kept.push_back({element, frame->origin.x});
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.left < b.left; });
    std::vector<AXElement> elements;
    elements.reserve(kept.size());
    for (auto& k : kept) elements.push_back(std::move(k.element));
    return elements;
}

std::vector<LabelledPopUp> labelledPopUps(const AXElement& dialog) {
    std::vector<LabelledPopUp> list;
    std::string latestLabel;
    for (const auto& [element, control] : controls(dialog)) {
        if (control.role == "AXStaticText" && control.value && control.value->ends_with(':')) {
            latestLabel = *control.value;
        } else if (control.role == "AXPopUpButton") {
            list.push_back({control.title.value_or(latestLabel), element, control.value.value_or("")});
        }
    }
    return list;
}

}  // namespace tavrel::LogicDialog
