#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::StackOrganizer {
namespace {

using platform::AXElement;

constexpr int triangleTries = 20;
constexpr double triangleTrySeconds = 0.08;
constexpr int scrollSteps = 400;

std::optional<AXElement> triangleIn(const AXElement& row) {
    return AXSearch::firstDisclosureTriangle(
        row, FolderExpander::triangleSearchCap,
        platform::clock().deadlineAfter(platform::Seconds(FolderExpander::triangleSearchSeconds)),
        FolderExpander::triangleSearchDepth);
}

std::optional<bool> readsOpen(const AXElement& triangle) {
    const auto value = AXSafe::number(triangle);
    if (!value) return std::nullopt;
    return *value != 0;
}

std::set<int> headerNumbers(int32_t pid) {
    std::set<int> numbers;
    if (const auto header = TrackSelection::tracksHeader(pid))
        for (const auto& row : TrackSelection::trackHeaders(*header)) numbers.insert(row.number);
    return numbers;
}

std::string stillShutSentence(const std::vector<int>& stacks) {
    if (stacks.size() == 1)
        return fmt::format("Stack {} was shut to read the top-level tracks and would not open again; open it in Logic.",
                           stacks.front());
    std::string list;
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        if (i > 0) list += i + 1 == stacks.size() ? " and " : ", ";
        list += std::to_string(stacks[i]);
    }
    return fmt::format("Stacks {} were shut to read the top-level tracks and would not open again; open them in Logic.",
                       list);
}

// After a failure: one more try at opening every stack this shut.
std::optional<std::string> reopen(const std::vector<int>& shut, int32_t pid) {
    std::vector<int> stayed;
    for (int number : shut) {
        if (isStackOpen(pid, number) == true) continue;
        if (const auto triangle = disclosureTriangle(number, pid))
            if (!FolderExpander::open(*triangle, pid, false) && waitForTriangle(number, true, pid)) continue;
        stayed.push_back(number);
    }
    if (stayed.empty()) return std::nullopt;
    return stillShutSentence(stayed);
}

}  // namespace

std::optional<AXElement> disclosureTriangle(int number, int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return std::nullopt;
    for (const auto& row : TrackSelection::trackHeaders(*header))
        if (row.number == number) return triangleIn(row.element);
    return std::nullopt;
}

bool waitForTriangle(int number, bool open, int32_t pid) {
    for (int attempt = 1; attempt <= triangleTries; ++attempt) {
        if (const auto triangle = disclosureTriangle(number, pid); triangle && readsOpen(*triangle) == open) return true;
        if (attempt < triangleTries) platform::clock().sleep(platform::Seconds(triangleTrySeconds));
    }
    return false;
}

std::optional<bool> isStackOpen(int32_t pid, int number) {
    const auto triangle = disclosureTriangle(number, pid);
    if (!triangle) return std::nullopt;
    return readsOpen(*triangle);
}

TopLevel topLevelTracks(int32_t pid) {
    if (!LogicFront::isFrontmost(pid) && !LogicFront::bringForward(pid, 2.0)) return {};
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return {};

    std::set<int> before;
    std::vector<int> open;
    for (const auto& row : TrackSelection::trackHeaders(*header)) {
        before.insert(row.number);
        if (const auto triangle = triangleIn(row.element); triangle && readsOpen(*triangle) == true)
            open.push_back(row.number);
    }

    // Stacks shut here and not yet seen open again.
    std::vector<int> shut;
    const auto fail = [&] { return TopLevel{std::nullopt, reopen(shut, pid)}; };
    std::set<int> hidden;
    for (int number : open) {
        auto triangle = disclosureTriangle(number, pid);
        if (!triangle || readsOpen(*triangle) != true) continue;
        AXTrackListSurface surface(pid);
        (void)TrackListReader::scrollToTrack(number, surface, {}, scrollSteps);
        triangle = disclosureTriangle(number, pid);
        if (!triangle) return fail();
        const auto visibleBefore = headerNumbers(pid);
        if (FolderExpander::open(*triangle, pid, false)) return fail();
        shut.push_back(number);
        if (!waitForTriangle(number, false, pid)) return fail();
        const auto visibleAfter = headerNumbers(pid);
        std::ranges::set_difference(visibleBefore, visibleAfter, std::inserter(hidden, hidden.end()));
        triangle = disclosureTriangle(number, pid);
        if (!triangle || FolderExpander::open(*triangle, pid, false) || !waitForTriangle(number, true, pid))
            return fail();
        shut.pop_back();
    }
    std::set<int> top;
    std::ranges::set_difference(before, hidden, std::inserter(top, top.end()));
    return {std::move(top), std::nullopt};
}

}  // namespace tavrel::StackOrganizer
