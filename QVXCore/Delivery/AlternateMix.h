#pragma once

#include "QVXCore/Naming/TrackInput.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// An extra version of the mix made by muting some tracks before the bounce.
// The plan of one alternate is pure: it reads tracks and says which names to
// mute, or why the alternate is not made.
class AlternateMix {
public:
    enum Case : std::uint8_t { instrumental, aCappella, tvMix, noDrums };
    static constexpr std::size_t count = 4;

    // One track as a plan sees it.
    struct Track {
        std::string name;  // muting goes by this name
        TrackRole role = TrackRole::unknown;
        bool isFolder = false;
        bool hasContent = false;  // has regions
        bool muted = false;       // already muted in the DAW

        bool operator==(const Track&) const = default;
    };

    // What one alternate does.
    struct Plan;

    constexpr AlternateMix(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    static const std::array<AlternateMix, count>& allCases();
    // "instrumental", "a_cappella", "tv_mix", "no_drums": stored and sent.
    std::string_view rawValue() const;
    static std::optional<AlternateMix> fromRawValue(std::string_view raw);
    std::string_view id() const { return rawValue(); }

    std::string_view label() const;       // "TV Mix"
    std::string_view lowerLabel() const;  // "tv mix"
    std::string fileSuffix() const;       // " - TV Mix"

    // The plan of this alternate over the project's tracks in track order.
    Plan plan(const std::vector<Track>& tracks) const;

    // Track roles from names and region names alone (the built-in Producer
    // profile, no listening, no assistant), by track number.
    static std::map<std::int64_t, TrackRole> roles(const std::vector<TrackInput>& tracks);

private:
    Case case_;
};

struct AlternateMix::Plan {
    AlternateMix mix;
    std::vector<std::string> mute;    // in track order, each name once
    std::vector<std::string> unsure;  // candidates of unknown role, repeats kept
    std::optional<std::string> skipped;

    bool operator==(const Plan&) const = default;

    bool willMake() const { return !skipped; }
    // "mutes Vox, BGV", "mutes 5 tracks", or why it is skipped.
    std::string summary() const;
    // The warning on tracks of unknown role, after the alternate is made.
    std::optional<std::string> unsureNote() const;
};

}  // namespace tavrel

// One JSON string, the raw value; decoding anything else throws.
template <>
struct nlohmann::adl_serializer<tavrel::AlternateMix> {
    static void to_json(json& j, tavrel::AlternateMix mix);
    static tavrel::AlternateMix from_json(const json& j);
};
