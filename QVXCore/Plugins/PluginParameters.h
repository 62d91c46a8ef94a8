#pragma once

#include "QVXCore/Support/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel {

// A reading of a parameter's JSON that breaks its form; nothing is repaired.
struct ParameterDecodeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An Audio Unit by the two halves of its installed name "maker: name".
struct AudioUnitRef {
    std::string maker;
    std::string name;

    // Whether an installed name names this plug-in: "maker: name" itself or
    // with a channel layout after it, "maker: name (Stereo)".
    bool matches(std::string_view installedName) const;

    Json::Value toJson() const;
    static AudioUnitRef fromJson(const Json::Value& json);

    bool operator==(const AudioUnitRef&) const = default;
};

// The scale a wanted number is given in, and how a shown text is read.
enum class ParameterUnit { plain, hz, db, ms, seconds, percent, ratio };
std::string_view rawValue(ParameterUnit unit);
// Exact, lower-case raw values only.
std::optional<ParameterUnit> parameterUnitFromRawValue(std::string_view raw);

// A wanted value: a number in a unit, a menu entry by its text, or a switch.
struct ParameterValue {
    struct Number {
        double value = 0;
        ParameterUnit unit = ParameterUnit::plain;
        bool operator==(const Number&) const = default;  // NaN equals nothing
    };
    struct Choice {
        std::string text;
        bool operator==(const Choice&) const = default;
    };
    struct On {
        bool on = false;
        bool operator==(const On&) const = default;
    };
    std::variant<Number, Choice, On> payload;

    static ParameterValue number(double value, ParameterUnit unit) { return {Number{value, unit}}; }
    static ParameterValue choice(std::string text) { return {Choice{std::move(text)}}; }
    static ParameterValue on(bool on) { return {On{on}}; }

    // {"number":{"_0":-18,"_1":"db"}}, {"choice":{"_0":"Vintage"}}, {"on":{"_0":true}}.
    Json::Value toJson() const;
    static ParameterValue fromJson(const Json::Value& json);

    bool operator==(const ParameterValue&) const = default;
};

// One wanted setting: the labels the parameter may show under, best first.
struct ParameterSetting {
    std::vector<std::string> names;
    ParameterValue value;
    bool exact = false;  // carried and compared; applying does not consult it

    Json::Value toJson() const;
    static ParameterSetting fromJson(const Json::Value& json);

    bool operator==(const ParameterSetting&) const = default;
};

// Labels and choice texts compared by key.
namespace PluginParameterNames {
// Lower-cased, then only letters, combining marks and digits kept.
std::string key(std::string_view text);
// The one label the names designate, earlier names first; a name matching
// two labels ends the search with none.
std::optional<std::size_t> index(const std::vector<std::string>& names, const std::vector<std::string>& labels);
}  // namespace PluginParameterNames

// Shown parameter texts read as numbers.
namespace ParameterDisplay {
// The first number in the text, in the unit's scale; none when its unit
// text does not fit.
std::optional<double> number(std::string_view shown, ParameterUnit unit);
bool shows(std::string_view shown, const ParameterValue& value, double tolerance);
// The larger of 0.01 and half a percent of the wanted number.
double tolerance(double wanted);
}  // namespace ParameterDisplay

}  // namespace tavrel

template <>
struct std::hash<tavrel::AudioUnitRef> {
    std::size_t operator()(const tavrel::AudioUnitRef& ref) const noexcept {
        const std::size_t a = std::hash<std::string>{}(ref.maker);
        return a ^ (std::hash<std::string>{}(ref.name) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
