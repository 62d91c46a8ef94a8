#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// Stack nesting and visibility, worked out from what the stacks hold. Pure.
namespace FolderTree {

// Track number to the number of the stack it sits in directly.
using ParentMap = std::map<int, int>;

// Ancestor walks stop here, so a loop in the links cannot hang a caller.
inline constexpr int maxDepth = 64;

// Each member's parent is the highest-numbered stack listing it: the
// innermost, since an inner stack comes after the stack holding it.
ParentMap parents(const std::map<int, std::vector<int>>& membersByStack);

struct Entry {
    int number = 0;
    std::string identifier;
    std::optional<std::string> parentIdentifier;
};

// Parents by identifier; the first entry with an identifier owns it and a
// parent identifier that matches nothing gives no parent.
ParentMap parentsByIdentifier(const std::vector<Entry>& entries);

// The numbers, in order, without those that sit inside a shut stack.
std::vector<int> visible(const std::vector<int>& numbers, const ParentMap& parents, const std::set<int>& shutStacks);

// How many ancestors the track has: 0 at the top level, at most maxDepth.
int depth(int number, const ParentMap& parents);

}  // namespace FolderTree
}  // namespace tavrel
