#include "QVXCore/Naming/TrackRole.h"

#include <string>

namespace tavrel {

namespace {

struct RoleRow {
    std::string_view raw;
    std::string_view title;
    TrackRole::Family::Case family;
};

using F = TrackRole::Family;
constexpr std::array<RoleRow, TrackRole::count> roleTable{{
    {"kick", "Kick", F::drums},
    {"snare", "Snare", F::drums},
    {"clap", "Clap", F::drums},
    {"hat", "Hats", F::drums},
    {"open_hat", "Open Hat", F::drums},
    {"percussion", "Perc", F::drums},
    {"drums", "Drums", F::drums},
    {"bass", "Bass", F::bass},
    {"bass_808", "808", F::bass},
    {"sub_bass", "Sub", F::bass},
    {"lead", "Lead", F::instrument},
    {"pad", "Pad", F::instrument},
    {"keys", "Keys", F::instrument},
    {"guitar", "Guitar", F::instrument},
    {"synth", "Synth", F::instrument},
    {"pluck", "Pluck", F::instrument},
    {"arp", "Arp", F::instrument},
    {"strings", "Strings", F::instrument},
    {"brass", "Brass", F::instrument},
    {"bell", "Bell", F::instrument},
    {"vocal_lead", "Vox", F::vocals},
    {"vocal_backing", "BGV", F::vocals},
    {"vocal_chop", "Vox Chop", F::vocals},
    {"fx", "FX", F::fx},
    {"bus", "Bus", F::routing},
    {"folder", "Folder", F::routing},
    {"unknown", "Unknown", F::unknown},
}};

struct FamilyRow {
    std::string_view raw;
    std::string_view tag;
};

constexpr std::array<FamilyRow, F::count> familyTable{{
    {"drums", "DRM"},
    {"bass", "BASS"},
    {"instrument", "INST"},
    {"vocals", "VOX"},
    {"fx", "FX"},
    {"routing", "BUS"},
    {"unknown", "???"},
}};

}  // namespace

std::string_view TrackRole::rawValue() const { return roleTable[case_].raw; }
std::string_view TrackRole::title() const { return roleTable[case_].title; }
TrackRole::Family TrackRole::family() const { return roleTable[case_].family; }

std::optional<TrackRole> TrackRole::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < roleTable.size(); ++i)
        if (roleTable[i].raw == raw) return TrackRole(static_cast<Case>(i));
    return std::nullopt;
}

const std::array<TrackRole, TrackRole::count>& TrackRole::allCases() {
    static const auto all = [] {
        std::array<TrackRole, count> cases{kick, kick, kick, kick, kick, kick, kick, kick, kick,
                                           kick, kick, kick, kick, kick, kick, kick, kick, kick,
                                           kick, kick, kick, kick, kick, kick, kick, kick, kick};
        for (std::size_t i = 0; i < count; ++i) cases[i] = TrackRole(static_cast<Case>(i));
        return cases;
    }();
    return all;
}

std::string_view TrackRole::Family::rawValue() const { return familyTable[case_].raw; }
std::string_view TrackRole::Family::tag() const { return familyTable[case_].tag; }

std::optional<TrackRole::Family> TrackRole::Family::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < familyTable.size(); ++i)
        if (familyTable[i].raw == raw) return Family(static_cast<Case>(i));
    return std::nullopt;
}

}  // namespace tavrel

using tavrel::TrackRole;

void nlohmann::adl_serializer<TrackRole>::to_json(json& j, TrackRole role) { j = std::string(role.rawValue()); }

TrackRole nlohmann::adl_serializer<TrackRole>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    auto decoded = text ? TrackRole::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a track role: " + j.dump(), &j);
    return *decoded;
}

void nlohmann::adl_serializer<TrackRole::Family>::to_json(json& j, TrackRole::Family family) {
    j = std::string(family.rawValue());
}

TrackRole::Family nlohmann::adl_serializer<TrackRole::Family>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    auto decoded = text ? TrackRole::Family::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a track family: " + j.dump(), &j);
    return *decoded;
}
