#pragma once

#include <string>
#include <string_view>

namespace tavrel::LogicTitle {

// The comparable form of a title read from Logic's interface: spaces and tabs
// trimmed (line breaks kept), every "…" removed, one trailing "..." dropped,
// "’" turned into "'", trimmed again and lower-cased (root locale, full
// mapping). " Save As… ", "Save As..." and "save as" all give "save as".
std::string normalised(std::string_view title);

// Two titles name the same thing when their normal forms are equal.
bool same(std::string_view a, std::string_view b);

}  // namespace tavrel::LogicTitle
