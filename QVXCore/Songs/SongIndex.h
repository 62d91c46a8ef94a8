#pragma once

#include <string>
#include <string_view>

namespace tavrel::SongIndex {

// Lower-cased, cut at spaces, underscores, hyphens and tabs, empty pieces
// dropped, joined by single spaces: "My_Song - Final" gives "my song final".
// Line breaks stay inside their pieces.
std::string normalizedTitle(std::string_view title);

}  // namespace tavrel::SongIndex
