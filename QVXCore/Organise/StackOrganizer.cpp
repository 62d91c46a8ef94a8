#include "QVXCore/Organise/StackOrganizer.h"

#include "QVXCore/Naming/TrackColors.h"

#include <fmt/format.h>

namespace tavrel::StackOrganizer {

std::string_view rawValue(StackKind kind) { return kind == StackKind::folder ? "folder" : "bus"; }

std::optional<StackKind> stackKindFromRawValue(std::string_view raw) {
    for (const auto kind : allStackKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::optional<std::string_view> stackName(TrackRole::Family family) {
    switch (family) {
        case TrackRole::Family::drums: return "Drums";
        case TrackRole::Family::bass: return "Bass";
        case TrackRole::Family::instrument: return "Music";
        case TrackRole::Family::vocals: return "Vocals";
        case TrackRole::Family::fx: return "FX";
        default: return std::nullopt;
    }
}

std::vector<FolderGroup> planGroups(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                                    const std::set<int>& topLevel, const std::set<std::string>& takenNames) {
    std::map<std::string, int> counts;
    for (const auto& track : tracks)
        if (!track.name.empty()) ++counts[track.name];

    std::map<TrackRole::Family::Case, std::vector<std::string>> byFamily;
    for (const auto& track : tracks) {
        if (track.isFolder || !topLevel.contains(track.trackNumber) || track.name.empty()) continue;
        if (counts[track.name] != 1) continue;
        const auto role = roles.find(track.trackNumber);
        if (role == roles.end() || role->second == TrackRole::unknown) continue;
        const auto family = role->second.family();
        if (stackName(family)) byFamily[family].push_back(track.name);
    }

    std::vector<FolderGroup> groups;
    for (const auto family : TrackColors::families()) {
        const auto& members = byFamily[family];
        if (members.size() < 2) continue;
        const std::string base(*stackName(family));
        std::string name = base;
        for (int n = 2; takenNames.contains(name); ++n) name = fmt::format("{} {}", base, n);
        groups.push_back({name, family, members});
    }
    return groups;
}

}  // namespace tavrel::StackOrganizer
