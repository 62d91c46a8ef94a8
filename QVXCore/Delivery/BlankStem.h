#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel::BlankStem {

// What an exported stem carries, judged from its window levels and peak.
struct Verdict {
    enum class Kind { onlyFloor, playing, silent };
    Kind kind = Kind::playing;
    double floorDb = 0;  // onlyFloor: the median window level, dBFS

    static Verdict onlyFloor(double db) { return {Kind::onlyFloor, db}; }
    static Verdict playing() { return {Kind::playing, 0}; }
    static Verdict silent() { return {Kind::silent, 0}; }

    bool operator==(const Verdict& other) const {
        return kind == other.kind && (kind != Kind::onlyFloor || floorDb == other.floorDb);
    }
};

inline constexpr double silentPeak = -70;    // a peak below this is silence
inline constexpr double floorCeiling = -50;  // a floor's loudest window stays below this
inline constexpr double floorSpread = 10;    // ...and at most this far above its median

// `levels`: one mean-square level in dBFS per analysis window, any order.
Verdict verdict(const std::vector<float>& levels, double peakDb);

// "nothing on it", "only a noise floor, about −62 dBFS", or none for playing.
std::optional<std::string> reason(const Verdict& verdict);

// A level rounded to a whole number (halves away from zero), negative with
// the minus sign U+2212.
std::string wholeDecibels(double db);

}  // namespace tavrel::BlankStem
