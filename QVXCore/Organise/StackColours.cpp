#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Naming/ColourKind.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/StackOrganizer.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::StackOrganizer {

std::optional<std::pair<std::string, int>> stackColour(const std::string& name, const std::vector<FolderGroup>& groups,
                                                       const std::optional<KindColourMap>& kindColours,
                                                       const std::optional<std::map<std::string, int>>& trackColours) {
    const auto group = std::ranges::find(groups, name, &FolderGroup::name);
    if (group == groups.end()) return std::nullopt;

    if (kindColours) {
        const auto kind = ColourKind::forFamily(group->family);
        if (!kind) return std::nullopt;
        int colour = TrackColors::defaultColour(*kind, DAWKind::logic);
        if (const auto it = kindColours->find(KindColours::key(*kind, DAWKind::logic)); it != kindColours->end()) {
            if (it->second == KindColours::keep) return std::nullopt;
            if (TrackColors::inPalette(it->second, DAWKind::logic)) colour = static_cast<int>(it->second);
        }
        return std::pair{name, colour};
    }

    // Like their tracks: every member known and on the same palette entry.
    if (!trackColours || group->members.empty()) return std::nullopt;
    std::optional<int> slot;
    for (const auto& member : group->members) {
        const auto it = trackColours->find(member);
        if (it == trackColours->end()) return std::nullopt;
        const int nearest = TrackColors::nearestLogicSlot(it->second);
        if (slot && *slot != nearest) return std::nullopt;
        slot = nearest;
    }
    const auto& table = TrackColors::table(DAWKind::logic);
    if (*slot < 0 || static_cast<std::size_t>(*slot) >= table.size()) return std::nullopt;
    return std::pair{name, table[static_cast<std::size_t>(*slot)]};
}

StackColouring colourNewStacks(const OrganizeResult& result, const std::vector<FolderGroup>& groups,
                               const std::optional<KindColourMap>& kindColours,
                               const std::optional<std::map<std::string, int>>& trackColours, int32_t pid) {
    std::vector<std::pair<std::string, int>> kept;
    for (const auto& step : result.steps)
        if (step.created && step.membersVerified && step.renamed)
            if (auto colour = stackColour(step.group, groups, kindColours, trackColours)) kept.push_back(*colour);
    if (kept.empty()) return {};

    std::vector<ListRow> rows;
    {
        const auto start = platform::clock().monotonicNow();
        AXTrackListSurface surface(pid);
        const auto reading = TrackListReader::read(surface, false, false, {120, 1000, 150});
        if (!reading.aborted) rows = reading.rows;
        Stopwatch::record("organize: find new stacks", start);
    }
    std::vector<LogicTrackColor::Target> targets;
    for (const auto& [name, colour] : kept) {
        const auto row = std::ranges::find_if(rows, [&](const ListRow& r) { return r.isFolder && r.name == name; });
        if (row != rows.end()) targets.push_back({row->number, name, colour});
    }
    if (targets.empty()) return {};

    const std::string_view noun = result.kind == StackKind::bus ? "bus(es)" : "folder(s)";
    const auto outcome = LogicTrackColor::colour(targets, pid, true);
    switch (outcome.kind) {
        case LogicTrackColor::Outcome::Kind::refused:
            return {{}, fmt::format("The new {} were not coloured: {}", noun, outcome.message)};
        case LogicTrackColor::Outcome::Kind::stopped:
            return {outcome.changes, fmt::format("Coloured {} new {}, then stopped: {}", outcome.changes.size(), noun,
                                                 outcome.message)};
        case LogicTrackColor::Outcome::Kind::coloured: break;
    }
    return {outcome.changes, fmt::format("{} new {} coloured like their tracks{}", outcome.changes.size(), noun,
                                         Verify::isOn() ? ", each read back." : ".")};
}

}  // namespace tavrel::StackOrganizer
