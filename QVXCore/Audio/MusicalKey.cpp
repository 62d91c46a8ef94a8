#include "QVXCore/Audio/MusicalKey.h"

#include "QVXCore/Support/Text.h"

#include <array>
#include <cmath>

namespace tavrel {

namespace {

int wrapped(int pitchClass) { return ((pitchClass % 12) + 12) % 12; }

const Text::Regex& keyPattern() {
    static const Text::Regex pattern(
        "^([a-g])(#|b|\u266F|\u266D|sharp|flat)?\\s*(m|min|minor|maj|major)?$", true);
    return pattern;
}

int letterValue(char letter) {
    switch (letter) {
    case 'c': return 0;
    case 'd': return 2;
    case 'e': return 4;
    case 'f': return 5;
    case 'g': return 7;
    case 'a': return 9;
    default: return 11;  // b
    }
}

}  // namespace

MusicalKey::MusicalKey(int pitchClass_, bool minor_) : pitchClass(wrapped(pitchClass_)), minor(minor_) {}

std::optional<MusicalKey> MusicalKey::parse(std::string_view text) {
    const std::string trimmed = Text::trimmed(text, Text::Trim::spacesAndTabs);
    auto match = keyPattern().search(trimmed);
    if (!match || match->begin != 0 || match->end != trimmed.size()) return std::nullopt;
    const auto& groups = match->groups;
    const std::string letter = Text::lowercased(groups[1].value_or("c"));
    int p = letterValue(letter.empty() ? 'c' : letter[0]);
    if (groups.size() > 2 && groups[2]) {
        const std::string accidental = Text::lowercased(*groups[2]);
        p += accidental == "#" || accidental == "\u266F" || accidental == "sharp" ? 1 : -1;
    }
    bool minor = false;
    if (groups.size() > 3 && groups[3]) {
        // A small "m" is minor, a capital "M" major.
        minor = *groups[3] == "m" || Text::lowercased(*groups[3]).starts_with("min");
    }
    return MusicalKey(p, minor);
}

std::string MusicalKey::name() const {
    static const std::array<const char*, 12> names = {"C", "C#", "D", "D#", "E", "F",
                                                      "F#", "G", "G#", "A", "A#", "B"};
    // A key decoded with a pitch class out of range is named by its wrap.
    return std::string(names[static_cast<std::size_t>(wrapped(pitchClass))]) + (minor ? " minor" : " major");
}

bool MusicalKey::isSameOrRelative(const MusicalKey& other) const {
    if (pitchClass == other.pitchClass && minor == other.minor) return true;
    if (minor == other.minor) return false;
    if (other.minor) return pitchClass == (other.pitchClass + 3) % 12;
    return pitchClass == (other.pitchClass + 9) % 12;
}

void to_json(Json::Value& json, const MusicalKey& key) {
    json = Json::Value::object();
    json["pitchClass"] = key.pitchClass;
    json["minor"] = key.minor;
}

void from_json(const Json::Value& json, MusicalKey& key) {
    key.pitchClass = json.at("pitchClass").get<int>();
    key.minor = json.at("minor").get<bool>();
}

namespace TempoMatch {

bool matches(double tempo, double reference, double tolerance) {
    if (!(tempo > 0) || !(reference > 0)) return false;
    return std::abs(tempo - reference) / reference <= tolerance ||
           std::abs(2 * tempo - reference) / reference <= tolerance ||
           std::abs(tempo / 2 - reference) / reference <= tolerance;
}

}  // namespace TempoMatch

}  // namespace tavrel
