#include "QVXCore/Naming/Suggestion.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel {

namespace {

[[noreturn]] void mistyped(const Json::Value& json, const char* key, const char* wanted) {
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be " + wanted, &json);
}

const Json::Value& member(const Json::Value& json, const char* key) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "expected an object", &json);
    return json.at(key);  // throws out_of_range when missing
}

std::int64_t integer(const Json::Value& json, const char* key) {
    const Json::Value& value = member(json, key);
    if (!value.is_number_integer()) mistyped(json, key, "an integer");
    return value.get<std::int64_t>();
}

double number(const Json::Value& json, const char* key) {
    const Json::Value& value = member(json, key);
    if (!value.is_number()) mistyped(json, key, "a number");
    return value.get<double>();
}

bool boolean(const Json::Value& json, const char* key) {
    const Json::Value& value = member(json, key);
    if (!value.is_boolean()) mistyped(json, key, "true or false");
    return value.get<bool>();
}

std::string text(const Json::Value& json, const char* key) {
    const Json::Value& value = member(json, key);
    if (!value.is_string()) mistyped(json, key, "a string");
    return value.get<std::string>();
}

std::vector<std::string> texts(const Json::Value& json, const char* key) {
    const Json::Value& value = member(json, key);
    if (!value.is_array()) mistyped(json, key, "a list of strings");
    return value.get<std::vector<std::string>>();  // throws on a non-string element
}

std::optional<std::string> optionalText(const Json::Value& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) mistyped(json, key, "a string");
    return it->get<std::string>();
}

bool sameText(const std::string& a, const std::string& b) { return Text::canonicallyEqual(a, b); }

bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::ranges::equal(a, b, sameText);
}

bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

}  // namespace

bool operator==(const Suggestion& a, const Suggestion& b) {
    return a.trackNumber == b.trackNumber && sameText(a.currentName, b.currentName) &&
           sameText(a.suggestedName, b.suggestedName) && a.role == b.role && sameOptionalText(a.subrole, b.subrole) &&
           a.confidence == b.confidence && sameTexts(a.evidence, b.evidence) &&
           sameTexts(a.safeEvidence, b.safeEvidence) && a.needsReview == b.needsReview &&
           a.suggestionIsVocabularyOnly == b.suggestionIsVocabularyOnly && a.changed == b.changed &&
           sameOptionalText(a.skippedReason, b.skippedReason);
}

void to_json(Json::Value& json, const Suggestion& suggestion) {
    json = Json::Value::object();
    json["trackNumber"] = suggestion.trackNumber;
    json["currentName"] = suggestion.currentName;
    json["suggestedName"] = suggestion.suggestedName;
    json["role"] = suggestion.role;
    Json::setOptional(json, "subrole", suggestion.subrole);
    json["confidence"] = suggestion.confidence;
    json["evidence"] = suggestion.evidence;
    json["safeEvidence"] = suggestion.safeEvidence;
    json["needsReview"] = suggestion.needsReview;
    json["suggestionIsVocabularyOnly"] = suggestion.suggestionIsVocabularyOnly;
    json["changed"] = suggestion.changed;
    Json::setOptional(json, "skippedReason", suggestion.skippedReason);
}

void from_json(const Json::Value& json, Suggestion& suggestion) {
    Suggestion read;
    read.trackNumber = integer(json, "trackNumber");
    read.currentName = text(json, "currentName");
    read.suggestedName = text(json, "suggestedName");
    read.role = member(json, "role").get<TrackRole>();
    read.subrole = optionalText(json, "subrole");
    read.confidence = number(json, "confidence");
    read.evidence = texts(json, "evidence");
    read.safeEvidence = texts(json, "safeEvidence");
    read.needsReview = boolean(json, "needsReview");
    read.suggestionIsVocabularyOnly = boolean(json, "suggestionIsVocabularyOnly");
    read.changed = boolean(json, "changed");
    read.skippedReason = optionalText(json, "skippedReason");
    suggestion = std::move(read);
}

void to_json(Json::Value& json, const SuggestionSummary& summary) {
    json = Json::Value::object();
    json["total"] = summary.total;
    json["changed"] = summary.changed;
    json["needsReview"] = summary.needsReview;
    json["confident"] = summary.confident;
    json["skippedAlreadyMeaningful"] = summary.skippedAlreadyMeaningful;
    json["unknownRole"] = summary.unknownRole;
    json["byRole"] = summary.byRole;
    json["template"] = summary.templateName;
}

void from_json(const Json::Value& json, SuggestionSummary& summary) {
    SuggestionSummary read;
    read.total = integer(json, "total");
    read.changed = integer(json, "changed");
    read.needsReview = integer(json, "needsReview");
    read.confident = integer(json, "confident");
    read.skippedAlreadyMeaningful = integer(json, "skippedAlreadyMeaningful");
    read.unknownRole = integer(json, "unknownRole");
    const Json::Value& byRole = member(json, "byRole");
    if (!byRole.is_object()) mistyped(json, "byRole", "an object");
    for (const auto& [raw, count] : byRole.items()) {
        if (!TrackRole::fromRawValue(raw)) mistyped(json, "byRole", "keyed by role raw values");
        if (!count.is_number_integer()) mistyped(json, "byRole", "counted in integers");
        read.byRole[raw] = count.get<std::int64_t>();
    }
    read.templateName = text(json, "template");
    summary = std::move(read);
}

}  // namespace tavrel
