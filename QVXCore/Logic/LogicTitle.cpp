#include "QVXCore/Logic/LogicTitle.h"

#include "QVXCore/Support/Text.h"

namespace tavrel::LogicTitle {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

std::string normalised(std::string_view title) {
    std::string text(Text::trimmed(title, Text::Trim::spacesAndTabs));
    replaceAll(text, "\u2026", "");
    if (text.ends_with("...")) text.resize(text.size() - 3);
    replaceAll(text, "\u2019", "'");
    return Text::lowercased(Text::trimmed(text, Text::Trim::spacesAndTabs));
}

bool same(std::string_view a, std::string_view b) { return normalised(a) == normalised(b); }

}  // namespace tavrel::LogicTitle
