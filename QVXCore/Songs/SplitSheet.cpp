#include "QVXCore/Songs/SplitSheet.h"

#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <set>

namespace tavrel {

namespace {

std::string trimmedAll(std::string_view text) { return Text::trimmed(text, Text::Trim::whiteSpace); }

const Text::Regex& emailPattern() {
    static const Text::Regex pattern("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$");
    return pattern;
}

// Shares are whole hundredths of a percent, above 0 and at most 100.
bool shareIsValid(double share) {
    if (!std::isfinite(share)) return false;
    const double x = share * 100;
    const double r = std::round(x);
    return std::fabs(x - r) <= 0.000001 && r > 0 && r <= 10000;
}

bool ipiIsValid(const std::string& ipi) {
    std::string digits;
    for (char c : ipi)
        if (c != ' ' && c != '.' && c != '-') digits.push_back(c);
    if (digits.empty()) return true;
    std::size_t count = 0, i = 0;
    while (i < digits.size()) {
        UChar32 c;
        U8_NEXT(digits.data(), i, digits.size(), c);
        if (c < 0 || u_getNumericValue(c) == U_NO_NUMERIC_VALUE) return false;
        ++count;
    }
    return count >= 9 && count <= 11;
}

std::optional<double> optionalNumber(const Json::Value& object, const char* key) {
    const auto* value = SongJson::member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) throw SongJson::DecodeError(key);
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json::Value& object, const char* key) {
    const auto* value = SongJson::member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) throw SongJson::DecodeError(key);
    return value->get<bool>();
}

template <class T, class Read>
std::vector<T> requiredArray(const Json::Value& object, const char* key, Read read) {
    const auto* value = SongJson::member(object, key);
    if (!value || !value->is_array()) throw SongJson::DecodeError(key);
    std::vector<T> out;
    for (const auto& element : *value) out.push_back(read(element));
    return out;
}

// The shortest text that reads back to the same double, always with a
// fraction part: 50 gives "50.0".
std::string shareText(double share) {
    std::string text = fmt::format("{}", share);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

const std::vector<SplitSheet::Role>& SplitSheet::compositionRoles() {
    static const std::vector<Role> roles = {
        {"writer-composer", "writer & composer"}, {"writer", "writer"}, {"composer", "composer"}};
    return roles;
}

const std::vector<SplitSheet::Role>& SplitSheet::masterRoles() {
    static const std::vector<Role> roles = {
        {"producer", "producer"}, {"artist", "artist"}, {"label", "label"}, {"other", "other"}};
    return roles;
}

const std::vector<std::string_view>& SplitSheet::pros() {
    static const std::vector<std::string_view> list = {"ASCAP", "BMI",  "SESAC",  "GMR",  "SOCAN", "PRS", "GEMA",
                                                       "SACEM", "JASRAC", "KOMCA", "MCSC", "other", "none"};
    return list;
}

SplitSheet SplitSheet::starting(const std::string& ownerName, const std::string& ownerEmail) {
    SplitSheet sheet;
    sheet.composition.emplace_back(ownerName, ownerEmail, "writer-composer", 100);
    sheet.master.emplace_back(ownerName, ownerEmail, "producer", 100);
    return sheet;
}

std::optional<std::string> SplitSheet::validate() const {
    const auto checkTable = [](const std::vector<Party>& parties, std::string_view word,
                               const std::vector<Role>& roles) -> std::optional<std::string> {
        if (parties.empty() || static_cast<std::int64_t>(parties.size()) > maxPeople)
            return fmt::format("The {} table has 1 to {} people.", word, maxPeople);
        std::set<std::string> seen;
        for (const auto& party : parties) {
            const std::string name = trimmedAll(party.name);
            if (name.empty() || static_cast<std::int64_t>(Text::characterCount(name)) > maxNameLength)
                return fmt::format("Every person in {} needs a name.", word);
            const std::string key = Text::lowercased(trimmedAll(party.email));
            if (Text::characterCount(key) > 254 || !emailPattern().search(key))
                return name + ": an email address is needed.";
            if (!seen.insert(key).second) return fmt::format("{} is in the {} table twice.", key, word);
            bool known = false;
            for (const auto& role : roles) known = known || role.value == party.role;
            if (!known) return name + ": choose a role.";
            if (!shareIsValid(party.share)) return name + ": a share is more than 0 and at most 100.";
            if (word == "composition" && party.ipi && !ipiIsValid(*party.ipi)) return name + ": an IPI is 9 to 11 digits.";
        }
        if (const auto total = totalHundredths(parties); total != 10000)
            return fmt::format("The {} shares add up to {}, not 100%.", word, percentText(total));
        return std::nullopt;
    };
    if (auto problem = checkTable(composition, "composition", compositionRoles())) return problem;
    if (auto problem = checkTable(master, "master", masterRoles())) return problem;
    if (static_cast<std::int64_t>(Text::characterCount(notes)) > maxNotesLength)
        return fmt::format("Notes are at most {} characters.", maxNotesLength);
    return std::nullopt;
}

std::int64_t SplitSheet::totalHundredths(const std::vector<Party>& parties) {
    std::int64_t total = 0;
    for (const auto& party : parties) {
        const double x = std::round(party.share * 100);
        // Not a share at all: validation never lets one through to here.
        if (!std::isfinite(x) || std::fabs(x) > 9e15) continue;
        total += static_cast<std::int64_t>(x);
    }
    return total;
}

std::vector<double> SplitSheet::evenShares(std::int64_t count) {
    std::vector<double> out;
    if (count <= 0) return out;
    const std::int64_t each = 10000 / count;
    for (std::int64_t k = 0; k + 1 < count; ++k) out.push_back(static_cast<double>(each) / 100);
    out.push_back(static_cast<double>(10000 - each * (count - 1)) / 100);
    return out;
}

std::string SplitSheet::percentText(std::int64_t hundredths) {
    if (hundredths % 100 == 0) return fmt::format("{}%", hundredths / 100);
    std::string text = fmt::format("{:.2f}%", static_cast<double>(hundredths) / 100);
    for (std::size_t at = text.find("0%"); at != std::string::npos; at = text.find("0%", at)) text.erase(at, 1);
    return text;
}

Json::Value SplitSheet::Party::outgoingObject(bool withRights) const {
    Json::Value json = Json::Value::object();
    json["name"] = trimmedAll(name);
    json["email"] = trimmedAll(email);
    json["role"] = role;
    json["share"] = share;
    if (withRights) {
        const auto orNull = [](const std::optional<std::string>& text, bool emptyIsNull) {
            return text && !(emptyIsNull && text->empty()) ? Json::Value(*text) : Json::Value(nullptr);
        };
        json["pro"] = orNull(pro, false);
        json["ipi"] = orNull(ipi, true);
        json["publisher"] = orNull(publisher, true);
    }
    return json;
}

Json::Value SplitSheet::outgoingObject() const {
    Json::Value json = Json::Value::object();
    Json::Value compositionObjects = Json::Value::array(), masterObjects = Json::Value::array();
    for (const auto& party : composition) compositionObjects.push_back(party.outgoingObject(true));
    for (const auto& party : master) masterObjects.push_back(party.outgoingObject(false));
    json["composition"] = std::move(compositionObjects);
    json["master"] = std::move(masterObjects);
    json["notes"] = notes;
    if (id) json["base"] = version;
    return json;
}

std::vector<SplitSheet::ContentRow> SplitSheet::contentRows(const std::vector<Party>& parties) {
    std::vector<ContentRow> rows;
    for (const auto& party : parties)
        rows.push_back({party.name, party.email, party.role, shareText(party.share), party.pro, party.ipi, party.publisher});
    return rows;
}

bool SplitSheet::hasSameContent(const SplitSheet& other) const {
    return notes == other.notes && contentRows(composition) == contentRows(other.composition) &&
           contentRows(master) == contentRows(other.master);
}

std::string SplitSheet::statusLine() const {
    if (status == "signed") return "Signed by everyone";
    if (status == "out") {
        std::size_t signedCount = 0;
        for (const auto& signer : signers) signedCount += signer.signedAt.has_value();
        return fmt::format("Sent \u00b7 {} of {} signed", signedCount, signers.size());
    }
    return id ? "Draft" : "Not saved yet";
}

std::string SplitSheet::Summary::text() const {
    if (status == "signed") return "signed";
    if (status == "out") return fmt::format("{} of {} signed", signed_, people);
    return "draft";
}

Json::Value toJSON(const SplitSheet::Party& party) {
    Json::Value json = {{"name", party.name}, {"email", party.email}, {"role", party.role}, {"share", party.share}};
    Json::setOptional(json, "pro", party.pro);
    Json::setOptional(json, "ipi", party.ipi);
    Json::setOptional(json, "publisher", party.publisher);
    return json;
}

SplitSheet::Party splitPartyFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "party");
    return SplitSheet::Party(SongJson::requiredString(json, "name"), SongJson::requiredString(json, "email"),
                             SongJson::requiredString(json, "role"), SongJson::requiredNumber(json, "share"),
                             SongJson::optionalString(json, "pro"), SongJson::optionalString(json, "ipi"),
                             SongJson::optionalString(json, "publisher"));
}

Json::Value toJSON(const SplitSheet::Signer& signer) {
    Json::Value json = {{"email", signer.email}, {"name", signer.name}};
    Json::setOptional(json, "signed_at", signer.signedAt);
    Json::setOptional(json, "typed_name", signer.typedName);
    Json::setOptional(json, "sent", signer.sent);
    return json;
}

SplitSheet::Signer splitSignerFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "signer");
    return {SongJson::requiredString(json, "email"), SongJson::requiredString(json, "name"),
            optionalNumber(json, "signed_at"), SongJson::optionalString(json, "typed_name"), optionalBool(json, "sent")};
}

Json::Value toJSON(const SplitSheet::Summary& summary) {
    return {{"status", summary.status}, {"people", summary.people}, {"signed", summary.signed_}};
}

SplitSheet::Summary splitSummaryFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "split");
    return {SongJson::requiredString(json, "status"), SongJson::requiredInteger(json, "people"),
            SongJson::requiredInteger(json, "signed")};
}

Json::Value toJSON(const SplitSheet& sheet) {
    Json::Value json = Json::Value::object();
    Json::setOptional(json, "id", sheet.id);
    json["version"] = sheet.version;
    json["status"] = sheet.status;
    json["notes"] = sheet.notes;
    for (const char* key : {"composition", "master"}) {
        Json::Value list = Json::Value::array();
        for (const auto& party : std::string_view(key) == "composition" ? sheet.composition : sheet.master)
            list.push_back(toJSON(party));
        json[key] = std::move(list);
    }
    Json::Value signers = Json::Value::array();
    for (const auto& signer : sheet.signers) signers.push_back(toJSON(signer));
    json["signers"] = std::move(signers);
    return json;
}

SplitSheet splitSheetFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "split sheet");
    SplitSheet sheet;
    sheet.id = SongJson::optionalString(json, "id");
    sheet.version = SongJson::requiredInteger(json, "version");
    sheet.status = SongJson::requiredString(json, "status");
    sheet.notes = SongJson::requiredString(json, "notes");
    sheet.composition = requiredArray<SplitSheet::Party>(json, "composition", splitPartyFromJSON);
    sheet.master = requiredArray<SplitSheet::Party>(json, "master", splitPartyFromJSON);
    sheet.signers = requiredArray<SplitSheet::Signer>(json, "signers", splitSignerFromJSON);
    return sheet;
}

}  // namespace tavrel
