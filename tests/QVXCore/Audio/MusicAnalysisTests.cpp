// The key of a pitch-class profile.

#include "QVXCore/Audio/MusicAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace tavrel::test {
namespace {

using MusicAnalysis::Key;
using MusicAnalysis::keyOfProfile;
using MusicAnalysis::majorProfile;
using MusicAnalysis::minorProfile;

std::vector<double> vec(const MusicAnalysis::Profile& p) { return {p.begin(), p.end()}; }

// Pitch class (tonic + k) mod 12 gets the template's weight k.
std::vector<double> transposed(const MusicAnalysis::Profile& p, int tonic) {
    std::vector<double> out(12);
    for (int k = 0; k < 12; ++k) out[static_cast<std::size_t>((tonic + k) % 12)] = p[static_cast<std::size_t>(k)];
    return out;
}

double score(const std::vector<double>& profile, int tonic, bool minor) {
    MusicAnalysis::Profile p{};
    std::copy(profile.begin(), profile.end(), p.begin());
    return MusicAnalysis::correlation(MusicAnalysis::rotated(p, tonic), minor ? minorProfile : majorProfile);
}

TEST(MusicAnalysisKey, TemplatesGiveTheirOwnKeyWithFullStrength) {
    const auto c = keyOfProfile(vec(majorProfile));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tonic, 0);
    EXPECT_FALSE(c->minor);
    EXPECT_NEAR(c->strength, 1.0, 1e-12);
    EXPECT_FALSE(c->fromModel);
    EXPECT_GT(c->margin, 0);
    ASSERT_TRUE(c->runnerUpTonic);

    const auto g = keyOfProfile(transposed(majorProfile, 7));
    ASSERT_TRUE(g);
    EXPECT_EQ(std::pair(g->tonic, g->minor), std::pair(7, false));
    EXPECT_NEAR(g->strength, 1.0, 1e-12);

    // Scale does not matter: the same shape ten times larger.
    auto loud = transposed(minorProfile, 9);
    for (double& v : loud) v *= 10;
    const auto a = keyOfProfile(loud);
    ASSERT_TRUE(a);
    EXPECT_EQ(std::pair(a->tonic, a->minor), std::pair(9, true));
    EXPECT_NEAR(a->strength, 1.0, 1e-12);
    // The runner-up is the best of the other 23 keys.
    double second = -1;
    for (int t = 0; t < 12; ++t)
        for (bool minor : {false, true})
            if (!(t == 9 && minor)) second = std::max(second, score(loud, t, minor));
    ASSERT_TRUE(a->runnerUpTonic);
    EXPECT_DOUBLE_EQ(score(loud, *a->runnerUpTonic, a->runnerUpMinor), second);
    EXPECT_NEAR(a->margin, a->strength - second, 1e-12);
}

TEST(MusicAnalysisKey, ProfilesWithoutAKey) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> cases = {
        {},
        std::vector<double>(11, 1.0),
        std::vector<double>(13, 1.0),
        std::vector<double>(12, 0.0),
        std::vector<double>(12, 1.0),  // flat: every correlation is 0
        {1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // sum 0
        {inf, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(keyOfProfile(cases[i]), std::nullopt) << "case " << i;
}

TEST(MusicAnalysisKey, WeakBestCorrelationGivesNoKey) {
    // Two opposite semitones: nothing like a scale.
    std::vector<double> profile(12, 0.0);
    profile[0] = 1;
    profile[6] = 1;
    double best = -1;
    for (int t = 0; t < 12; ++t) best = std::max({best, score(profile, t, false), score(profile, t, true)});
    ASSERT_LT(best, 0.4);
    EXPECT_EQ(keyOfProfile(profile), std::nullopt);
}

TEST(MusicAnalysisKey, CorrelationAndRotation) {
    MusicAnalysis::Profile ramp{};
    for (int i = 0; i < 12; ++i) ramp[static_cast<std::size_t>(i)] = i;
    MusicAnalysis::Profile flat{};
    flat.fill(3);
    EXPECT_DOUBLE_EQ(MusicAnalysis::correlation(ramp, ramp), 1.0);
    EXPECT_EQ(MusicAnalysis::correlation(ramp, flat), 0.0);
    const auto r = MusicAnalysis::rotated(ramp, 5);
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[6], 11);
    EXPECT_EQ(r[7], 0);
    EXPECT_EQ(MusicAnalysis::rotated(ramp, -1)[0], 11);
}

}  // namespace
}  // namespace tavrel::test
