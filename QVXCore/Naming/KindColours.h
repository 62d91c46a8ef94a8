#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Naming/ColourKind.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

namespace tavrel {

class SettingsStore;

// The user's colour for each kind in each DAW. Only changed kinds have an
// entry; a missing entry means the kind's default slot in that DAW.
struct KindColours {
    // Tracks of a kind with this entry keep the colour they have.
    static constexpr std::int64_t keep = -1;
    static constexpr std::string_view settingsKey = "kindColours";

    // "logic.drums" -> 0xRRGGBB from that DAW's palette, or keep. Held wide
    // so a stored value out of int range is never cut down to a palette
    // colour by accident.
    std::map<std::string, std::int64_t> chosen;

    // "logic.drums", "ableton.vocals", "proTools.fx".
    static std::string key(ColourKind kind, DAWKind daw);

    // None when the kind keeps its own colour. An entry that is neither keep
    // nor a colour of the DAW's palette is ignored (the default applies).
    std::optional<int> colour(ColourKind kind, DAWKind daw) const;
    std::optional<int> colourForFamily(TrackRole::Family family, DAWKind daw) const;
    std::optional<int> colourForRole(TrackRole role, DAWKind daw) const;
    std::optional<int> liveSlotForRole(TrackRole role) const;

    bool keeps(ColourKind kind, DAWKind daw) const;
    bool usesDefault(ColourKind kind, DAWKind daw) const;

    // False, changing nothing, for a colour outside the DAW's palette.
    // Choosing the default colour removes the entry.
    bool choose(int colour, ColourKind kind, DAWKind daw);
    void setKeep(ColourKind kind, DAWKind daw);
    void reset(ColourKind kind, DAWKind daw);

    // False only when every kind keeps its own colour in that DAW.
    bool hasAnyColour(DAWKind daw) const;

    // The colour of each stack from its members' kinds: a colour held by
    // more than half of them, else the colour of a family holding more than
    // half of them. Stacks without a colour have no entry.
    std::map<int, int> stackColours(const std::map<int, std::vector<int>>& stacks, const std::set<int>& leaveOut,
                                    const std::map<int, TrackRole>& roles, DAWKind daw) const;

    // The user's copy under "kindColours"; empty when the key is absent or
    // its value does not decode.
    static KindColours stored(const SettingsStore& settings);
    static KindColours stored();
    Files::Status store(SettingsStore& settings) const;
    Files::Status store() const;

    bool operator==(const KindColours&) const = default;
};

// {"chosen": {"logic.drums": 13187090, ...}}. Decoding throws
// nlohmann::json::exception when "chosen" is missing or is not an object of
// whole numbers.
void to_json(Json::Value& json, const KindColours& colours);
void from_json(const Json::Value& json, KindColours& colours);

}  // namespace tavrel
