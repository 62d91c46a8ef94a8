#include "QVXCore/Live/AbletonNames.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

namespace tavrel::AbletonNames {

std::string numbered(std::string_view pattern, std::int64_t number) {
    std::size_t hashes = 0;
    for (const std::string_view character : Text::characters(pattern)) {
        if (character != "#") break;
        ++hashes;
    }
    if (hashes == 0) return std::string(pattern);
    std::string digits = fmt::format("{}", number);
    if (digits.size() < hashes) digits.insert(0, hashes - digits.size(), '0');
    // Each counted character is the single byte "#".
    return digits + std::string(pattern.substr(hashes));
}

}  // namespace tavrel::AbletonNames
