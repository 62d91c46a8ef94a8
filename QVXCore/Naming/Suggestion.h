#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The engine's proposal for one track.
struct Suggestion {
    std::int64_t trackNumber = 0;
    std::string currentName;
    std::string suggestedName;  // equals currentName when the track keeps its name
    TrackRole role = TrackRole::unknown;
    std::optional<std::string> subrole;
    double confidence = 0;  // 0 to 1
    std::vector<std::string> evidence;      // every reason, session text included
    std::vector<std::string> safeEvidence;  // reasons without track or region names
    bool needsReview = false;
    bool suggestionIsVocabularyOnly = false;  // built from the role wording alone
    bool changed = false;
    std::optional<std::string> skippedReason;  // why the name was left to the user

    // Field by field; texts under canonical equivalence.
    friend bool operator==(const Suggestion& a, const Suggestion& b);
};

// Counts over a list of suggestions.
struct SuggestionSummary {
    std::int64_t total = 0;
    std::int64_t changed = 0;
    std::int64_t needsReview = 0;
    std::int64_t confident = 0;  // confidence at least 0.8
    std::int64_t skippedAlreadyMeaningful = 0;
    std::int64_t unknownRole = 0;
    std::map<std::string, std::int64_t> byRole;  // role raw value -> count; zero counts absent
    std::string templateName;  // JSON key "template": the profile's name

    bool operator==(const SuggestionSummary&) const = default;
};

// JSON under the field names (SuggestionSummary::templateName as "template").
// subrole and skippedReason are written only when present and read as absent
// when missing or null; every other key is required with its exact type
// (integers must be integers), else decoding throws nlohmann::json::exception.
void to_json(Json::Value& json, const Suggestion& suggestion);
void from_json(const Json::Value& json, Suggestion& suggestion);
void to_json(Json::Value& json, const SuggestionSummary& summary);
void from_json(const Json::Value& json, SuggestionSummary& summary);

}  // namespace tavrel
