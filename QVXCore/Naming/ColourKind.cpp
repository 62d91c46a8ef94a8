#include "QVXCore/Naming/ColourKind.h"

#include <string>

namespace tavrel {

namespace {

struct KindRow {
    std::string_view raw;
    std::string_view label;
    TrackRole::Family::Case family;
};

using F = TrackRole::Family;
constexpr std::array<KindRow, ColourKind::count> kindTable{{
    {"drums", "drums", F::drums},
    {"bass", "bass", F::bass},
    {"guitar", "guitar", F::instrument},
    {"keys", "keys", F::instrument},
    {"synth", "synth", F::instrument},
    {"pad", "pad", F::instrument},
    {"strings", "strings", F::instrument},
    {"instrument", "mixed inst.", F::instrument},
    {"vocals", "vocals", F::vocals},
    {"fx", "fx", F::fx},
}};

}  // namespace

std::string_view ColourKind::rawValue() const { return kindTable[case_].raw; }
std::string_view ColourKind::label() const { return kindTable[case_].label; }
TrackRole::Family ColourKind::family() const { return kindTable[case_].family; }

std::optional<ColourKind> ColourKind::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kindTable.size(); ++i)
        if (kindTable[i].raw == raw) return ColourKind(static_cast<Case>(i));
    return std::nullopt;
}

const std::array<ColourKind, ColourKind::count>& ColourKind::allCases() {
    static constexpr std::array<ColourKind, count> all{drums, bass,    guitar,     keys,   synth,
                                                       pad,   strings, instrument, vocals, fx};
    return all;
}

std::optional<ColourKind> ColourKind::forRole(TrackRole role) {
    switch (static_cast<TrackRole::Case>(role)) {
        case TrackRole::kick:
        case TrackRole::snare:
        case TrackRole::clap:
        case TrackRole::hat:
        case TrackRole::openHat:
        case TrackRole::percussion:
        case TrackRole::drums:
            return drums;
        case TrackRole::bass:
        case TrackRole::bass808:
        case TrackRole::subBass:
            return bass;
        case TrackRole::guitar:
            return guitar;
        case TrackRole::keys:
        case TrackRole::bell:
            return keys;
        case TrackRole::lead:
        case TrackRole::synth:
        case TrackRole::pluck:
        case TrackRole::arp:
            return synth;
        case TrackRole::pad:
            return pad;
        case TrackRole::strings:
        case TrackRole::brass:
            return strings;
        case TrackRole::vocalLead:
        case TrackRole::vocalBacking:
        case TrackRole::vocalChop:
            return vocals;
        case TrackRole::fx:
            return fx;
        case TrackRole::bus:
        case TrackRole::folder:
        case TrackRole::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ColourKind> ColourKind::forFamily(TrackRole::Family family) {
    switch (static_cast<TrackRole::Family::Case>(family)) {
        case F::drums:
            return drums;
        case F::bass:
            return bass;
        case F::instrument:
            return instrument;
        case F::vocals:
            return vocals;
        case F::fx:
            return fx;
        case F::routing:
        case F::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tavrel

using tavrel::ColourKind;

void nlohmann::adl_serializer<ColourKind>::to_json(json& j, ColourKind kind) { j = std::string(kind.rawValue()); }

ColourKind nlohmann::adl_serializer<ColourKind>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    auto decoded = text ? ColourKind::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a colour kind: " + j.dump(), &j);
    return *decoded;
}
