#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel::AbletonNames {

// Fills a name pattern whose leading run of "#" stands for the number,
// written with at least that many digits ("## Vox" and 3 give "03 Vox").
// The number is never cut; a pattern not starting with "#" comes back as it
// is. The run is counted in user-perceived characters, so a "#" carrying a
// combining mark is not part of it.
std::string numbered(std::string_view pattern, std::int64_t number);

}  // namespace tavrel::AbletonNames
