#include "QVXCore/Naming/NamingProfile.h"

#include "QVXCore/Support/EnumCases.h"
#include "QVXCore/Support/Text.h"

#include <openssl/rand.h>

#include <limits>
#include <random>
#include <utility>

namespace tavrel {

namespace {

constexpr std::array<std::string_view, NamingProfile::Casing::count> casingNames{"asIs", "title", "upper", "lower"};
constexpr std::array<std::string_view, NamingProfile::Separator::count> separatorNames{"space", "underscore",
                                                                                       "hyphen", "none"};
constexpr std::array<std::string_view, NamingProfile::Separator::count> separatorTexts{" ", "_", "-", ""};
constexpr std::array<std::string_view, NamingProfile::Numbering::count> numberingNames{"suffix", "suffixPadded",
                                                                                       "none"};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool sameText(std::string_view a, std::string_view b) { return a == b || Text::canonicallyEqual(a, b); }

std::map<std::string, std::string> canonicalMap(const std::map<std::string, std::string>& map) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : map) out.emplace(Text::nfc(key), Text::nfc(value));
    return out;
}

bool sameMap(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    return canonicalMap(a) == canonicalMap(b);
}

// A member that must be a string; none otherwise.
const std::string* stringMember(const Json::Value& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) return nullptr;
    return it->get_ptr<const std::string*>();
}

std::optional<std::map<std::string, std::string>> stringMap(const Json::Value& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [memberKey, member] : it->items()) {
        const auto* text = member.get_ptr<const std::string*>();
        if (!text) return std::nullopt;
        out.emplace(memberKey, *text);
    }
    return out;
}

template <class Enum>
std::optional<Enum> enumMember(const Json::Value& json, const char* key) {
    const auto* text = stringMember(json, key);
    return text ? Enum::fromRawValue(*text) : std::nullopt;
}

std::optional<std::int64_t> integerMember(const Json::Value& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return it->get<std::int64_t>();
}

}  // namespace

// MARK: ID

NamingProfile::ID NamingProfile::ID::random() {
    Bytes bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return ID(bytes);
}

std::optional<NamingProfile::ID> NamingProfile::ID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return ID(bytes);
}

std::string NamingProfile::ID::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes_[i] >> 4]);
        out.push_back(digits[bytes_[i] & 0x0F]);
    }
    return out;
}

// MARK: Enumerations

std::string_view NamingProfile::Casing::rawValue() const { return casingNames[case_]; }
std::optional<NamingProfile::Casing> NamingProfile::Casing::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Casing>(casingNames, raw);
}
const std::array<NamingProfile::Casing, NamingProfile::Casing::count>& NamingProfile::Casing::allCases() {
    return EnumCases::all<Casing>();
}

std::string_view NamingProfile::Separator::rawValue() const { return separatorNames[case_]; }
std::string_view NamingProfile::Separator::text() const { return separatorTexts[case_]; }
std::optional<NamingProfile::Separator> NamingProfile::Separator::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Separator>(separatorNames, raw);
}
const std::array<NamingProfile::Separator, NamingProfile::Separator::count>& NamingProfile::Separator::allCases() {
    return EnumCases::all<Separator>();
}

std::string_view NamingProfile::Numbering::rawValue() const { return numberingNames[case_]; }
std::optional<NamingProfile::Numbering> NamingProfile::Numbering::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Numbering>(numberingNames, raw);
}
const std::array<NamingProfile::Numbering, NamingProfile::Numbering::count>& NamingProfile::Numbering::allCases() {
    return EnumCases::all<Numbering>();
}

// MARK: Profile

NamingProfile::NamingProfile(ID id, std::string name, std::optional<std::string> note, std::string format,
                             std::map<std::string, std::string> roleNames,
                             std::map<std::string, std::string> dictionary, Casing casing, Separator separator,
                             Numbering numbering, std::int64_t maxLength, bool preserveMeaningfulNames)
    : id(id),
      name(std::move(name)),
      note(std::move(note)),
      format(std::move(format)),
      roleNames(std::move(roleNames)),
      dictionary(std::move(dictionary)),
      casing(casing),
      separator(separator),
      numbering(numbering),
      maxLength(maxLength),
      preserveMeaningfulNames(preserveMeaningfulNames) {}

std::string NamingProfile::wording(TrackRole role) const {
    const std::string_view raw = role.rawValue();
    if (auto it = roleNames.find(std::string(raw)); it != roleNames.end()) return it->second;
    // Raw values are ASCII; a key spelled with a canonically equal character
    // (such as the Kelvin sign for K) still counts.
    for (const auto& [key, value] : roleNames)
        if (Text::nfc(key) == raw) return value;
    return std::string(role.title());
}

bool operator==(const NamingProfile& a, const NamingProfile& b) {
    if (a.id != b.id || a.casing != b.casing || a.separator != b.separator || a.numbering != b.numbering ||
        a.maxLength != b.maxLength || a.preserveMeaningfulNames != b.preserveMeaningfulNames)
        return false;
    if (a.note.has_value() != b.note.has_value()) return false;
    if (a.note && !sameText(*a.note, *b.note)) return false;
    return sameText(a.name, b.name) && sameText(a.format, b.format) && sameMap(a.roleNames, b.roleNames) &&
           sameMap(a.dictionary, b.dictionary);
}

Json::Value NamingProfile::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = id.string();
    json["name"] = name;
    Json::setOptional(json, "note", note);
    json["format"] = format;
    json["roleNames"] = Json::Value::object();
    for (const auto& [key, value] : roleNames) json["roleNames"][key] = value;
    json["dictionary"] = Json::Value::object();
    for (const auto& [key, value] : dictionary) json["dictionary"][key] = value;
    json["casing"] = std::string(casing.rawValue());
    json["separator"] = std::string(separator.rawValue());
    json["numbering"] = std::string(numbering.rawValue());
    json["maxLength"] = maxLength;
    json["preserveMeaningfulNames"] = preserveMeaningfulNames;
    return json;
}

std::optional<NamingProfile> NamingProfile::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;

    const auto* idText = stringMember(json, "id");
    const auto id = idText ? ID::fromString(*idText) : std::nullopt;
    const auto* name = stringMember(json, "name");
    const auto* format = stringMember(json, "format");

    std::optional<std::string> note;
    if (auto it = json.find("note"); it != json.end() && !it->is_null()) {
        const auto* text = it->get_ptr<const std::string*>();
        if (!text) return std::nullopt;
        note = *text;
    }

    auto roleNames = stringMap(json, "roleNames");
    auto dictionary = stringMap(json, "dictionary");
    const auto casing = enumMember<Casing>(json, "casing");
    const auto separator = enumMember<Separator>(json, "separator");
    const auto numbering = enumMember<Numbering>(json, "numbering");
    const auto maxLength = integerMember(json, "maxLength");

    const auto preserve = json.find("preserveMeaningfulNames");
    if (preserve == json.end() || !preserve->is_boolean()) return std::nullopt;

    if (!id || !name || !format || !roleNames || !dictionary || !casing || !separator || !numbering || !maxLength)
        return std::nullopt;
    // Finishing cuts names to maxLength characters: a value below 1 leaves
    // nothing to cut to, and names also become file names (stem delivery),
    // which common file systems cap at 255 bytes. The naming page offers
    // 8 to 80, so anything outside 1...255 was not made by this system.
    if (!isUsableMaxLength(*maxLength)) return std::nullopt;

    return NamingProfile(*id, *name, std::move(note), *format, std::move(*roleNames), std::move(*dictionary),
                         *casing, *separator, *numbering, *maxLength, preserve->get<bool>());
}

std::string NamingProfile::encoded() const { return Json::dump(toJson(), /*pretty=*/true); }

std::optional<NamingProfile> NamingProfile::decode(std::string_view bytes) {
    auto json = Json::parse(bytes);
    if (!json) return std::nullopt;
    return fromJson(*json);
}

}  // namespace tavrel

using tavrel::NamingProfile;

std::size_t std::hash<NamingProfile::ID>::operator()(const NamingProfile::ID& id) const noexcept {
    std::size_t seed = 0;
    for (auto byte : id.bytes()) seed = seed * 131 + byte;
    return seed;
}

void nlohmann::adl_serializer<NamingProfile::ID>::to_json(json& j, const NamingProfile::ID& id) { j = id.string(); }

NamingProfile::ID nlohmann::adl_serializer<NamingProfile::ID>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    auto decoded = text ? NamingProfile::ID::fromString(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a profile id: " + j.dump(), &j);
    return *decoded;
}

void nlohmann::adl_serializer<NamingProfile>::to_json(json& j, const NamingProfile& profile) {
    j = profile.toJson();
}

NamingProfile nlohmann::adl_serializer<NamingProfile>::from_json(const json& j) {
    auto decoded = NamingProfile::fromJson(j);
    if (!decoded) throw json::type_error::create(302, "not a naming profile", &j);
    return *decoded;
}
