#pragma once

#include "QVXCore/Support/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The key of a library sound: a tonic pitch class (0 = C ... 11 = B) and a
// mode.
struct MusicalKey {
    int pitchClass = 0;
    bool minor = false;

    MusicalKey() = default;
    // Wraps any whole number into 0...11.
    MusicalKey(int pitchClass, bool minor);

    // 'F#m', 'Bb minor', 'Csharp maj', ...; none for anything else.
    static std::optional<MusicalKey> parse(std::string_view text);
    // "F# minor", "C major": always spelled with sharps.
    std::string name() const;
    // Equal, or one is the other's relative major or minor.
    bool isSameOrRelative(const MusicalKey& other) const;

    bool operator==(const MusicalKey&) const = default;
};

// {"pitchClass", "minor"}, both required; the pitch class is read as it is.
void to_json(Json::Value& json, const MusicalKey& key);
void from_json(const Json::Value& json, MusicalKey& key);

namespace TempoMatch {
// The tempo fits the reference directly, at double or at half time, within
// the relative tolerance.
bool matches(double tempo, double reference, double tolerance);
}  // namespace TempoMatch

}  // namespace tavrel

template <>
struct std::hash<tavrel::MusicalKey> {
    std::size_t operator()(const tavrel::MusicalKey& key) const noexcept {
        return std::hash<int>()(key.pitchClass * 2 + (key.minor ? 1 : 0));
    }
};
