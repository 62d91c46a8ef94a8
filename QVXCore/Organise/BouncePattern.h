#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Which tracks a bounce picks: by the family of their role, by fragments of
// their name and by exact names. Empty collections pick everything.
struct BouncePattern {
    std::set<std::string> families;         // raw family names ("drums", "bass", ...)
    std::vector<std::string> nameContains;  // any one, caselessly
    std::vector<std::string> onlyTracks;    // exact names

    // Matches every track.
    static const BouncePattern& all();

    // Exact names first, then the family, then the fragments.
    bool matches(std::string_view name, TrackRole role) const;

    bool operator==(const BouncePattern&) const = default;

    // All three keys always; a missing key or a wrong type fails the read
    // (nlohmann::json::exception).
    Json::Value toJson() const;
    static BouncePattern fromJson(const Json::Value& json);
    static std::optional<BouncePattern> decode(std::string_view bytes);
};

void to_json(Json::Value& json, const BouncePattern& pattern);
void from_json(const Json::Value& json, BouncePattern& pattern);

}  // namespace tavrel
