#include "QVXCore/StemExport/ReceivingSpec.h"

#include "QVXCore/Support/EnumCases.h"
#include "QVXCore/Support/Settings.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

constexpr std::array<std::string_view, 2> formatRaw{"wav", "aiff"};
constexpr std::array<std::string_view, 3> effectsRaw{"dry", "wet", "both"};
constexpr std::array<std::string_view, 3> namingRaw{"track", "number-track", "song-track"};
constexpr std::array<std::string_view, 3> namingExample{"Kick", "01 Kick", "Song \u2013 Kick"};

// A JSON integer that fits, or a number with no fraction that does.
std::optional<long long> integerValue(const Json::Value& value) {
    if (value.is_number_unsigned()) {
        const auto big = value.get<unsigned long long>();
        if (big > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(big);
    }
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return static_cast<long long>(number);
    }
    return std::nullopt;
}

const Json::Value* member(const Json::Value& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> textMember(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> flagMember(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

template <class Enum>
std::optional<Enum> caseMember(const Json::Value& object, const char* key) {
    const auto text = textMember(object, key);
    return text ? Enum::fromRawValue(*text) : std::nullopt;
}

double limitedTail(double tail) {
    if (std::isnan(tail) || tail < 0) return 0;
    return tail > 10 ? 10 : tail;
}

// A plain number: no trailing zeros, at most three decimals.
std::string plainNumber(double value) {
    std::string text = fmt::format("{:.3f}", value);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

bool isCode(std::string_view candidate) {
    if (candidate.size() != 8) return false;
    for (const char ch : candidate)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))) return false;
    return true;
}

struct LinkParts {
    std::string_view scheme;
    std::string_view host;
    std::vector<std::string_view> path;  // non-empty components after the root
};

// scheme "://" [user "@"] host [":" port] path ["?" query] ["#" fragment].
std::optional<LinkParts> linkParts(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
    LinkParts parts;
    parts.scheme = url.substr(0, schemeEnd);
    std::string_view rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
    parts.host = authority;
    if (authorityEnd == std::string_view::npos || rest[authorityEnd] != '/') return parts;
    std::string_view path = rest.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.path.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

}  // namespace

// MARK: enumerations

std::string_view ReceivingSpec::Format::rawValue() const { return formatRaw[case_]; }
std::optional<ReceivingSpec::Format> ReceivingSpec::Format::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Format>(formatRaw, raw);
}
const std::array<ReceivingSpec::Format, 2>& ReceivingSpec::Format::allCases() { return EnumCases::all<Format>(); }

std::string_view ReceivingSpec::Effects::rawValue() const { return effectsRaw[case_]; }
std::optional<ReceivingSpec::Effects> ReceivingSpec::Effects::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Effects>(effectsRaw, raw);
}
const std::array<ReceivingSpec::Effects, 3>& ReceivingSpec::Effects::allCases() { return EnumCases::all<Effects>(); }

std::string_view ReceivingSpec::Naming::rawValue() const { return namingRaw[case_]; }
std::optional<ReceivingSpec::Naming> ReceivingSpec::Naming::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Naming>(namingRaw, raw);
}
const std::array<ReceivingSpec::Naming, 3>& ReceivingSpec::Naming::allCases() { return EnumCases::all<Naming>(); }
std::string_view ReceivingSpec::Naming::example() const { return namingExample[case_]; }

std::string ReceivingSpec::Rate::label() const {
    if (!hz) return "the session's rate";
    if (*hz % 1000 == 0) return fmt::format("{} kHz", *hz / 1000);
    return fmt::format("{:.1f} kHz", *hz / 1000.0);
}

const std::vector<ReceivingSpec::Rate>& ReceivingSpec::Rate::choices() {
    static const std::vector<Rate> list{session(), of(44100), of(48000), of(88200), of(96000)};
    return list;
}

// MARK: JSON

std::optional<Json::Value> ReceivingSpec::toJson() const {
    if (!std::isfinite(tail)) return std::nullopt;
    // Keys in the order of the fields, as the service shows them.
    Json::Value json = Json::Value::object();
    json["v"] = v;
    json["title"] = title;
    json["from"] = from;
    Json::setOptional(json, "sendTo", sendTo);
    json["format"] = std::string(format.rawValue());
    json["bits"] = bits;
    json["rate"] = rate.hz ? Json::Value(*rate.hz) : Json::Value("session");
    json["normalise"] = normalise;
    json["effects"] = std::string(effects.rawValue());
    json["sameLength"] = sameLength;
    json["tail"] = tail;
    json["skipBlank"] = skipBlank;
    json["mix"] = mix;
    json["naming"] = std::string(naming.rawValue());
    Json::setOptional(json, "notes", notes);
    return json;
}

std::optional<std::string> ReceivingSpec::encoded() const {
    const auto json = toJson();
    if (!json) return std::nullopt;
    // Written by hand in field order: the stored object keeps its keys sorted.
    static constexpr std::array<const char*, 15> order{"v",      "title",      "from", "sendTo",    "format",
                                                       "bits",   "rate",       "normalise", "effects", "sameLength",
                                                       "tail",   "skipBlank",  "mix",  "naming",    "notes"};
    std::string out = "{";
    for (const char* key : order) {
        const auto found = json->find(key);
        if (found == json->end()) continue;
        if (out.size() > 1) out += ',';
        out += Json::dump(Json::Value(key)) + ":" + Json::dump(*found);
    }
    return out + "}";
}

std::optional<ReceivingSpec> ReceivingSpec::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    auto title = textMember(json, "title");
    auto from = textMember(json, "from");
    if (!title || !from) return std::nullopt;
    ReceivingSpec spec(std::move(*title), std::move(*from));

    if (const auto* value = member(json, "v"))
        if (auto version = integerValue(*value)) spec.v = *version;
    spec.sendTo = textMember(json, "sendTo");
    spec.format = caseMember<Format>(json, "format").value_or(Format::wav);
    if (const auto* value = member(json, "bits"))
        if (auto bits = integerValue(*value); bits && (*bits == 16 || *bits == 24 || *bits == 32)) spec.bits = *bits;
    if (const auto* value = member(json, "rate"))
        if (auto hz = integerValue(*value); hz && (*hz == 44100 || *hz == 48000 || *hz == 88200 || *hz == 96000))
            spec.rate = Rate::of(static_cast<int>(*hz));
    spec.normalise = flagMember(json, "normalise").value_or(false);
    spec.effects = caseMember<Effects>(json, "effects").value_or(Effects::wet);
    spec.sameLength = flagMember(json, "sameLength").value_or(true);
    if (const auto* value = member(json, "tail"); value && value->is_number())
        spec.tail = limitedTail(value->get<double>());
    spec.skipBlank = flagMember(json, "skipBlank").value_or(true);
    spec.mix = flagMember(json, "mix").value_or(true);
    spec.naming = caseMember<Naming>(json, "naming").value_or(Naming::numberTrack);
    spec.notes = textMember(json, "notes");
    return spec;
}

std::optional<ReceivingSpec> ReceivingSpec::decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json) return std::nullopt;
    return fromJson(*json);
}

// MARK: texts

std::vector<std::pair<std::string, std::string>> ReceivingSpec::summaryRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::string depth = bits == 32 ? std::string("32-bit float") : fmt::format("{}-bit", bits);
    rows.emplace_back("files", fmt::format("{} \u00B7 {} \u00B7 {}", format.rawValue(), depth, rate.label()));
    rows.emplace_back("effects", effects == Effects::dry ? "dry" : effects == Effects::wet ? "printed" : "dry and printed");
    std::string length = sameLength ? "every stem from the start to the end" : "each stem where its sound is";
    if (tail > 0) length += ", " + plainNumber(tail) + " s of tail";
    rows.emplace_back("length", std::move(length));
    rows.emplace_back("normalised", normalise ? "yes" : "no");
    rows.emplace_back("blank stems", skipBlank ? "left out" : "sent");
    rows.emplace_back("reference mix", mix ? "yes" : "no");
    rows.emplace_back("naming", std::string(naming.example()));
    if (notes && !notes->empty()) rows.emplace_back("notes", *notes);
    return rows;
}

std::vector<std::string> ReceivingSpec::handSteps() const {
    std::vector<std::string> steps;
    if (effects == Effects::both) steps.emplace_back("Send dry stems too: export again with effects off.");
    if (naming != Naming::track)
        steps.push_back("Name the files like \u201C" + std::string(naming.example()) + "\u201D.");
    return steps;
}

std::string ReceivingSpec::setName() const { return "for " + from; }

ExportSet ReceivingSpec::exportSet(const ExportSet::Settings& current, DeliveryTarget target) const {
    ExportSet::Settings settings = current;
    settings.output = mix ? ExportRun::Output::both : ExportRun::Output::stems;
    DeliverySpec& stems = settings.stems;
    stems.fileType = format == Format::aiff ? DeliverySpec::FileType::aiff : DeliverySpec::FileType::wave;
    stems.bitDepth = bits == 16   ? DeliverySpec::BitDepth::b16
                     : bits == 32 ? DeliverySpec::BitDepth::b32float
                                  : DeliverySpec::BitDepth::b24;
    stems.normalize = normalise ? DeliverySpec::Normalize::on : DeliverySpec::Normalize::off;
    stems.alignToProjectLength = sameLength;
    // "both" exports printed stems; the dry ones are a hand step.
    stems.bypassEffects = effects == Effects::dry;
    stems.includeAudioTail = tail > 0;
    stems.skipBlankStems = skipBlank;
    stems.convertToRate = rate.hz;
    if (sameLength) stems.endAtMusic = false;
    stems.tailSeconds = limitedTail(tail);
    return ExportSet{ExportSet::ID::random(), setName(), target, std::move(settings)};
}

// MARK: links

std::optional<std::string> ReceivingSpec::linkCode(std::string_view url, std::string_view host) {
    const auto parts = linkParts(url);
    if (!parts) return std::nullopt;
    std::string_view candidate;
    if (parts->scheme == "tavrel" && parts->host == "spec") {
        if (parts->path.empty()) return std::nullopt;
        candidate = parts->path[0];
    } else if (parts->scheme == "https" && !host.empty() && parts->host == host) {
        if (parts->path.size() < 2 || parts->path[0] != "s") return std::nullopt;
        candidate = parts->path[1];
    } else {
        return std::nullopt;
    }
    if (!isCode(candidate)) return std::nullopt;
    return std::string(candidate);
}

std::optional<std::string> ReceivingSpec::linkCode(std::string_view url) { return linkCode(url, webHost()); }

std::string ReceivingSpec::webLink(std::string_view code, std::string_view host) {
    return fmt::format("https://{}/s/{}", host, code);
}

std::string ReceivingSpec::webLink(std::string_view code) { return webLink(code, webHost()); }

std::string ReceivingSpec::webHost() {
    const auto setting = settingValue(std::string(webHostSettingKey));
    if (setting && setting->is_string() && !setting->get<std::string>().empty()) return setting->get<std::string>();
    return std::string(defaultWebHost);
}

}  // namespace tavrel
