#include "QVXCore/Logic/DialogControls.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicTitle.h"
#include "QVXCore/Logic/SteppedControl.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

namespace tavrel {

namespace {

using platform::AXElement;
using platform::AXError;

void sleepFor(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }
platform::MonoTime deadlineAfter(double seconds) { return platform::clock().deadlineAfter(platform::Seconds(seconds)); }
bool before(platform::MonoTime deadline) { return platform::clock().monotonicNow() < deadline; }

constexpr double checkBoxSettleSeconds = 0.15;
constexpr int popUpAttempts = 2;
constexpr double menuShowSeconds = 1.5;
constexpr double menuPollSeconds = 0.1;
constexpr double menuSettleSeconds = 0.15;
constexpr double menuCloseSeconds = 0.3;
constexpr double itemChosenSeconds = 0.35;
constexpr double textSettleSeconds = 0.1;
constexpr std::size_t summaryFields = 5;
constexpr std::size_t summaryValueCharacters = 30;
constexpr double stepperPaceSeconds = 0.04;

// A value that cannot be read counts as unticked.
bool isTicked(const AXElement& checkBox) {
    auto value = AXSafe::number(checkBox);
    return value && *value != 0;
}

// Closes the pop-up's menu, or whatever the press left open on the button.
void closeMenu(const AXElement& popUp) {
    if (auto menu = LogicDialog::menuChild(popUp)) {
        menu->performAction("AXCancel");
    } else {
        popUp.performAction("AXCancel");
    }
    sleepFor(menuCloseSeconds);
}

}  // namespace

DialogControl DialogControl::read(const AXElement& element, std::string path, std::string role) {
    DialogControl control;
    control.path = std::move(path);
    control.role = std::move(role);
    control.subrole = AXSafe::string(element, "AXSubrole");
    control.title = AXSafe::string(element, "AXTitle");
    control.desc = AXSafe::string(element, "AXDescription");
    if (auto value = AXSafe::valueDescription(element, "AXValue")) {
        control.valueType = value->type;
        control.value = value->text;
    }
    control.enabled = AXSafe::boolean(element, "AXEnabled");
    control.valueSettable = element.isAttributeSettable("AXValue").value_or(false);
    control.actions = AXSafe::actionNames(element);
    return control;
}

void to_json(Json::Value& json, const DialogControl& control) {
    json = Json::Value::object();
    json["path"] = control.path;
    json["role"] = control.role;
    Json::setOptional(json, "subrole", control.subrole);
    Json::setOptional(json, "title", control.title);
    Json::setOptional(json, "desc", control.desc);
    Json::setOptional(json, "value", control.value);
    Json::setOptional(json, "valueType", control.valueType);
    Json::setOptional(json, "enabled", control.enabled);
    json["valueSettable"] = control.valueSettable;
    json["actions"] = control.actions;
}

void from_json(const Json::Value& json, DialogControl& control) {
    DialogControl read;
    read.path = json.at("path").get<std::string>();
    read.role = json.at("role").get<std::string>();
    read.valueSettable = json.at("valueSettable").get<bool>();
    read.actions = json.at("actions").get<std::vector<std::string>>();
    auto optionalText = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        return it->get<std::string>();
    };
    read.subrole = optionalText("subrole");
    read.title = optionalText("title");
    read.desc = optionalText("desc");
    read.value = optionalText("value");
    read.valueType = optionalText("valueType");
    if (auto it = json.find("enabled"); it != json.end() && !it->is_null()) read.enabled = it->get<bool>();
    control = std::move(read);
}

int DialogControl::pressAlertButton(int32_t pid) {
    int presses = 0;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        if (AXSafe::string(window, "AXDescription") != "Alert Collector") continue;
        auto button = LogicDialog::findButton("Continue", window);
        if (!button) {
            for (const auto& [element, control] : LogicDialog::controls(window)) {
                if (control.role != "AXButton") continue;
                const std::string label = control.title ? *control.title
                                          : control.desc ? *control.desc
                                                         : control.value.value_or("");
                if (label == "Continue") {
                    button = element;
                    break;
                }
            }
        }
        if (!button) continue;
        const AXError result = AXSafe::perform(*button, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        if (result == AXError::success || result == AXError::cannotComplete) ++presses;
    }
    return presses;
}

bool DialogControl::ensureChecked(const AXElement& checkBox) {
    if (isTicked(checkBox)) return true;
    checkBox.performAction("AXPress");
    sleepFor(checkBoxSettleSeconds);
    return isTicked(checkBox);
}

bool DialogControl::setCheckbox(const AXElement& checkBox, bool ticked) {
    if (isTicked(checkBox) != ticked) {
        checkBox.performAction("AXPress");
        sleepFor(checkBoxSettleSeconds);
    }
    return isTicked(checkBox) == ticked;
}

namespace LogicDialog {

std::optional<AXElement> menuChild(const AXElement& element) {
    for (const auto& child : AXSafe::children(element)) {
        if (AXSafe::string(child, "AXRole") == "AXMenu") return child;
    }
    return std::nullopt;
}

std::optional<AXElement> openPopUp(const AXElement& popUp) {
    for (int attempt = 0; attempt < popUpAttempts; ++attempt) {
        popUp.performAction("AXPress");
        const auto deadline = deadlineAfter(menuShowSeconds);
        while (before(deadline)) {
            sleepFor(menuPollSeconds);
            if (auto menu = menuChild(popUp); menu && !AXSafe::children(*menu).empty()) {
                sleepFor(menuSettleSeconds);
                return menu;
            }
        }
        closeMenu(popUp);
    }
    return std::nullopt;
}

std::optional<AXElement> menuItem(const std::vector<AXElement>& items, std::string_view wantedNormalised) {
    for (const auto& item : items) {
        if (LogicTitle::normalised(AXSafe::string(item, "AXTitle").value_or("")) == wantedNormalised) return item;
    }
    return std::nullopt;
}

bool choosePopUpItem(const AXElement& popUp, std::string_view title) {
    const std::string wanted = LogicTitle::normalised(title);
    auto shown = [&] { return LogicTitle::normalised(AXSafe::string(popUp, "AXValue").value_or("")); };
    if (shown() == wanted) return true;
    if (auto menu = openPopUp(popUp)) {
        if (auto item = menuItem(AXSafe::children(*menu), wanted)) {
            item->performAction("AXPress");
            sleepFor(itemChosenSeconds);
            return shown() == wanted;
        }
    }
    closeMenu(popUp);
    return false;
}

std::vector<std::string> popUpItems(const AXElement& popUp) {
    auto menu = openPopUp(popUp);
    if (!menu) return {};
    std::vector<std::string> items;
    for (const auto& child : AXSafe::children(*menu)) {
        if (auto title = AXSafe::string(child, "AXTitle")) items.push_back(std::move(*title));
    }
    closeMenu(popUp);
    return items;
}

bool setText(const AXElement& field, std::string_view text) {
    field.setAttribute("AXValue", platform::AXValue(std::string(text)));
    sleepFor(textSettleSeconds);
    return AXSafe::string(field, "AXValue") == text;
}

std::string textFieldSummary(const AXElement& dialog) {
    std::string summary;
    std::size_t described = 0;
    for (const auto& [element, control] : controls(dialog)) {
        if (control.role != "AXTextField") continue;
        if (described == summaryFields) break;
        if (described++ > 0) summary += ", ";
        summary += fmt::format("{}=\"{}\"", AXSafe::string(element, "AXIdentifier").value_or("?"),
                               Text::prefixCharacters(control.value.value_or(""), summaryValueCharacters));
        if (!control.valueSettable) summary += " (locked)";
    }
    return described == 0 ? "no text fields" : summary;
}

std::optional<double> walkSteppers(const std::vector<AXElement>& steppers, int stepLimit, double target) {
    if (steppers.empty()) return std::nullopt;
    auto read = [&]() -> std::optional<double> {
        auto value = AXSafe::number(steppers.front());
        return value ? std::optional<double>(*value) : std::nullopt;
    };
    auto step = [&](int64_t part, DigitWalker::Direction direction) {
        steppers[static_cast<std::size_t>(part)].performAction(direction == DigitWalker::Direction::up ? "AXIncrement"
                                                                                                       : "AXDecrement");
        sleepFor(stepperPaceSeconds);
    };
    return DigitWalker::walk(static_cast<int64_t>(steppers.size()), stepLimit, read, step, target);
}

}  // namespace LogicDialog
}  // namespace tavrel
