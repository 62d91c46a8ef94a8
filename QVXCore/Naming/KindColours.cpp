#include "QVXCore/Naming/KindColours.h"

#include <limits>

#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Support/Settings.h"

namespace tavrel {

std::string KindColours::key(ColourKind kind, DAWKind daw) {
    std::string result(rawValue(daw));
    result += '.';
    result += kind.rawValue();
    return result;
}

std::optional<int> KindColours::colour(ColourKind kind, DAWKind daw) const {
    if (auto entry = chosen.find(key(kind, daw)); entry != chosen.end()) {
        if (entry->second == keep) return std::nullopt;
        // Only palette colours are honoured; anything else stored (a hand
        // edit, another DAW's colour) falls back to the default.
        if (TrackColors::inPalette(entry->second, daw)) return static_cast<int>(entry->second);
    }
    return TrackColors::defaultColour(kind, daw);
}

std::optional<int> KindColours::colourForFamily(TrackRole::Family family, DAWKind daw) const {
    auto kind = ColourKind::forFamily(family);
    if (!kind) return std::nullopt;
    return colour(*kind, daw);
}

std::optional<int> KindColours::colourForRole(TrackRole role, DAWKind daw) const {
    auto kind = ColourKind::forRole(role);
    if (!kind) return std::nullopt;
    return colour(*kind, daw);
}

std::optional<int> KindColours::liveSlotForRole(TrackRole role) const {
    auto colour = colourForRole(role, DAWKind::ableton);
    if (!colour) return std::nullopt;
    return TrackColors::liveSlot(*colour);
}

bool KindColours::keeps(ColourKind kind, DAWKind daw) const {
    auto entry = chosen.find(key(kind, daw));
    return entry != chosen.end() && entry->second == keep;
}

bool KindColours::usesDefault(ColourKind kind, DAWKind daw) const { return !chosen.contains(key(kind, daw)); }

bool KindColours::choose(int colour, ColourKind kind, DAWKind daw) {
    if (!TrackColors::inPalette(colour, daw)) return false;
    if (colour == TrackColors::defaultColour(kind, daw))
        chosen.erase(key(kind, daw));
    else
        chosen[key(kind, daw)] = colour;
    return true;
}

void KindColours::setKeep(ColourKind kind, DAWKind daw) { chosen[key(kind, daw)] = keep; }

void KindColours::reset(ColourKind kind, DAWKind daw) { chosen.erase(key(kind, daw)); }

bool KindColours::hasAnyColour(DAWKind daw) const {
    for (ColourKind kind : TrackColors::kinds())
        if (colour(kind, daw)) return true;
    return false;
}

std::map<int, int> KindColours::stackColours(const std::map<int, std::vector<int>>& stacks,
                                             const std::set<int>& leaveOut, const std::map<int, TrackRole>& roles,
                                             DAWKind daw) const {
    std::map<int, int> result;
    for (const auto& [stack, members] : stacks) {
        std::vector<ColourKind> memberKinds;
        for (int member : members) {
            if (leaveOut.contains(member)) continue;
            auto role = roles.find(member);
            if (role == roles.end()) continue;
            if (auto kind = ColourKind::forRole(role->second)) memberKinds.push_back(*kind);
        }
        const auto n = static_cast<int>(memberKinds.size());
        if (n == 0) continue;

        // Ordered by colour value, so the first of the highest counts is the
        // smallest colour.
        std::map<int, int> colourCounts;
        for (ColourKind kind : memberKinds)
            if (auto c = colour(kind, daw)) ++colourCounts[*c];
        std::optional<std::pair<int, int>> majority;
        for (const auto& [c, count] : colourCounts)
            if (!majority || count > majority->second) majority = {c, count};
        if (majority && 2 * majority->second > n) {
            result[stack] = majority->first;
            continue;
        }

        // Ordered by raw value, so the first of the highest counts wins ties
        // alphabetically.
        std::map<std::string_view, std::pair<TrackRole::Family, int>> familyCounts;
        for (ColourKind kind : memberKinds) {
            auto family = kind.family();
            familyCounts.try_emplace(family.rawValue(), family, 0).first->second.second++;
        }
        std::optional<std::pair<TrackRole::Family, int>> largest;
        for (const auto& [raw, entry] : familyCounts)
            if (!largest || entry.second > largest->second) largest = entry;
        if (largest && 2 * largest->second > n)
            if (auto c = colourForFamily(largest->first, daw)) result[stack] = *c;
    }
    return result;
}

KindColours KindColours::stored(const SettingsStore& settings) {
    auto value = settings.value(std::string(settingsKey));
    if (!value) return {};
    try {
        return value->get<KindColours>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

KindColours KindColours::stored() { return stored(SettingsStore::shared()); }

Files::Status KindColours::store(SettingsStore& settings) const {
    return settings.setValue(std::string(settingsKey), Json::Value(*this));
}

Files::Status KindColours::store() const { return store(SettingsStore::shared()); }

void to_json(Json::Value& json, const KindColours& colours) {
    json = Json::Value::object();
    json["chosen"] = Json::Value::object();
    for (const auto& [key, value] : colours.chosen) json["chosen"][key] = value;
}

void from_json(const Json::Value& json, KindColours& colours) {
    const auto& map = json.at("chosen");
    if (!map.is_object()) throw Json::Value::type_error::create(302, "\"chosen\" is not an object", &map);
    KindColours decoded;
    for (const auto& [key, value] : map.items()) {
        // nlohmann would quietly cut 1.5 down to 1, or wrap a huge unsigned
        // value into a palette colour; only whole numbers that fit pass.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw Json::Value::out_of_range::create(406, "kind colour out of range: " + value.dump(), &value);
        if (!value.is_number_integer())
            throw Json::Value::type_error::create(302, "kind colour is not a whole number: " + value.dump(), &value);
        decoded.chosen.emplace(key, value.get<std::int64_t>());
    }
    colours = std::move(decoded);
}

}  // namespace tavrel
