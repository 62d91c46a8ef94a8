#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tavrel {

// What a track is. The declaration order is the order of allCases and the
// index order of every per-role table. Stored and sent as the raw value.
class TrackRole {
public:
    enum Case : uint8_t {
        kick, snare, clap, hat, openHat, percussion, drums,
        bass, bass808, subBass,
        lead, pad, keys, guitar, synth, pluck, arp, strings, brass, bell,
        vocalLead, vocalBacking, vocalChop,
        fx, bus, folder, unknown,
    };
    static constexpr std::size_t count = 27;

    // The coarse grouping used for folders, stacks and colour fallbacks.
    class Family {
    public:
        enum Case : uint8_t { drums, bass, instrument, vocals, fx, routing, unknown };
        static constexpr std::size_t count = 7;

        constexpr Family(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        std::string_view rawValue() const;
        // "DRM", "BASS", "INST", "VOX", "FX", "BUS", "???".
        std::string_view tag() const;
        static std::optional<Family> fromRawValue(std::string_view raw);

    private:
        Case case_;
    };

    constexpr TrackRole(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }
    constexpr std::size_t index() const { return case_; }

    // "open_hat", "bass_808", ...: exact and case-sensitive.
    std::string_view rawValue() const;
    static std::optional<TrackRole> fromRawValue(std::string_view raw);
    // The word naming puts into track names ("Hats", "Perc", "Vox", "BGV").
    std::string_view title() const;
    Family family() const;
    static const std::array<TrackRole, count>& allCases();

private:
    Case case_;
};

}  // namespace tavrel

// One JSON string, the raw value. Decoding anything else throws
// nlohmann::json::type_error; nothing falls back to unknown.
template <>
struct nlohmann::adl_serializer<tavrel::TrackRole> {
    static void to_json(json& j, tavrel::TrackRole role);
    static tavrel::TrackRole from_json(const json& j);
};
template <>
struct nlohmann::adl_serializer<tavrel::TrackRole::Family> {
    static void to_json(json& j, tavrel::TrackRole::Family family);
    static tavrel::TrackRole::Family from_json(const json& j);
};

template <>
struct std::hash<tavrel::TrackRole> {
    std::size_t operator()(tavrel::TrackRole role) const noexcept { return role.index(); }
};
template <>
struct std::hash<tavrel::TrackRole::Family> {
    std::size_t operator()(tavrel::TrackRole::Family family) const noexcept {
        return static_cast<std::size_t>(static_cast<tavrel::TrackRole::Family::Case>(family));
    }
};
