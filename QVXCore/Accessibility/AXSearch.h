#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Clock.h"

#include <functional>
#include <optional>
#include <string>

namespace tavrel {

// Budgeted depth-first searches of an accessibility tree.
namespace AXSearch {

using Predicate = std::function<bool(const platform::AXElement&)>;

struct Match {
    platform::AXElement element;
    std::string path;  // child indices from the root, e.g. "0/3/1"
};

// Pre-order search from `element` (at `depth`, with `path`). An element is
// skipped with its subtree once `visited` has reached `cap` or the clock is
// not before `deadline`; otherwise it counts as visited, is tested, and its
// children are searched while its depth is below `depthLimit`.
std::optional<Match> firstMatch(const platform::AXElement& element, int depth, const std::string& path, int& visited,
                                int cap, platform::MonoTime deadline, int depthLimit, const Predicate& predicate);

// The same search from the root (tested first) for an element that passes.
std::optional<platform::AXElement> firstMatching(const platform::AXElement& root, int cap,
                                                 platform::MonoTime deadline, int depthLimit,
                                                 const Predicate& predicate);

// The same search for the first element whose AXRole is AXDisclosureTriangle.
std::optional<platform::AXElement> firstDisclosureTriangle(const platform::AXElement& root, int cap,
                                                           platform::MonoTime deadline, int depthLimit);

}  // namespace AXSearch
}  // namespace tavrel
