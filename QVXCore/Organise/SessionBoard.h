#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/Organise/SessionPrep.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The planning model of the one-go tidy: from the reviewed tracks and the
// parts the user switched on, what the tidy does to each track, which new
// folders it makes, which tracks stay with an existing stack of their
// family, and whether the new folders' names will do. A value; it never
// talks to a DAW.
struct SessionBoard {
    struct Parts {
        bool names = false;
        bool colours = false;
        bool groups = false;
        bool bounce = false;
    };

    struct Track {
        LiveTrack track;
        TrackRole role = TrackRole::unknown;
        std::optional<std::string> newName;
    };

    struct Row {
        int number = 0;
        bool renames = false;
        std::optional<int> colour;
        std::optional<std::string> group;
        bool bounce = false;
        // A switched-on part would change the track if it were chosen.
        bool touchable = false;

        bool changes() const { return renames || colour || group || bounce; }
        bool operator==(const Row&) const = default;
    };

    // A family whose chosen tracks stay out of new folders because an
    // existing stack already holds it.
    struct KeptApart {
        TrackRole::Family family = TrackRole::Family::unknown;
        std::string stack;
        std::vector<int> tracks;
        bool operator==(const KeptApart&) const = default;
    };

    std::map<int, Row> rows;
    std::vector<SessionPrep::PlannedFolder> groups;
    std::vector<KeptApart> keptApart;
    std::optional<std::string> problem;  // why the groups cannot be made as planned

    bool isEmpty() const { return changeCount() == 0; }
    int changeCount() const;
    int renameCount() const;
    int colourCount() const;
    int bounceCount() const;

    bool operator==(const SessionBoard&) const = default;

    static SessionBoard build(const std::vector<Track>& tracks, const std::set<int>& chosen, Parts parts,
                              const KindColours& kindColours, DAWKind daw,
                              const std::optional<std::map<int, std::vector<int>>>& members,
                              const std::set<int>& bounceable,
                              const std::map<TrackRole::Family, std::string>& groupNames,
                              const std::set<TrackRole::Family>& groupsLeftOut);

    SessionPrep::Plan plan(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                           const std::set<int>& chosen, const std::vector<RenameRequest>& renames, bool nameRegions,
                           const BounceSpec& bounceSpec, const KindColours& kindColours,
                           StackOrganizer::StackKind stackKind, const std::filesystem::path& exportParent,
                           const std::optional<std::map<int, std::vector<int>>>& members) const;

    // The scan as it would read after the tidy: new names and colours, each
    // new folder where its first member in the list was, numbered afresh.
    SessionScan tidied(const SessionScan& scan, const std::map<int, std::string>& newNames) const;

    // The first problem with the new folders' names; none when they do.
    static std::optional<std::string> checkGroupNames(const std::vector<std::string>& names,
                                                      const std::set<std::string>& trackNames);

    // The existing stacks that hold a family, by the stack's name or by a
    // majority of its members; the first stack in the list wins.
    static std::map<TrackRole::Family, std::string> keptFamilies(
        const std::vector<Track>& tracks, const std::map<int, std::vector<int>>& members);
};

}  // namespace tavrel
