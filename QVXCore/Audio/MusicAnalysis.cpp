#include "QVXCore/Audio/MusicAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace tavrel::MusicAnalysis {

namespace {

constexpr double weakestKey = 0.4;

double mean(const Profile& values) { return std::accumulate(values.begin(), values.end(), 0.0) / 12.0; }

}  // namespace

double correlation(const Profile& a, const Profile& b) {
    const double meanA = mean(a), meanB = mean(b);
    double products = 0, squaresA = 0, squaresB = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        const double da = a[i] - meanA, db = b[i] - meanB;
        products += da * db;
        squaresA += da * da;
        squaresB += db * db;
    }
    if (!(squaresA > 0) || !(squaresB > 0)) return 0;
    return products / std::sqrt(squaresA * squaresB);
}

Profile rotated(const Profile& profile, int by) {
    const int start = ((by % 12) + 12) % 12;
    Profile out{};
    for (int k = 0; k < 12; ++k) out[static_cast<std::size_t>(k)] = profile[static_cast<std::size_t>((start + k) % 12)];
    return out;
}

std::optional<Key> keyOfProfile(std::span<const double> profile) {
    if (profile.size() != 12) return std::nullopt;
    Profile values{};
    std::ranges::copy(profile, values.begin());
    // Infinities or NaN would make every score NaN and the ordering meaningless.
    if (!std::ranges::all_of(values, [](double v) { return std::isfinite(v); })) return std::nullopt;
    if (!(std::accumulate(values.begin(), values.end(), 0.0) > 0)) return std::nullopt;

    struct Candidate {
        int tonic;
        bool minor;
        double score;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(24);
    for (int tonic = 0; tonic < 12; ++tonic) {
        const Profile turned = rotated(values, tonic);
        candidates.push_back({tonic, false, correlation(turned, majorProfile)});
        candidates.push_back({tonic, true, correlation(turned, minorProfile)});
    }
    std::ranges::stable_sort(candidates, std::ranges::greater{}, &Candidate::score);

    const Candidate& best = candidates[0];
    const Candidate& second = candidates[1];
    if (!(best.score >= weakestKey)) return std::nullopt;
    return Key(best.tonic, best.minor, best.score, best.score - second.score, second.tonic, second.minor);
}

}  // namespace tavrel::MusicAnalysis
