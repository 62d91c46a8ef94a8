#include "QVXCore/Logic/SavePanel.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel::LogicDialog {

namespace {

using platform::AXElement;

void sleepFor(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }
platform::MonoTime deadlineAfter(double seconds) { return platform::clock().deadlineAfter(platform::Seconds(seconds)); }
bool before(platform::MonoTime deadline) { return platform::clock().monotonicNow() < deadline; }

// The panel's tags field sits beside the name field and takes text too.
bool isTagsIdentifier(const std::string& identifier) {
    if (identifier == "Search" || identifier == "tagsField" || identifier == "TagsField") return true;
    return Text::lowercased(identifier).find("tag") != std::string::npos;
}

std::optional<AXElement> pickNameField(const AXElement& dialog) {
    std::vector<CollectedControl> fields;
    for (auto& entry : controls(dialog)) {
        if (entry.control.role == "AXTextField" && entry.control.valueSettable) fields.push_back(std::move(entry));
    }
    for (const auto& [element, control] : fields) {
        if (AXSafe::string(element, "AXIdentifier") == saveNameIdentifier) return element;
    }
    for (const auto& [element, control] : fields) {
        if (control.subrole == "AXSearchField") continue;
        if (isTagsIdentifier(AXSafe::string(element, "AXIdentifier").value_or(""))) continue;
        return element;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AXElement> saveNameField(const AXElement& dialog, double timeoutSeconds) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    while (true) {
        if (auto field = pickNameField(dialog)) return field;
        sleepFor(nameFieldPollSeconds);
        if (!before(deadline)) return std::nullopt;
        if (!exists(dialog)) return std::nullopt;
    }
}

bool setNameField(const AXElement& field, std::string_view name, const std::vector<std::string>& extensions) {
    std::vector<std::string> accepted{std::string(name)};
    for (const auto& extension : extensions) accepted.push_back(std::string(name) + "." + extension);

    for (int attempt = 0; attempt < setNameAttempts; ++attempt) {
        field.setAttribute("AXValue", platform::AXValue(std::string(name)));
        const auto deadline = deadlineAfter(setNameReadBackSeconds);
        while (before(deadline)) {
            if (auto value = AXSafe::string(field, "AXValue");
                value && std::find(accepted.begin(), accepted.end(), *value) != accepted.end()) {
                return true;
            }
            sleepFor(setNameReadBackPollSeconds);
        }
    }
    return false;
}

}  // namespace tavrel::LogicDialog
