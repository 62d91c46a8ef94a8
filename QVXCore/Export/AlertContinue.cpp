#include "QVXCore/Export/AlertContinue.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Logic/LogicDialog.h"

#include <algorithm>

namespace tavrel::AlertContinue {

int pressWhereSafe(int32_t pid) {
    int presses = 0;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        if (AXSafe::string(window, "AXDescription") != "Alert Collector") continue;
        const auto seen = DAWQuestionReader::read(window);
        if (seen.busy || seen.buttons.size() > DAWAnswerer::maxButtons) continue;
        // Nothing here was opened by the run, so nothing is closed unsaved.
        const auto chosen = DAWQuestion::answer(seen.title, seen.texts, seen.buttonTitles(), false);
        if (!chosen || DAWQuestion::normalised(chosen->button) != "continue") continue;
        const auto button = std::ranges::find(seen.buttons, chosen->button, &DAWQuestionReader::Button::title);
        if (button == seen.buttons.end()) continue;
        const auto result = AXSafe::perform(button->element, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        if (result == platform::AXError::success || result == platform::AXError::cannotComplete) ++presses;
    }
    return presses;
}

}  // namespace tavrel::AlertContinue
