#include "QVXCore/Organise/SessionBoard.h"

#include "QVXCore/Naming/ColourKind.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/StackMembers.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

using Family = TrackRole::Family;

int countRows(const std::map<int, SessionBoard::Row>& rows, bool (*test)(const SessionBoard::Row&)) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const auto& entry) { return test(entry.second); }));
}

std::vector<LiveTrack> liveTracks(const std::vector<SessionBoard::Track>& tracks) {
    std::vector<LiveTrack> out;
    for (const auto& track : tracks) out.push_back(track.track);
    return out;
}

// The colour the kind of this role gets in the DAW; none when the role has
// no colour kind or the user leaves that kind alone there.
std::optional<int> targetColour(TrackRole role, const KindColours& kindColours, DAWKind daw) {
    const auto kind = ColourKind::forRole(role);
    if (!kind) return std::nullopt;
    if (const auto it = kindColours.chosen.find(KindColours::key(*kind, daw)); it != kindColours.chosen.end()) {
        if (it->second == KindColours::keep) return std::nullopt;
        if (TrackColors::inPalette(it->second, daw)) return static_cast<int>(it->second);
    }
    return TrackColors::defaultColour(*kind, daw);
}

}  // namespace

int SessionBoard::changeCount() const { return countRows(rows, [](const Row& r) { return r.changes(); }); }
int SessionBoard::renameCount() const { return countRows(rows, [](const Row& r) { return r.renames; }); }
int SessionBoard::colourCount() const { return countRows(rows, [](const Row& r) { return r.colour.has_value(); }); }
int SessionBoard::bounceCount() const { return countRows(rows, [](const Row& r) { return r.bounce; }); }

std::map<Family, std::string> SessionBoard::keptFamilies(const std::vector<Track>& tracks,
                                                         const std::map<int, std::vector<int>>& members) {
    std::map<int, Family> families;
    std::set<int> folders;
    for (const auto& track : tracks) {
        families.insert_or_assign(track.track.trackNumber, track.role.family());
        if (track.track.isFolder) folders.insert(track.track.trackNumber);
    }
    std::map<Family, std::string> held;
    for (const auto& track : tracks) {
        if (!track.track.isFolder) continue;
        std::vector<Family> claims;
        const auto lowerName = Text::lowercased(track.track.name);
        for (const auto family : TrackColors::families())
            if (lowerName == Text::lowercased(*StackOrganizer::stackName(family))) claims.push_back(family);

        std::map<Family, int> counts;
        int counted = 0;
        if (const auto it = members.find(track.track.trackNumber); it != members.end())
            for (const int member : it->second) {
                if (folders.contains(member)) continue;
                const auto family = families.find(member);
                if (family == families.end() || !StackOrganizer::stackName(family->second)) continue;
                ++counts[family->second];
                ++counted;
            }
        std::optional<std::pair<Family, int>> most;
        for (const auto family : TrackColors::families())
            if (counts[family] > 0 && (!most || counts[family] > most->second)) most = {family, counts[family]};
        if (most && 2 * most->second > counted) claims.push_back(most->first);

        for (const auto family : claims) held.try_emplace(family, track.track.name);
    }
    return held;
}

std::optional<std::string> SessionBoard::checkGroupNames(const std::vector<std::string>& names,
                                                         const std::set<std::string>& trackNames) {
    if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }))
        return "Every group needs a name.";
    std::set<std::string> lower;
    for (const auto& name : names)
        if (!lower.insert(Text::lowercased(name)).second) return "Two groups have the same name.";
    for (const auto& name : names)
        if (trackNames.contains(name)) return fmt::format("\"{}\" is already the name of a track or folder.", name);
    return std::nullopt;
}

SessionBoard SessionBoard::build(const std::vector<Track>& tracks, const std::set<int>& chosen, Parts parts,
                                 const KindColours& kindColours, DAWKind daw,
                                 const std::optional<std::map<int, std::vector<int>>>& givenMembers,
                                 const std::set<int>& bounceable, const std::map<Family, std::string>& groupNames,
                                 const std::set<Family>& groupsLeftOut) {
    SessionBoard board;
    std::set<int> folders;
    std::map<int, Family> families;
    for (const auto& track : tracks) {
        if (track.track.isFolder) folders.insert(track.track.trackNumber);
        families.insert_or_assign(track.track.trackNumber, track.role.family());
    }
    const auto members = givenMembers ? *givenMembers : StackMembers::fromTracks(liveTracks(tracks));
    for (const auto& track : tracks) board.rows[track.track.trackNumber].number = track.track.trackNumber;

    if (parts.names)
        for (const auto& track : tracks) {
            if (!track.newName) continue;
            auto& row = board.rows[track.track.trackNumber];
            row.touchable = true;
            row.renames = chosen.contains(track.track.trackNumber);
        }

    if (parts.colours) {
        for (const auto& track : tracks) {
            if (track.track.isFolder) continue;
            const auto target = targetColour(track.role, kindColours, daw);
            if (!target || TrackColors::sameSlot(track.track.color, *target, daw)) continue;
            auto& row = board.rows[track.track.trackNumber];
            row.touchable = true;
            if (chosen.contains(track.track.trackNumber)) row.colour = target;
        }
        std::map<int, TrackRole> chosenRoles;
        for (const auto& track : tracks)
            if (chosen.contains(track.track.trackNumber) && !folders.contains(track.track.trackNumber))
                chosenRoles.insert_or_assign(track.track.trackNumber, track.role);
        for (const auto& [stack, colour] : kindColours.stackColours(members, folders, chosenRoles, daw)) {
            const auto it = std::find_if(tracks.begin(), tracks.end(),
                                         [&](const Track& t) { return t.track.trackNumber == stack; });
            if (it != tracks.end() && TrackColors::sameSlot(it->track.color, colour, daw)) continue;
            if (const auto row = board.rows.find(stack); row != board.rows.end()) row->second.colour = colour;
        }
    }

    if (parts.groups) {
        std::set<int> loose;
        for (const auto& track : tracks) loose.insert(track.track.trackNumber);
        for (const auto& [stack, inside] : members)
            for (const int member : inside) loose.erase(member);
        const auto kept = keptFamilies(tracks, members);
        std::set<std::string> folderNames;
        std::map<std::string, int> byName;
        std::set<std::string> trackNames;
        std::map<int, TrackRole> roles;
        for (const auto& track : tracks) {
            if (track.track.isFolder) folderNames.insert(track.track.name);
            byName.try_emplace(track.track.name, track.track.trackNumber);
            trackNames.insert(track.track.name);
            roles.insert_or_assign(track.track.trackNumber, track.role);
        }
        const auto live = liveTracks(tracks);
        auto rolesWhere = [&](auto&& keep) {
            std::map<int, TrackRole> limited;
            for (const auto& [number, role] : roles)
                if (keep(number, role.family())) limited.insert_or_assign(number, role);
            return limited;
        };
        auto ungrouped = [&](Family family) { return !kept.contains(family) && !groupsLeftOut.contains(family); };

        for (const auto& group :
             StackOrganizer::planGroups(live, rolesWhere([&](int, Family f) { return ungrouped(f); }), loose, folderNames))
            for (const auto& name : group.members)
                if (const auto it = byName.find(name); it != byName.end()) board.rows[it->second].touchable = true;

        const auto chosenGroups = StackOrganizer::planGroups(
            live, rolesWhere([&](int n, Family f) { return ungrouped(f) && chosen.contains(n); }), loose, folderNames);
        for (const auto& group : chosenGroups) {
            std::vector<int> numbers;
            for (const auto& name : group.members)
                if (const auto it = byName.find(name); it != byName.end()) numbers.push_back(it->second);
            if (numbers.size() != group.members.size()) continue;
            const auto typed = groupNames.find(group.family);
            const auto name =
                Text::trimmed(typed != groupNames.end() ? typed->second : group.name, Text::Trim::spacesAndTabs);
            for (const int number : numbers) board.rows[number].group = name;
            board.groups.push_back({name, group.family, numbers});
        }

        if (!kept.empty()) {
            const auto keptGroups = StackOrganizer::planGroups(
                live,
                rolesWhere([&](int n, Family f) {
                    return chosen.contains(n) && kept.contains(f) && !groupsLeftOut.contains(f);
                }),
                loose, folderNames);
            for (const auto& group : keptGroups) {
                const auto stack = kept.find(group.family);
                if (stack == kept.end()) continue;
                KeptApart apart{group.family, stack->second, {}};
                for (const auto& name : group.members)
                    if (const auto it = byName.find(name); it != byName.end()) apart.tracks.push_back(it->second);
                board.keptApart.push_back(std::move(apart));
            }
        }

        std::vector<std::string> names;
        for (const auto& folder : board.groups) names.push_back(folder.name);
        board.problem = checkGroupNames(names, trackNames);
    }

    if (parts.bounce)
        for (const int number : bounceable) {
            if (folders.contains(number)) continue;
            const auto row = board.rows.find(number);
            if (row == board.rows.end()) continue;
            row->second.touchable = true;
            row->second.bounce = chosen.contains(number);
        }
    return board;
}

SessionPrep::Plan SessionBoard::plan(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                                     const std::set<int>& chosen, const std::vector<RenameRequest>& renames,
                                     bool nameRegions, const BounceSpec& bounceSpec, const KindColours& kindColours,
                                     StackOrganizer::StackKind stackKind, const std::filesystem::path& exportParent,
                                     const std::optional<std::map<int, std::vector<int>>>& members) const {
    SessionPrep::Plan plan;
    std::set<int> folders;
    for (const auto& track : tracks) {
        plan.names[track.trackNumber] = track.name;
        if (track.isFolder) folders.insert(track.trackNumber);
    }
    for (const auto& request : renames)
        if (const auto row = rows.find(request.trackNumber); row != rows.end() && row->second.renames)
            plan.renames.push_back(request);
    plan.nameRegions = nameRegions;
    for (const auto& [number, row] : rows)
        if (row.bounce) plan.bounce.push_back(number);  // the map keeps them ascending
    plan.bounceSpec = bounceSpec;
    if (colourCount() > 0) {
        SessionPrep::Colouring colouring;
        colouring.kinds = kindColours;
        for (const auto& [number, role] : roles)
            if (chosen.contains(number) && !folders.contains(number)) colouring.roles.insert_or_assign(number, role);
        colouring.stacks = folders;
        colouring.members = members;
        for (const auto& track : tracks)
            if (track.color) colouring.colours[track.trackNumber] = *track.color;
        plan.colouring = std::move(colouring);
    }
    plan.folders = groups;
    plan.stackKind = stackKind;
    for (const auto& track : tracks)
        if (track.color) plan.ownColours.try_emplace(track.name, *track.color);
    plan.exportParent = exportParent;
    return plan;
}

SessionScan SessionBoard::tidied(const SessionScan& scan, const std::map<int, std::string>& newNames) const {
    std::vector<LiveTrack> tracks = scan.tracks;
    for (auto& track : tracks) {
        const auto row = rows.find(track.trackNumber);
        if (row == rows.end()) continue;
        if (row->second.renames)
            if (const auto name = newNames.find(track.trackNumber); name != newNames.end()) track.name = name->second;
        if (row->second.colour) track.color = row->second.colour;
    }
    auto find = [&](int number) -> const LiveTrack* {
        const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const LiveTrack& t) { return t.trackNumber == number; });
        return it == tracks.end() ? nullptr : &*it;
    };

    struct Placed {
        LiveTrack track;
        bool newFolder = false;
        bool inNewFolder = false;
    };
    std::vector<Placed> list;
    std::set<int> placed;
    for (const auto& track : tracks) {
        if (placed.contains(track.trackNumber)) continue;
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const SessionPrep::PlannedFolder& g) {
            return std::find(g.members.begin(), g.members.end(), track.trackNumber) != g.members.end();
        });
        if (group == groups.end()) {
            list.push_back({track});
            placed.insert(track.trackNumber);
            continue;
        }
        LiveTrack folder(0, group->name, true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        if (const auto* first = group->members.empty() ? nullptr : find(group->members.front())) folder.color = first->color;
        list.push_back({folder, true, false});
        for (const int member : group->members)
            if (const auto* inside = find(member); inside && !placed.contains(member)) {
                list.push_back({*inside, false, true});
                placed.insert(member);
            }
    }

    std::map<int, int> renumbered;  // old number → new, for tracks of the scan
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].newFolder) renumbered[list[i].track.trackNumber] = static_cast<int>(i) + 1;
    std::vector<LiveTrack> out;
    std::optional<int> lastNewFolder;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto track = list[i].track;
        const int number = static_cast<int>(i) + 1;
        if (list[i].newFolder) {
            lastNewFolder = number;
        } else if (list[i].inNewFolder) {
            track.parentFolder = lastNewFolder;
        } else if (track.parentFolder) {
            const auto it = renumbered.find(*track.parentFolder);
            track.parentFolder = it == renumbered.end() ? std::nullopt : std::optional(it->second);
        }
        track.trackNumber = number;
        out.push_back(std::move(track));
    }
    SessionScan result = scan;
    result.tracks = std::move(out);
    result.projectTrackCount = static_cast<int>(result.tracks.size());
    return result;
}

}  // namespace tavrel
