#include "QVXCore/Accessibility/AXSearch.h"

#include "QVXCore/Accessibility/AXSafe.h"

namespace tavrel::AXSearch {

std::optional<Match> firstMatch(const platform::AXElement& element, int depth, const std::string& path, int& visited,
                                int cap, platform::MonoTime deadline, int depthLimit, const Predicate& predicate) {
    if (visited >= cap || platform::clock().monotonicNow() >= deadline) return std::nullopt;
    ++visited;
    if (predicate(element)) return Match{element, path};
    if (depth >= depthLimit) return std::nullopt;
    const auto children = AXSafe::children(element);
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto found = firstMatch(children[i], depth + 1, path + "/" + std::to_string(i), visited, cap, deadline,
                                depthLimit, predicate);
        if (found) return found;
    }
    return std::nullopt;
}

std::optional<platform::AXElement> firstMatching(const platform::AXElement& root, int cap,
                                                 platform::MonoTime deadline, int depthLimit,
                                                 const Predicate& predicate) {
    int visited = 0;
    auto found = firstMatch(root, 0, "0", visited, cap, deadline, depthLimit, predicate);
    if (!found) return std::nullopt;
    return found->element;
}

std::optional<platform::AXElement> firstDisclosureTriangle(const platform::AXElement& root, int cap,
                                                           platform::MonoTime deadline, int depthLimit) {
    return firstMatching(root, cap, deadline, depthLimit, [](const platform::AXElement& element) {
        return AXSafe::string(element, "AXRole") == "AXDisclosureTriangle";
    });
}

}  // namespace tavrel::AXSearch
