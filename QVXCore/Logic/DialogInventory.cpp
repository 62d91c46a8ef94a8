#include "QVXCore/Logic/DialogControls.h"

#include "QVXCore/Support/Text.h"

namespace tavrel {

namespace {

constexpr std::size_t inventoryValueCharacters = 60;

}  // namespace

std::string DialogControl::inventoryLine() const {
    std::string line = role;
    auto part = [&](std::string_view key, const std::optional<std::string>& text) {
        if (!text || text->empty()) return;
        line += " ";
        line += key;
        line += "=\"";
        line += *text;
        line += "\"";
    };
    part("title", title);
    part("desc", desc);
    part("value", value ? std::optional<std::string>(Text::prefixCharacters(*value, inventoryValueCharacters))
                        : std::nullopt);
    if (enabled == false) line += " disabled";
    return line;
}

}  // namespace tavrel
