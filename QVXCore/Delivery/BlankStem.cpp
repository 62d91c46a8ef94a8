#include "QVXCore/Delivery/BlankStem.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::BlankStem {

namespace {
// Windows this quiet are not counted at all.
constexpr float kCountedAbove = -100;
}  // namespace

Verdict verdict(const std::vector<float>& levels, double peakDb) {
    if (peakDb < silentPeak) return Verdict::silent();
    std::vector<float> kept;
    kept.reserve(levels.size());
    for (float level : levels)
        if (level > kCountedAbove) kept.push_back(level);
    if (kept.empty()) return Verdict::silent();
    std::sort(kept.begin(), kept.end());
    const double median = kept[kept.size() / 2];
    const double loudest = kept.back();
    if (loudest < floorCeiling && loudest - median <= floorSpread) return Verdict::onlyFloor(median);
    return Verdict::playing();
}

std::string wholeDecibels(double db) {
    const double rounded = std::round(db);  // halves away from zero
    const long long whole = static_cast<long long>(rounded);
    if (whole < 0) return fmt::format("\u2212{}", -whole);
    return fmt::format("{}", whole);
}

std::optional<std::string> reason(const Verdict& verdict) {
    switch (verdict.kind) {
    case Verdict::Kind::silent: return std::string("nothing on it");
    case Verdict::Kind::playing: return std::nullopt;
    case Verdict::Kind::onlyFloor:
        return "only a noise floor, about " + wholeDecibels(verdict.floorDb) + " dBFS";
    }
    return std::nullopt;
}

}  // namespace tavrel::BlankStem
