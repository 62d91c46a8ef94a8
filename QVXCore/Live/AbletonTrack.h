#pragma once

#include "QVXCore/Live/AbletonPlugin.h"
#include "QVXCore/Live/AbletonSample.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// One MIDI, audio, group or return track of a saved Live set.
struct AbletonTrack {
    // Which track element of the set file it came from. Stored as the raw value.
    enum class Kind { midi, audio, group, returnTrack };

    std::int64_t id = -1;  // the element's Id; group members refer to their group by it
    Kind kind = Kind::midi;
    std::string name;      // the displayed (effective) name
    std::string userName;  // the name the user typed, as saved
    std::optional<std::int64_t> colorIndex;
    std::optional<std::int64_t> groupId;  // absent at the top level
    std::optional<bool> unfolded;         // a group shown open
    std::vector<AbletonSample> samples;   // document order, repeats kept
    std::vector<AbletonPlugin> plugins;   // document order, repeats kept

    AbletonTrack() = default;
    // A new track: its id and kind, empty names, nothing else known.
    AbletonTrack(std::int64_t id, Kind kind, std::string name = {}, std::string userName = {},
                 std::optional<std::int64_t> colorIndex = std::nullopt,
                 std::optional<std::int64_t> groupId = std::nullopt, std::optional<bool> unfolded = std::nullopt,
                 std::vector<AbletonSample> samples = {}, std::vector<AbletonPlugin> plugins = {})
        : id(id),
          kind(kind),
          name(std::move(name)),
          userName(std::move(userName)),
          colorIndex(colorIndex),
          groupId(groupId),
          unfolded(unfolded),
          samples(std::move(samples)),
          plugins(std::move(plugins)) {}

    bool operator==(const AbletonTrack&) const = default;
};

// "midi", "audio", "group", "returnTrack".
std::string_view rawValue(AbletonTrack::Kind kind);
std::optional<AbletonTrack::Kind> abletonTrackKindFromRawValue(std::string_view raw);

}  // namespace tavrel
