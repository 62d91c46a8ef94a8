#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Property lists read from files the user or another application wrote.
// libplist is handed only bytes that are known to be safe for it: its parser
// and its free are recursive (deep nesting overflows the stack), it expands
// shared objects of a binary list into copies, and it aborts the process when
// a string holds U+0000. Every string is read with its length.
namespace tavrel::Plist {

// Containers (arrays and dictionaries) nested deeper than this are refused.
inline constexpr std::size_t maximumDepth = 128;

struct Free {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, Free>;

// The bytes as a property list: binary when they begin with "bplist00", XML
// otherwise. Null when libplist cannot read them, when they nest deeper than
// `maximumDepth`, when a binary list's shared objects would expand far beyond
// its size, or when a string (or key) holds U+0000.
Node parse(std::string_view bytes);

// The text of a string node; none for another kind of node and for a string
// that holds U+0000 or is not UTF-8.
std::optional<std::string> string(plist_t node);

// The text of a dictionary's string member; none when missing or unreadable.
std::optional<std::string> string(plist_t dictionary, const char* key);

// Calls `visit` with each member of a dictionary in stored order until it
// gives false. False when `visit` stopped it. Keys of lists from `parse` never
// hold U+0000 (it refuses them); members whose key is not UTF-8 are passed over.
bool forEachMember(plist_t dictionary, const std::function<bool(const std::string& key, plist_t value)>& visit);

}  // namespace tavrel::Plist
