// Command-A and Command-V in the text field that has the keyboard: the
// field's text selected whole, and the general pasteboard's text pasted over
// the selection (at the end when nothing is selected).

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform::simlogic {

namespace {

constexpr uint16_t kAKey = 0;
constexpr uint16_t kVKey = 9;

int64_t utf16Length(std::string_view text) {
    int64_t units = 0;
    for (const unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

bool Host::pasteIntoFocus(uint16_t keyCode) {
    if (keyCode != kAKey && keyCode != kVKey) return false;
    const auto field = focus();
    if (!field || field->role() != "AXTextField") return false;
    const auto text = field->getAs<std::string>("AXValue").value_or("");
    if (keyCode == kAKey) {
        field->set("AXSelectedTextRange", AXRange{0, utf16Length(text)});
        return true;
    }
    const auto pasted = pasteboard().string();
    if (!pasted) return true;
    const auto range = field->getAs<AXRange>("AXSelectedTextRange");
    const bool whole = range && range->location == 0 && range->length >= utf16Length(text);
    const std::string now = whole ? *pasted : text + *pasted;
    field->set("AXValue", now);
    field->set("AXSelectedTextRange", AXRange{utf16Length(now), 0});
    return true;
}

}  // namespace tavrel::platform::simlogic
