// Setting Logic's Bounce Regions in Place dialog from BounceOptions and
// reading it back.

#include "QVXCore/Organise/BounceOptions.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace tavrel {

namespace {

using platform::AXElement;

constexpr double pressSettleSeconds = 0.15;
constexpr float pressTimeoutSeconds = 2.0f;

void settle() { platform::clock().sleep(platform::Seconds(pressSettleSeconds)); }

// A snapshot's value as a number; none when absent or not a number.
std::optional<double> numberIn(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const auto text = Text::trimmed(*value, Text::Trim::spacesAndTabs);
    double number = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || rest != end) return std::nullopt;
    return number;
}

bool isOnNumber(const AXElement& element) {
    const auto value = AXSafe::number(element);
    return value && *value != 0;
}

template <class E, std::size_t N>
std::vector<std::string> titlesOf(const std::array<E, N>& cases) {
    std::vector<std::string> titles;
    for (const auto value : cases) titles.emplace_back(BounceOptions::rawValue(value));
    return titles;
}

std::vector<std::string> normalizeTitles() {
    std::vector<std::string> titles;
    for (const auto value : DeliverySpec::Normalize::allCases()) titles.emplace_back(value.rawValue());
    return titles;
}

// The first pop-up showing one of the family's titles exactly.
template <class Control>
const Control* popUpOf(const std::vector<Control>& popUps, const std::vector<std::string>& family,
                       const std::optional<std::string>& (*valueOf)(const Control&)) {
    for (const auto& popUp : popUps) {
        const auto& value = valueOf(popUp);
        const std::string shown = value.value_or("");
        if (std::find(family.begin(), family.end(), shown) != family.end()) return &popUp;
    }
    return nullptr;
}

const std::optional<std::string>& snapshotValue(const DialogControl& control) { return control.value; }
const std::optional<std::string>& collectedValue(const CollectedControl& control) { return control.control.value; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string findForm(std::string_view text) {
    std::string out = Text::trimmed(text, Text::Trim::spacesAndTabs);
    for (std::size_t at; (at = out.find("\u2026")) != std::string::npos;) out.erase(at, 3);
    if (out.ends_with("...")) out.erase(out.size() - 3);
    for (std::size_t at; (at = out.find("\u2019")) != std::string::npos;) out.replace(at, 3, "'");
    return Text::lowercased(Text::trimmed(out, Text::Trim::spacesAndTabs));
}

}  // namespace

std::optional<DialogControl> BounceOptions::findControl(std::string_view title, std::string_view role,
                                                        const std::vector<DialogControl>& controls) {
    const auto wanted = findForm(title);
    for (const auto& control : controls) {
        if (control.role != role) continue;
        if ((control.title && findForm(*control.title) == wanted) || (control.desc && findForm(*control.desc) == wanted))
            return control;
    }
    return std::nullopt;
}

BounceOptions::DialogCheck BounceOptions::check(const std::vector<DialogControl>& controls) const {
    DialogCheck check;
    for (const std::string_view title : {rawValue(destination), rawValue(source)}) {
        const auto radio = findControl(title, "AXRadioButton", controls);
        if (!radio) {
            check.missing.emplace_back(title);
            continue;
        }
        const auto value = numberIn(radio->value);
        if (value && *value != 0) continue;
        check.wrong.push_back(radio->enabled == false ? fmt::format("{} (greyed out)", title) : std::string(title));
    }

    std::vector<DialogControl> popUps;
    for (const auto& control : controls)
        if (control.role == "AXPopUpButton") popUps.push_back(control);
    const std::pair<std::vector<std::string>, std::string> choices[] = {
        {titlesOf(allFiles()), std::string(rawValue(files))},
        {normalizeTitles(), std::string(normalize.rawValue())},
    };
    for (const auto& [family, wanted] : choices) {
        const auto* popUp = popUpOf<DialogControl>(popUps, family, snapshotValue);
        if (!popUp) {
            check.missing.push_back(wanted);
        } else if (popUp->value.value_or("") != wanted) {
            check.wrong.push_back(wanted);
        }
    }

    for (const auto box : allBoxes()) {
        const std::string title(rawValue(box));
        const auto control = findControl(title, "AXCheckBox", controls);
        if (!control) {
            check.missing.push_back(title);
            continue;
        }
        const bool on = numberIn(control->value.value_or("0")).value_or(0) != 0;
        if (on == isOn(box)) continue;
        (control->enabled == false ? check.notOffered : check.wrong).push_back(title);
    }
    return check;
}

BounceOptions::DialogSetting BounceOptions::setDialog(const AXElement& dialog) const {
    auto problem = [](std::string sentence) { return DialogSetting{std::move(sentence), {}}; };

    for (const std::string_view title : {rawValue(destination), rawValue(source)}) {
        const auto radio = LogicDialog::find(title, std::string_view("AXRadioButton"), dialog);
        if (!radio) return problem(fmt::format("the dialog has no {}.", title));
        if (AXSafe::boolean(*radio, "AXEnabled") == false)
            return problem(fmt::format("Logic greys out {} here, so it cannot be bounced that way.", title));
        if (isOnNumber(*radio)) continue;
        AXSafe::perform(*radio, "AXPress", pressTimeoutSeconds);
        settle();
        if (!isOnNumber(*radio)) return problem(fmt::format("{} would not stay selected.", title));
    }

    std::vector<CollectedControl> popUps;
    for (auto& control : LogicDialog::controls(dialog))
        if (control.control.role == "AXPopUpButton") popUps.push_back(std::move(control));
    const std::pair<std::vector<std::string>, std::string> choices[] = {
        {titlesOf(allFiles()), std::string(rawValue(files))},
        {normalizeTitles(), std::string(normalize.rawValue())},
    };
    for (const auto& [family, wanted] : choices) {
        const auto* popUp = popUpOf<CollectedControl>(popUps, family, collectedValue);
        if (!popUp) return problem(fmt::format("the dialog has no choice of {}.", joined(family, " / ")));
        if (!LogicDialog::choosePopUpItem(popUp->element, wanted))
            return problem(fmt::format("{} would not stay chosen.", wanted));
    }

    for (const auto box : allBoxes()) {
        const std::string title(rawValue(box));
        const bool wanted = isOn(box);
        const auto control = LogicDialog::find(title, std::string_view("AXCheckBox"), dialog);
        if (!control) return problem(fmt::format("the dialog has no {}.", title));
        if (isOnNumber(*control) == wanted) continue;
        // A greyed box is left as it is; the read-back names it.
        if (AXSafe::boolean(*control, "AXEnabled") == false) continue;
        if (isOnNumber(*control) != wanted) {
            AXSafe::perform(*control, "AXPress", pressTimeoutSeconds);
            settle();
        }
        if (isOnNumber(*control) != wanted) return problem(fmt::format("{} would not stay as set.", title));
    }

    std::vector<DialogControl> snapshots;
    for (const auto& control : LogicDialog::controls(dialog)) snapshots.push_back(control.control);
    auto readBack = check(snapshots);
    if (readBack.passed()) return {std::nullopt, std::move(readBack.notOffered)};
    std::vector<std::string> listed = readBack.wrong;
    for (const auto& title : readBack.missing) listed.push_back("no " + title);
    return problem(fmt::format("the dialog did not read back as chosen: {}.", joined(listed, ", ")));
}

}  // namespace tavrel
