#pragma once

#include "QVXCore/Naming/ColourKind.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrel {

// The order of a session's tracks by kind, and the fewest single-track moves
// that get there. Pure functions.
namespace TrackOrdering {

struct Item {
    int number = 0;                   // in the DAW's list
    std::string name;
    std::optional<ColourKind> kind;   // the kind it is coloured by
    bool isBus = false;
    std::optional<int> folder;        // the number of the folder directly holding it
    bool operator==(const Item&) const = default;
};

// Put `key` directly before `before`, or at the end when there is none.
template <class Key>
struct Move {
    Key key;
    std::optional<Key> before;
    bool operator==(const Move&) const = default;
};

// Top-level items by the kind most of their contents have (ties to the
// earlier kind; their own kind when nothing inside has one), buses last and
// kindless before them, each followed by its contents in their own order.
// Items inside a folder no item has appear nowhere.
std::vector<Item> order(const std::vector<Item>& items, const std::vector<ColourKind>& kinds);
bool isInOrder(const std::vector<Item>& items, const std::vector<ColourKind>& kinds);
// "003 Kick": the 1-based position padded to at least three digits.
std::map<int, std::string> numberedNames(const std::vector<Item>& items);
bool matchesSorted(const std::vector<std::string>& names, const std::set<std::string>& set);

// The moves that turn `current` into `wanted`, leaving a longest increasing
// run in place: n minus its length, from the end of `wanted` backwards. Lists
// that are not permutations of the same distinct keys give no moves.
template <class Key, class Hash = std::hash<Key>>
std::vector<Move<Key>> moves(const std::vector<Key>& current, const std::vector<Key>& wanted) {
    const std::size_t n = wanted.size();
    if (current.size() != n) return {};
    std::unordered_map<Key, std::size_t, Hash> at;
    for (std::size_t i = 0; i < n; ++i)
        if (!at.emplace(current[i], i).second) return {};
    std::vector<std::size_t> value(n);
    std::unordered_set<Key, Hash> seen;
    for (std::size_t k = 0; k < n; ++k) {
        const auto found = at.find(wanted[k]);
        if (found == at.end() || !seen.insert(wanted[k]).second) return {};
        value[k] = found->second;
    }
    // Patience sorting; piles known by the index of their top.
    std::vector<std::size_t> piles;
    std::vector<std::optional<std::size_t>> predecessor(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t low = 0, high = piles.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (value[piles[middle]] < value[k])
                low = middle + 1;
            else
                high = middle;
        }
        if (low > 0) predecessor[k] = piles[low - 1];
        if (low == piles.size())
            piles.push_back(k);
        else
            piles[low] = k;
    }
    std::vector<bool> kept(n, false);
    if (!piles.empty())
        for (std::optional<std::size_t> k = piles.back(); k; k = predecessor[*k]) kept[*k] = true;
    std::vector<Move<Key>> result;
    for (std::size_t k = n; k-- > 0;) {
        if (kept[k]) continue;
        result.push_back({wanted[k], k + 1 < n ? std::optional<Key>(wanted[k + 1]) : std::nullopt});
    }
    return result;
}

// The list after the move: every `key` taken out, then put before `before`
// when found, else at the end.
template <class Key>
std::vector<Key> apply(std::vector<Key> list, const Move<Key>& move) {
    std::erase(list, move.key);
    if (move.before) {
        const auto at = std::ranges::find(list, *move.before);
        if (at != list.end()) {
            list.insert(at, move.key);
            return list;
        }
    }
    list.push_back(move.key);
    return list;
}

}  // namespace TrackOrdering
}  // namespace tavrel
