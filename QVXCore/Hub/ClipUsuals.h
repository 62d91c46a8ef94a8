#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/System/Clock.h"
#include "QVXCore/Naming/TrackRole.h"

namespace tavrel {

// The Snipwell settings the user last settled on for each track role, kept
// in "clip-usuals.json" in the hub folder. A plain value.
struct ClipUsuals {
    struct Usual {
        std::map<std::string, double> params;
        std::string track;  // as the plug-in reported it
        platform::WallTime savedAt{};
        bool operator==(const Usual&) const = default;
    };

    // Key: the role's raw value ("vocal_lead").
    std::map<std::string, Usual> byRole;

    // The 22 parameters and their defaults.
    static const std::map<std::string, double>& defaults();
    // Listening switches a usual never holds.
    static const std::set<std::string>& transient();

    static std::filesystem::path file(const std::filesystem::path& folder);
    // Empty usuals when the file is missing, unreadable or not in form.
    static ClipUsuals load(const std::filesystem::path& folder);
    static ClipUsuals decode(std::string_view bytes);
    bool save(const std::filesystem::path& folder) const;
    std::string encode() const;

    // Not empty, and every parameter of the table within 0.000001 of its
    // default (a missing one counts as at its default).
    static bool isDefault(const std::map<std::string, double>& params);
    // The entries worth keeping: in the table and not transient.
    static std::map<std::string, double> usualParams(const std::map<std::string, double>& state);
    // The role a track name clearly stands for (confidence 0.6 or more,
    // neither unknown nor folder).
    static std::optional<TrackRole> role(const std::optional<std::string>& track);

    bool operator==(const ClipUsuals&) const = default;
};

}  // namespace tavrel
