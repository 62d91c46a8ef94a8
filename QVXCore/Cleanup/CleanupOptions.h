#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrel::Cleanup {

// What a recording is; picks the treatment. Only vocals have breaths.
class Kind {
public:
    enum Case { vocal, instrument, drums };
    constexpr Kind(Case c = instrument) : case_(c) {}
    constexpr operator Case() const { return case_; }

    std::string_view rawValue() const;
    // Any other text is an instrument.
    static Kind fromRawValue(std::string_view raw);
    static constexpr std::array<Case, 3> allCases{vocal, instrument, drums};
    // From a file or track name: vocal words first, then drum words, then
    // the track classifier's role.
    static Kind guess(std::string_view name);

private:
    Case case_;
};

enum class Sensitivity { gentle, normal, tight };
enum class Curve { equalPower, linear };
std::string_view rawValue(Sensitivity value);
std::string_view rawValue(Curve value);
std::optional<Sensitivity> sensitivityFromRawValue(std::string_view raw);
std::optional<Curve> curveFromRawValue(std::string_view raw);

// The space between phrases. `lower` takes `db` off (10^(−db/20)).
struct Space {
    enum Case { keep, silence, lower };
    Case kind = silence;
    double db = 0;
    bool operator==(const Space&) const = default;
};

struct Breaths {
    enum Case { keep, lower, separate, remove };
    Case kind = keep;
    double db = 0;
    bool operator==(const Breaths&) const = default;
};

// The level a whole file is brought to; `rms` and `peak` carry dBFS.
struct GainTarget {
    enum Case { off, rms, peak };
    Case kind = off;
    double db = 0;
    bool operator==(const GainTarget&) const = default;
};

struct Fades {
    double inMs = 10;
    double outMs = 40;
    Curve curve = Curve::equalPower;
    double preMs = 25;
    double postMs = 120;
    bool operator==(const Fades&) const = default;
};

struct Treatment {
    Space space{Space::silence};
    Breaths breaths{Breaths::keep};
    GainTarget gain{GainTarget::off};
    Sensitivity sensitivity = Sensitivity::gentle;
    std::optional<double> tailMs = 250.0;
    std::optional<double> evenPhrases;
    std::optional<double> phraseLimitDb;

    static constexpr double defaultPhraseLimitDb = 4.0;
    static Treatment standard() { return Treatment{}; }
    bool operator==(const Treatment&) const = default;
};

Treatment defaultVocalTreatment();
Treatment defaultInstrumentTreatment();

struct Options {
    Treatment vocal = defaultVocalTreatment();
    Treatment instrument = defaultInstrumentTreatment();
    Treatment drums = Treatment::standard();
    Fades fades;
    bool removeDC = true;
    bool monoWhenIdentical = false;
    bool skipSilent = true;

    const Treatment& treatment(Kind kind) const;
    bool operator==(const Options&) const = default;
};

// A stored value that does not read; what() says why.
struct DecodeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stored forms, members in their written order. Reading throws
// DecodeFailure; writing throws it for a number that JSON cannot hold (NaN,
// infinite).
using OrderedJson = nlohmann::ordered_json;
OrderedJson toJson(const Space& value);
OrderedJson toJson(const Breaths& value);
OrderedJson toJson(const GainTarget& value);
OrderedJson toJson(const Fades& value);
OrderedJson toJson(const Treatment& value);
OrderedJson toJson(const Options& value);
Space spaceFromJson(const Json::Value& json);
Breaths breathsFromJson(const Json::Value& json);
GainTarget gainTargetFromJson(const Json::Value& json);
Fades fadesFromJson(const Json::Value& json);
Treatment treatmentFromJson(const Json::Value& json);
Options optionsFromJson(const Json::Value& json);
Kind kindFromJson(const Json::Value& json);

// The compact text kept under the setting.
std::string encodeOptions(const Options& options);
// None when the text is not stored options.
std::optional<Options> decodeOptions(std::string_view text);

inline constexpr std::string_view optionsSettingKey = "cleanupOptions";
// The stored options; the defaults when missing or unreadable.
Options loadOptions();
// False (and the stored value left alone) when the options cannot be written.
bool saveOptions(const Options& options);

// "+3.0 dB", "−2.5 dB" (U+2212); a value that rounds to zero is "+".
std::string signedDbText(double db, int decimals);
// "−48", "0", "8": no plus sign, no unit.
std::string roundedDbText(double db);

}  // namespace tavrel::Cleanup
