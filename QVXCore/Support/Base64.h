#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::Base64 {

// Standard Base64 (RFC 4648) read strictly: whole groups of four, "="
// only as the last one or two characters, nothing outside the alphabet (no
// white space either). None for anything else.
std::optional<std::string> decodeStrict(std::string_view text);

}  // namespace tavrel::Base64
