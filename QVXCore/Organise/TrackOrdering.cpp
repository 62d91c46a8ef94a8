#include "QVXCore/Organise/TrackOrdering.h"

#include <fmt/format.h>

#include <array>

namespace tavrel::TrackOrdering {

namespace {

// Everything below the item, each child followed by its own contents; a
// folder met twice (a loop in bad data) is not walked again.
void contents(const std::vector<Item>& items, int number, std::set<int>& walked, std::vector<const Item*>& out) {
    if (!walked.insert(number).second) return;
    for (const auto& item : items) {
        if (item.folder != number) continue;
        out.push_back(&item);
        contents(items, item.number, walked, out);
    }
}

std::vector<const Item*> contentsOf(const std::vector<Item>& items, const Item& top) {
    std::vector<const Item*> out;
    std::set<int> walked;
    contents(items, top.number, walked, out);
    return out;
}

std::size_t positionOf(ColourKind kind, const std::vector<ColourKind>& kinds) {
    const auto at = std::ranges::find(kinds, kind);
    return static_cast<std::size_t>(at - kinds.begin());
}

std::size_t rank(const std::vector<Item>& items, const Item& top, const std::vector<ColourKind>& kinds) {
    std::array<int, ColourKind::count> counts{};
    bool anyKind = false;
    for (const Item* inside : contentsOf(items, top))
        if (inside->kind) {
            ++counts[inside->kind->index()];
            anyKind = true;
        }
    std::optional<ColourKind> kind = top.kind;
    bool bus = top.isBus;
    if (anyKind) {
        bus = false;
        std::optional<ColourKind> best;
        for (const auto candidate : ColourKind::allCases()) {
            const int count = counts[candidate.index()];
            if (count == 0) continue;
            if (!best || count > counts[best->index()] ||
                (count == counts[best->index()] && positionOf(candidate, kinds) < positionOf(*best, kinds)))
                best = candidate;
        }
        kind = best;
    }
    if (bus) return kinds.size() + 1;
    if (!kind) return kinds.size();
    return positionOf(*kind, kinds);
}

}  // namespace

std::vector<Item> order(const std::vector<Item>& items, const std::vector<ColourKind>& kinds) {
    std::vector<std::pair<std::size_t, const Item*>> tops;
    for (const auto& item : items)
        if (!item.folder) tops.emplace_back(rank(items, item, kinds), &item);
    std::ranges::stable_sort(tops, {}, &std::pair<std::size_t, const Item*>::first);
    std::vector<Item> result;
    for (const auto& [r, top] : tops) {
        result.push_back(*top);
        for (const Item* inside : contentsOf(items, *top)) result.push_back(*inside);
    }
    return result;
}

bool isInOrder(const std::vector<Item>& items, const std::vector<ColourKind>& kinds) {
    const auto wanted = order(items, kinds);
    return std::ranges::equal(wanted, items, {}, &Item::number, &Item::number);
}

std::map<int, std::string> numberedNames(const std::vector<Item>& items) {
    const auto width = std::max<std::size_t>(3, fmt::format("{}", items.size()).size());
    std::map<int, std::string> names;
    for (std::size_t i = 0; i < items.size(); ++i)
        names[items[i].number] = fmt::format("{:0{}} {}", i + 1, width, items[i].name);
    return names;
}

bool matchesSorted(const std::vector<std::string>& names, const std::set<std::string>& set) {
    return std::ranges::equal(names, set);
}

}  // namespace tavrel::TrackOrdering
