#include "QVXCore/Logic/FolderTree.h"

namespace tavrel::FolderTree {

ParentMap parents(const std::map<int, std::vector<int>>& membersByStack) {
    ParentMap result;
    // Ascending stack order: a later (higher, so inner) stack overwrites.
    for (const auto& [stack, members] : membersByStack)
        for (int member : members)
            if (member != stack) result[member] = stack;
    return result;
}

ParentMap parentsByIdentifier(const std::vector<Entry>& entries) {
    std::map<std::string, int> numberOf;
    for (const auto& entry : entries) numberOf.try_emplace(entry.identifier, entry.number);
    ParentMap result;
    for (const auto& entry : entries) {
        if (!entry.parentIdentifier) continue;
        const auto it = numberOf.find(*entry.parentIdentifier);
        if (it != numberOf.end()) result[entry.number] = it->second;
    }
    return result;
}

std::vector<int> visible(const std::vector<int>& numbers, const ParentMap& parents, const std::set<int>& shutStacks) {
    std::vector<int> result;
    for (int number : numbers) {
        bool hidden = false;
        int current = number;
        for (int step = 0; step < maxDepth && !hidden; ++step) {
            const auto it = parents.find(current);
            if (it == parents.end()) break;
            current = it->second;
            hidden = shutStacks.contains(current);
        }
        if (!hidden) result.push_back(number);
    }
    return result;
}

int depth(int number, const ParentMap& parents) {
    int steps = 0;
    for (auto it = parents.find(number); it != parents.end() && steps < maxDepth; it = parents.find(it->second))
        ++steps;
    return steps;
}

}  // namespace tavrel::FolderTree
