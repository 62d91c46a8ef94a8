#include "QVXCore/Logic/LogicRegions.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <optional>

namespace tavrel::LogicRegions {

using platform::AXElement;

namespace {

constexpr std::string_view mutedMarker = ", muted";

struct Walk {
    platform::MonoTime deadline;
    int visited = 0;
    std::vector<std::pair<Region, AXElement>> found;
};

// A lane child becomes a region when it has a description.
std::optional<Region> regionOf(const AXElement& child, int64_t trackNumber) {
    auto name = AXSafe::string(child, "AXDescription");
    if (!name) return std::nullopt;
    Region region;
    region.trackNumber = trackNumber;
    // Logic appends the marker to a muted region's description; the
    // comparison ignores letter case, so both spellings come off.
    while (name->size() >= mutedMarker.size() &&
           Text::lowercased(std::string_view(*name).substr(name->size() - mutedMarker.size())) == mutedMarker) {
        name->resize(name->size() - mutedMarker.size());
        region.muted = true;
    }
    region.name = std::move(*name);
    region.selected = AXSafe::boolean(child, "AXSelected").value_or(false);
    if (const auto frame = AXSafe::frame(child)) {
        region.x = frame->minX();
        region.width = frame->size.width;
    }
    return region;
}

void enter(const AXElement& element, int depth, Walk& walk) {
    if (walk.visited >= walkElementCap) return;
    if (platform::clock().monotonicNow() >= walk.deadline || depth > walkDepthLimit) return;
    ++walk.visited;

    const auto description = AXSafe::string(element, "AXDescription");
    if (AXSafe::string(element, "AXRole") == "AXLayoutArea" && description && description->starts_with("Track ")) {
        if (const auto lane = TrackRowParser::parse(*description)) {
            for (const auto& child : AXSafe::children(element))
                if (auto region = regionOf(child, lane->number)) walk.found.emplace_back(std::move(*region), child);
            return;
        }
    }
    for (const auto& child : AXSafe::children(element)) enter(child, depth + 1, walk);
}

}  // namespace

std::vector<std::pair<Region, AXElement>> readBelow(const AXElement& root) {
    Walk walk;
    walk.deadline = platform::clock().deadlineAfter(platform::Seconds(walkSeconds));
    enter(root, 0, walk);
    std::ranges::stable_sort(walk.found, [](const auto& a, const auto& b) {
        if (a.first.trackNumber != b.first.trackNumber) return a.first.trackNumber < b.first.trackNumber;
        return a.first.x < b.first.x;
    });
    return std::move(walk.found);
}

std::vector<std::pair<Region, AXElement>> readWithElements(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return {};
    return readBelow(*window);
}

std::vector<Region> read(int32_t pid) {
    std::vector<Region> regions;
    for (auto& [region, element] : readWithElements(pid)) regions.push_back(std::move(region));
    return regions;
}

std::map<int, int> regionCounts(const std::set<int>& trackNumbers, int32_t pid) {
    std::map<int, int> counts;
    for (int number : trackNumbers) counts[number] = 0;
    for (const auto& region : read(pid))
        if (auto it = counts.find(static_cast<int>(region.trackNumber)); it != counts.end()) ++it->second;
    return counts;
}

namespace {

struct LaneSearch {
    int wanted = 0;
    int visited = 0;
    std::optional<std::vector<AXElement>> found;
};

void seek(const AXElement& element, int depth, LaneSearch& search) {
    if (search.visited > walkElementCap - 1 || depth > walkDepthLimit) return;
    ++search.visited;
    if (AXSafe::string(element, "AXRole") == "AXLayoutArea") {
        const auto lane = TrackRowParser::parse(AXSafe::string(element, "AXDescription"));
        if (lane && lane->number == search.wanted) {
            search.found = AXSafe::children(element);
            return;
        }
    }
    for (const auto& child : AXSafe::children(element)) {
        seek(child, depth + 1, search);
        if (search.found) return;
    }
}

}  // namespace

std::vector<AXElement> regionElementsBelow(int trackNumber, const AXElement& root) {
    LaneSearch search;
    search.wanted = trackNumber;
    seek(root, 0, search);
    if (!search.found) return {};
    std::vector<std::pair<double, AXElement>> placed;
    for (auto& element : *search.found) {
        const auto frame = AXSafe::frame(element);
        placed.emplace_back(frame ? frame->minX() : 0.0, std::move(element));
    }
    std::ranges::stable_sort(placed, {}, &std::pair<double, AXElement>::first);
    std::vector<AXElement> elements;
    for (auto& [x, element] : placed) elements.push_back(std::move(element));
    return elements;
}

std::vector<AXElement> regionElements(int trackNumber, int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return {};
    return regionElementsBelow(trackNumber, *window);
}

}  // namespace tavrel::LogicRegions
