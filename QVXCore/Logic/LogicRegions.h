#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// The regions Logic's main window shows in its tracks area, read through the
// accessibility interface: each track's lane is a layout area described
// "Track N …" and its children are the regions on it. Reads only; nothing
// here throws, and an unreadable window gives an empty list.
namespace LogicRegions {

struct Region {
    int64_t trackNumber = 0;  // the lane's track number
    std::string name;         // the description without its ", muted" endings
    bool selected = false;
    bool muted = false;       // a ", muted" ending was removed
    double x = 0;             // left edge, screen points; 0 without a frame
    double width = 0;
    bool operator==(const Region&) const = default;
};

// The walk's bounds: 6 seconds, 8,001 elements entered, depth 14 below the
// window. A lane's children are not counted.
inline constexpr double walkSeconds = 6.0;
inline constexpr int walkElementCap = 8001;
inline constexpr int walkDepthLimit = 14;

// Sorted by track number, then left to right (stable); what was found so far
// when the budget runs out.
std::vector<Region> read(int32_t pid);

// The same walk, each region with its element for a later select or press.
std::vector<std::pair<Region, platform::AXElement>> readWithElements(int32_t pid);

// The same walk below any element, taken as depth 0.
std::vector<std::pair<Region, platform::AXElement>> readBelow(const platform::AXElement& root);

// Every given track with the number of regions read on it (0 when none);
// selected and muted regions count alike, other tracks not at all.
std::map<int, int> regionCounts(const std::set<int>& trackNumbers, int32_t pid);

// The region elements of one track's lane, left to right (an element without
// a frame at 0); the first lane with that number ends the walk. The walk has
// the element and depth bounds of read, but no deadline.
std::vector<platform::AXElement> regionElements(int trackNumber, int32_t pid);
std::vector<platform::AXElement> regionElementsBelow(int trackNumber, const platform::AXElement& root);

}  // namespace LogicRegions
}  // namespace tavrel
