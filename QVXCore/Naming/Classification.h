#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What a track name says about the track: the chosen role, how sure the
// classifier is and why.
struct Classification {
    TrackRole role = TrackRole::unknown;
    // "closed", "fill", "mic", "reese", "melodic", "return", or none.
    std::optional<std::string> subrole;
    double confidence = 0;  // 0 ... 0.97
    std::vector<std::string> evidence;
    // The evidence lines that carry no word of the name besides rule keywords.
    std::vector<std::string> safeEvidence;
    bool needsReview = true;
    bool currentNameIsMeaningful = false;

    bool operator==(const Classification&) const = default;
};

// Keys role, subrole (only when present), confidence, evidence, safeEvidence,
// needsReview, currentNameIsMeaningful. Decoding reads a missing or null
// subrole as none and throws nlohmann::json::exception when any other key is
// missing or of the wrong type.
void to_json(Json::Value& json, const Classification& classification);
void from_json(const Json::Value& json, Classification& classification);

}  // namespace tavrel
