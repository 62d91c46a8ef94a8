#include "QVXCore/Plugins/PluginParameters.h"

#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavrel {

namespace {

[[noreturn]] void fail(const std::string& description) { throw ParameterDecodeFailure(description); }

const Json::Value& requiredMember(const Json::Value& object, const char* key) {
    if (!object.is_object()) fail("Expected an object.");
    auto it = object.find(key);
    if (it == object.end()) fail(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

std::string requiredText(const Json::Value& object, const char* key) {
    const auto& value = requiredMember(object, key);
    if (!value.is_string()) fail(std::string("Expected a string for \"") + key + "\".");
    return value.get<std::string>();
}

ParameterUnit readUnit(const Json::Value& value) {
    if (!value.is_string()) fail("Expected a unit string.");
    const auto unit = parameterUnitFromRawValue(value.get<std::string>());
    if (!unit) fail("Cannot initialize ParameterUnit from invalid String value " + value.get<std::string>());
    return *unit;
}

constexpr std::array<std::string_view, 7> unitRawValues{"plain", "hz", "db", "ms", "seconds", "percent", "ratio"};

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace

bool AudioUnitRef::matches(std::string_view installedName) const {
    const std::string full = maker + ": " + name;
    if (installedName == full) return true;
    return installedName.size() > full.size() + 2 && installedName.starts_with(full) &&
           installedName.substr(full.size(), 2) == " (" && installedName.ends_with(')');
}

Json::Value AudioUnitRef::toJson() const { return Json::Value{{"maker", maker}, {"name", name}}; }

AudioUnitRef AudioUnitRef::fromJson(const Json::Value& json) {
    return {requiredText(json, "maker"), requiredText(json, "name")};
}

std::string_view rawValue(ParameterUnit unit) { return unitRawValues[static_cast<std::size_t>(unit)]; }

std::optional<ParameterUnit> parameterUnitFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < unitRawValues.size(); ++i)
        if (unitRawValues[i] == raw) return static_cast<ParameterUnit>(i);
    return std::nullopt;
}

Json::Value ParameterValue::toJson() const {
    if (const auto* number = std::get_if<Number>(&payload))
        return Json::enumCase("number", {number->value, std::string(rawValue(number->unit))});
    if (const auto* choice = std::get_if<Choice>(&payload)) return Json::enumCase("choice", {choice->text});
    return Json::enumCase("on", {std::get<On>(payload).on});
}

ParameterValue ParameterValue::fromJson(const Json::Value& json) {
    if (!json.is_object()) fail("Expected an object.");
    static constexpr std::array<const char*, 3> cases{"number", "choice", "on"};
    const char* found = nullptr;
    int count = 0;
    for (const char* name : cases)
        if (json.contains(name)) {
            ++count;
            found = name;
        }
    if (count != 1) fail("Invalid number of keys found, expected one.");
    const Json::Value& inner = json.at(found);
    if (!inner.is_object()) fail("Expected an object.");
    const Json::Value& first = requiredMember(inner, "_0");
    if (found == cases[0]) {
        if (!first.is_number()) fail("Expected a number for \"_0\".");
        return number(first.get<double>(), readUnit(requiredMember(inner, "_1")));
    }
    if (found == cases[1]) {
        if (!first.is_string()) fail("Expected a string for \"_0\".");
        return choice(first.get<std::string>());
    }
    if (!first.is_boolean()) fail("Expected a boolean for \"_0\".");
    return on(first.get<bool>());
}

Json::Value ParameterSetting::toJson() const {
    return Json::Value{{"names", names}, {"value", value.toJson()}, {"exact", exact}};
}

ParameterSetting ParameterSetting::fromJson(const Json::Value& json) {
    const auto& names = requiredMember(json, "names");
    if (!names.is_array()) fail("Expected an array for \"names\".");
    std::vector<std::string> texts;
    for (const auto& name : names) {
        if (!name.is_string()) fail("Expected a string in \"names\".");
        texts.push_back(name.get<std::string>());
    }
    auto value = ParameterValue::fromJson(requiredMember(json, "value"));
    const auto& exact = requiredMember(json, "exact");
    if (!exact.is_boolean()) fail("Expected a boolean for \"exact\".");
    return {std::move(texts), std::move(value), exact.get<bool>()};
}

namespace PluginParameterNames {

std::string key(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
    const int32_t length = static_cast<int32_t>(lower.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) continue;
        const int8_t type = u_charType(c);
        const bool keep = type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER ||
                          type == U_MODIFIER_LETTER || type == U_OTHER_LETTER || type == U_NON_SPACING_MARK ||
                          type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
                          type == U_DECIMAL_DIGIT_NUMBER;
        if (keep) out.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    return out;
}

std::optional<std::size_t> index(const std::vector<std::string>& names, const std::vector<std::string>& labels) {
    std::vector<std::string> keys;
    keys.reserve(labels.size());
    for (const auto& label : labels) keys.push_back(key(label));
    for (const auto& name : names) {
        const std::string wanted = key(name);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != wanted) continue;
            if (found) return std::nullopt;  // ambiguous: less preferred names are not tried
            found = i;
        }
        if (found) return found;
    }
    return std::nullopt;
}

}  // namespace PluginParameterNames

namespace ParameterDisplay {

std::optional<double> number(std::string_view shown, ParameterUnit unit) {
    static const Text::Regex pattern(R"(([-+]?(?:\d+\.?\d*|\.\d+))\s*([A-Za-z%:]*))");
    std::string text;
    text.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown.substr(i, 3) == "\xE2\x88\x92") {  // U+2212 minus sign
            text += '-';
            i += 2;
        } else {
            text += shown[i] == ',' ? '.' : shown[i];
        }
    }
    const auto match = pattern.search(text);
    if (!match || match->groups.size() < 3 || !match->groups[1]) return std::nullopt;
    std::string_view digits = *match->groups[1];
    if (digits.starts_with('+')) digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    std::string u = match->groups[2].value_or("");
    std::ranges::transform(u, u.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    switch (unit) {
    case ParameterUnit::plain: return value;
    case ParameterUnit::hz:
        if (startsWith(u, "khz") || u == "k") return value * 1000;
        if (startsWith(u, "hz") || u.empty()) return value;
        return std::nullopt;
    case ParameterUnit::db:
        if (u.empty() || startsWith(u, "db")) return value;
        return std::nullopt;
    case ParameterUnit::ms:
        if (startsWith(u, "ms") || u.empty()) return value;
        if (startsWith(u, "s")) return value * 1000;
        return std::nullopt;
    case ParameterUnit::seconds:
        if (startsWith(u, "ms")) return value * 0.001;
        if (startsWith(u, "s") || u.empty()) return value;
        return std::nullopt;
    case ParameterUnit::percent:
        if (u.empty() || startsWith(u, "%")) return value;
        return std::nullopt;
    case ParameterUnit::ratio:
        if (u.empty() || startsWith(u, ":")) return value;
        return std::nullopt;
    }
    return std::nullopt;
}

bool shows(std::string_view shown, const ParameterValue& value, double tolerance) {
    if (const auto* wanted = std::get_if<ParameterValue::Number>(&value.payload)) {
        const auto read = number(shown, wanted->unit);
        return read && std::abs(*read - wanted->value) <= tolerance;
    }
    const std::string shownKey = PluginParameterNames::key(shown);
    if (const auto* choice = std::get_if<ParameterValue::Choice>(&value.payload))
        return shownKey == PluginParameterNames::key(choice->text);
    static constexpr std::array<std::string_view, 5> onWords{"on", "1", "true", "in", "enabled"};
    static constexpr std::array<std::string_view, 5> offWords{"off", "0", "false", "out", "disabled"};
    const auto& words = std::get<ParameterValue::On>(value.payload).on ? onWords : offWords;
    return std::ranges::find(words, shownKey) != words.end();
}

double tolerance(double wanted) { return std::max(0.01, 0.005 * std::abs(wanted)); }

}  // namespace ParameterDisplay

}  // namespace tavrel
