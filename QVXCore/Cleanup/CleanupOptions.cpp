#include "QVXCore/Cleanup/CleanupOptions.h"

#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <limits>
#include <set>

namespace tavrel::Cleanup {

namespace {

constexpr std::string_view minus = "\u2212";

[[noreturn]] void fail(const std::string& why) { throw DecodeFailure(why); }

OrderedJson number(double value) {
    if (!std::isfinite(value)) fail("A number that is not finite cannot be stored.");
    if (value == std::trunc(value) && std::fabs(value) < 9e15) return OrderedJson(static_cast<std::int64_t>(value));
    return OrderedJson(value);
}

double readNumber(const Json::Value& value, const char* what) {
    if (!value.is_number()) fail(fmt::format("{} is not a number.", what));
    return value.get<double>();
}

const Json::Value* member(const Json::Value& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json::Value& required(const Json::Value& object, const char* key) {
    const Json::Value* found = member(object, key);
    if (!found) fail(fmt::format("No value for \"{}\".", key));
    return *found;
}

std::optional<double> optionalNumber(const Json::Value& object, const char* key) {
    const Json::Value* found = member(object, key);
    if (!found) return std::nullopt;
    return readNumber(*found, key);
}

bool optionalFlag(const Json::Value& object, const char* key, bool fallback) {
    const Json::Value* found = member(object, key);
    if (!found) return fallback;
    if (!found->is_boolean()) fail(fmt::format("\"{}\" is not a boolean.", key));
    return found->get<bool>();
}

OrderedJson enumCase(std::string_view name, std::optional<double> payload = std::nullopt) {
    OrderedJson inner = OrderedJson::object();
    if (payload) inner["_0"] = number(*payload);
    OrderedJson outer = OrderedJson::object();
    outer[std::string(name)] = std::move(inner);
    return outer;
}

// The one case named among `names`, with its object; payload read when asked.
struct ReadCase {
    std::size_t index;
    std::optional<double> payload;
};
ReadCase readCase(const Json::Value& json, std::initializer_list<std::string_view> names,
                  std::initializer_list<std::string_view> withPayload) {
    if (!json.is_object()) fail("Expected an object.");
    std::size_t found = 0, index = 0, position = 0;
    for (std::string_view name : names) {
        if (json.contains(std::string(name))) {
            ++found;
            index = position;
        }
        ++position;
    }
    if (found != 1) fail("Invalid number of keys found, expected one.");
    const std::string name(*(names.begin() + index));
    const Json::Value& inner = json.at(name);
    if (!inner.is_object()) fail("Expected an object.");
    ReadCase result{index, std::nullopt};
    for (std::string_view payloadName : withPayload) {
        if (payloadName == name) {
            auto it = inner.find("_0");
            if (it == inner.end()) fail("No value for \"_0\".");
            result.payload = readNumber(*it, "_0");
        }
    }
    return result;
}

}  // namespace

std::string_view Kind::rawValue() const {
    switch (case_) {
    case vocal: return "vocal";
    case instrument: return "instrument";
    case drums: return "drums";
    }
    return "instrument";
}

Kind Kind::fromRawValue(std::string_view raw) {
    if (raw == "vocal") return vocal;
    if (raw == "drums") return drums;
    return instrument;
}

Kind Kind::guess(std::string_view name) {
    static const std::set<std::string, std::less<>> vocalWords{
        "vocal", "vocals", "vox", "voc", "voice", "vo", "verse", "chorus", "hook", "rap", "sing", "singer",
        "acapella", "bgv", "bgvs", "adlib", "adlibs"};  // the unsure words (lead, double…) left out
    static const std::set<std::string, std::less<>> drumWords{
        "drum", "drums", "kick", "kik", "bd", "snare", "sn", "clap", "claps", "hat", "hats", "hh", "hihat",
        "hihats", "tom", "toms", "cymbal", "cymbals", "ride", "crash", "overhead", "overheads", "oh", "perc",
        "percussion", "shaker", "rim", "tamb"};
    const std::string lower = Text::lowercased(name);
    std::vector<std::string> words;
    std::string word;
    for (int32_t i = 0, length = static_cast<int32_t>(lower.size()); i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(lower.data(), i, length, c);
        if (c >= 0 && u_isalpha(c)) {
            word.append(lower, start, i - start);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    for (const auto& w : words) {
        if (vocalWords.contains(w)) return vocal;
    }
    for (const auto& w : words) {
        if (drumWords.contains(w)) return drums;
    }
    switch (TrackClassifier::classify(name).role) {
    case TrackRole::kick:
    case TrackRole::snare:
    case TrackRole::clap:
    case TrackRole::hat:
    case TrackRole::openHat:
    case TrackRole::percussion:
    case TrackRole::drums: return drums;
    case TrackRole::vocalLead:
    case TrackRole::vocalBacking:
    case TrackRole::vocalChop: return vocal;
    default: return instrument;
    }
}

std::string_view rawValue(Sensitivity value) {
    switch (value) {
    case Sensitivity::gentle: return "gentle";
    case Sensitivity::normal: return "normal";
    case Sensitivity::tight: return "tight";
    }
    return "normal";
}

std::string_view rawValue(Curve value) { return value == Curve::linear ? "linear" : "equalPower"; }

std::optional<Sensitivity> sensitivityFromRawValue(std::string_view raw) {
    if (raw == "gentle") return Sensitivity::gentle;
    if (raw == "normal") return Sensitivity::normal;
    if (raw == "tight") return Sensitivity::tight;
    return std::nullopt;
}

std::optional<Curve> curveFromRawValue(std::string_view raw) {
    if (raw == "equalPower") return Curve::equalPower;
    if (raw == "linear") return Curve::linear;
    return std::nullopt;
}

Treatment defaultVocalTreatment() {
    return Treatment{Space{Space::silence}, Breaths{Breaths::separate}, GainTarget{GainTarget::rms, -18},
                     Sensitivity::normal, std::nullopt, std::nullopt, std::nullopt};
}

Treatment defaultInstrumentTreatment() {
    return Treatment{Space{Space::silence}, Breaths{Breaths::keep}, GainTarget{GainTarget::off},
                     Sensitivity::normal, std::nullopt, std::nullopt, std::nullopt};
}

const Treatment& Options::treatment(Kind kind) const {
    switch (kind) {
    case Kind::vocal: return vocal;
    case Kind::drums: return drums;
    case Kind::instrument: break;
    }
    return instrument;
}

OrderedJson toJson(const Space& value) {
    switch (value.kind) {
    case Space::keep: return enumCase("keep");
    case Space::silence: return enumCase("silence");
    case Space::lower: return enumCase("lower", value.db);
    }
    return enumCase("silence");
}

OrderedJson toJson(const Breaths& value) {
    switch (value.kind) {
    case Breaths::keep: return enumCase("keep");
    case Breaths::lower: return enumCase("lower", value.db);
    case Breaths::separate: return enumCase("separate");
    case Breaths::remove: return enumCase("remove");
    }
    return enumCase("keep");
}

OrderedJson toJson(const GainTarget& value) {
    switch (value.kind) {
    case GainTarget::off: return enumCase("off");
    case GainTarget::rms: return enumCase("rms", value.db);
    case GainTarget::peak: return enumCase("peak", value.db);
    }
    return enumCase("off");
}

OrderedJson toJson(const Fades& value) {
    OrderedJson json = OrderedJson::object();
    json["inMs"] = number(value.inMs);
    json["outMs"] = number(value.outMs);
    json["curve"] = std::string(rawValue(value.curve));
    json["preMs"] = number(value.preMs);
    json["postMs"] = number(value.postMs);
    return json;
}

OrderedJson toJson(const Treatment& value) {
    OrderedJson json = OrderedJson::object();
    json["space"] = toJson(value.space);
    json["breaths"] = toJson(value.breaths);
    json["gain"] = toJson(value.gain);
    json["sensitivity"] = std::string(rawValue(value.sensitivity));
    if (value.tailMs) json["tailMs"] = number(*value.tailMs);
    if (value.evenPhrases) json["evenPhrases"] = number(*value.evenPhrases);
    if (value.phraseLimitDb) json["phraseLimitDb"] = number(*value.phraseLimitDb);
    return json;
}

OrderedJson toJson(const Options& value) {
    OrderedJson json = OrderedJson::object();
    json["vocal"] = toJson(value.vocal);
    json["instrument"] = toJson(value.instrument);
    json["drums"] = toJson(value.drums);
    json["fades"] = toJson(value.fades);
    json["removeDC"] = value.removeDC;
    json["monoWhenIdentical"] = value.monoWhenIdentical;
    json["skipSilent"] = value.skipSilent;
    return json;
}

Space spaceFromJson(const Json::Value& json) {
    const ReadCase read = readCase(json, {"keep", "silence", "lower"}, {"lower"});
    return Space{static_cast<Space::Case>(read.index), read.payload.value_or(0)};
}

Breaths breathsFromJson(const Json::Value& json) {
    const ReadCase read = readCase(json, {"keep", "lower", "separate", "remove"}, {"lower"});
    return Breaths{static_cast<Breaths::Case>(read.index), read.payload.value_or(0)};
}

GainTarget gainTargetFromJson(const Json::Value& json) {
    const ReadCase read = readCase(json, {"off", "rms", "peak"}, {"rms", "peak"});
    return GainTarget{static_cast<GainTarget::Case>(read.index), read.payload.value_or(0)};
}

Fades fadesFromJson(const Json::Value& json) {
    if (!json.is_object()) fail("The fades are not an object.");
    Fades fades;
    fades.inMs = readNumber(required(json, "inMs"), "inMs");
    fades.outMs = readNumber(required(json, "outMs"), "outMs");
    const Json::Value& curve = required(json, "curve");
    if (!curve.is_string()) fail("\"curve\" is not a text.");
    const auto parsed = curveFromRawValue(curve.get<std::string>());
    if (!parsed) fail("Unknown curve.");
    fades.curve = *parsed;
    fades.preMs = readNumber(required(json, "preMs"), "preMs");
    fades.postMs = readNumber(required(json, "postMs"), "postMs");
    return fades;
}

Treatment treatmentFromJson(const Json::Value& json) {
    if (!json.is_object()) fail("A treatment is not an object.");
    Treatment treatment;
    treatment.space = spaceFromJson(required(json, "space"));
    treatment.breaths = breathsFromJson(required(json, "breaths"));
    treatment.gain = gainTargetFromJson(required(json, "gain"));
    const Json::Value& sensitivity = required(json, "sensitivity");
    if (!sensitivity.is_string()) fail("\"sensitivity\" is not a text.");
    const auto parsed = sensitivityFromRawValue(sensitivity.get<std::string>());
    if (!parsed) fail("Unknown sensitivity.");
    treatment.sensitivity = *parsed;
    treatment.tailMs = optionalNumber(json, "tailMs");
    treatment.evenPhrases = optionalNumber(json, "evenPhrases");
    treatment.phraseLimitDb = optionalNumber(json, "phraseLimitDb");
    return treatment;
}

Options optionsFromJson(const Json::Value& json) {
    if (!json.is_object()) fail("The options are not an object.");
    Options options;
    if (const auto* vocal = member(json, "vocal")) options.vocal = treatmentFromJson(*vocal);
    if (const auto* instrument = member(json, "instrument")) {
        options.instrument = treatmentFromJson(*instrument);
    } else if (const auto* other = member(json, "other")) {
        options.instrument = treatmentFromJson(*other);
    }
    if (const auto* drums = member(json, "drums")) options.drums = treatmentFromJson(*drums);
    if (const auto* fades = member(json, "fades")) options.fades = fadesFromJson(*fades);
    options.removeDC = optionalFlag(json, "removeDC", true);
    options.monoWhenIdentical = optionalFlag(json, "monoWhenIdentical", false);
    options.skipSilent = optionalFlag(json, "skipSilent", true);
    return options;
}

Kind kindFromJson(const Json::Value& json) {
    if (!json.is_string()) fail("A kind is not a text.");
    return Kind::fromRawValue(json.get<std::string>());
}

std::string encodeOptions(const Options& options) { return toJson(options).dump(); }

std::optional<Options> decodeOptions(std::string_view text) {
    const auto json = Json::parse(text);
    if (!json) return std::nullopt;
    try {
        return optionsFromJson(*json);
    } catch (const DecodeFailure&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

Options loadOptions() {
    const auto stored = settingValue(std::string(optionsSettingKey));
    if (!stored) return Options{};
    try {
        return optionsFromJson(*stored);
    } catch (const DecodeFailure&) {
        return Options{};
    } catch (const nlohmann::json::exception&) {
        return Options{};
    }
}

bool saveOptions(const Options& options) {
    try {
        const auto value = Json::parse(encodeOptions(options));
        return value && setSettingValue(std::string(optionsSettingKey), *value).has_value();
    } catch (const DecodeFailure&) {
        return false;
    }
}

std::string signedDbText(double db, int decimals) {
    const std::string magnitude = fmt::format("{:.{}f}", std::fabs(db), std::max(0, decimals));
    const bool nonZero = magnitude.find_first_not_of("0.") != std::string::npos;
    return fmt::format("{}{} dB", db < 0 && nonZero ? minus : std::string_view("+"), magnitude);
}

std::string roundedDbText(double db) {
    const std::string magnitude = fmt::format("{:.0f}", std::fabs(db));
    if (db < 0 && magnitude != "0") return std::string(minus) + magnitude;
    return magnitude;
}

}  // namespace tavrel::Cleanup
