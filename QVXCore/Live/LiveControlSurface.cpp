#include "QVXCore/Live/LiveControlSurface.h"

#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>

namespace tavrel::LiveControlSurface {

namespace {

constexpr std::string_view slotPrefix = "Remote Script ";
constexpr std::string_view slotSuffix = " Type";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer: an optional sign, then digits and nothing else.
std::optional<int> decimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
    // from_chars takes a minus but not a plus.
    if (text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Plan& plan) {
    switch (plan.kind()) {
        case Plan::Case::alreadyThere: return out << "alreadyThere(" << *plan.slot() << ")";
        case Plan::Case::use: return out << "use(" << *plan.slot() << ")";
        case Plan::Case::full: return out << "full";
    }
    return out;
}

bool isMIDITab(std::string_view title) {
    const std::string lowered = Text::lowercased(title);
    for (const auto& known : DAWNamesStore::load().liveMIDITabs()) {
        if (Text::lowercased(known) == lowered) return true;
    }
    if (lowered.find("midi") == std::string::npos) return false;
    if (lowered.find("tempo") != std::string::npos) return true;
    return lowered.starts_with("link");
}

std::optional<int> slotNumber(const std::optional<std::string>& description) {
    const std::string_view text = description ? std::string_view(*description) : std::string_view();
    if (text.size() < slotPrefix.size() + slotSuffix.size()) return std::nullopt;
    if (!text.starts_with(slotPrefix) || !text.ends_with(slotSuffix)) return std::nullopt;
    return decimal(text.substr(slotPrefix.size(), text.size() - slotPrefix.size() - slotSuffix.size()));
}

Plan plan(const std::vector<std::string>& slotTexts) {
    const auto position = [&](std::string_view wanted) -> std::optional<int> {
        auto found = std::find(slotTexts.begin(), slotTexts.end(), wanted);
        if (found == slotTexts.end()) return std::nullopt;
        return static_cast<int>(found - slotTexts.begin()) + 1;
    };
    if (auto slot = position(RemoteScriptInstaller::scriptFolderName)) return Plan::alreadyThere(*slot);
    if (auto slot = position(emptySlotText)) return Plan::use(*slot);
    return Plan::full();
}

}  // namespace tavrel::LiveControlSurface
