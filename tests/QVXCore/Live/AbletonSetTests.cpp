// The set model's own behaviour: track kinds by raw value, the arrangement
// tracks, and sample and plug-in identity over every field.

#include "QVXCore/Live/AbletonSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace tavrel::test {
namespace {

using Kind = AbletonTrack::Kind;

TEST(AbletonTrackKind, RawValuesRoundTripAndOnlyThoseMakeAKind) {
    for (Kind kind : {Kind::midi, Kind::audio, Kind::group, Kind::returnTrack})
        EXPECT_EQ(abletonTrackKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(Kind::returnTrack), "returnTrack");
    for (std::string_view other : {"", "ReturnTrack", "return", "MIDI", "midi "})
        EXPECT_EQ(abletonTrackKindFromRawValue(other), std::nullopt) << other;
}

TEST(AbletonSetModel, TracksWithoutReturnsKeepsTheOtherKindsInOrder) {
    AbletonSet onlyReturns("", "", {AbletonTrack(2, Kind::returnTrack), AbletonTrack(3, Kind::returnTrack)});
    EXPECT_TRUE(onlyReturns.tracksWithoutReturns().empty());

    AbletonSet mixed("", "", {AbletonTrack(9, Kind::group), AbletonTrack(2, Kind::returnTrack),
                              AbletonTrack(4, Kind::midi), AbletonTrack(5, Kind::audio)});
    std::vector<std::int64_t> ids;
    for (const auto& track : mixed.tracksWithoutReturns()) ids.push_back(track.id);
    EXPECT_THAT(ids, ::testing::ElementsAre(9, 4, 5));
}

TEST(AbletonSetModel, ANewTrackHasNoIdentityBeyondIdAndKind) {
    const AbletonTrack track(7, Kind::audio);
    EXPECT_EQ(track.id, 7);
    EXPECT_EQ(track.kind, Kind::audio);
    EXPECT_TRUE(track.name.empty() && track.userName.empty() && track.samples.empty() && track.plugins.empty());
    EXPECT_FALSE(track.colorIndex || track.groupId || track.unfolded);
    EXPECT_EQ(AbletonTrack().id, -1);
    EXPECT_EQ(AbletonSet(), AbletonSet("", "", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {}));
}

TEST(AbletonSetModel, SamplesAndPluginsDifferInAnyField) {
    const AbletonSample kick("/a/Kick.wav", "Kick.wav", 3, 100, 1, std::nullopt);
    std::vector<AbletonSample> variants(6, kick);
    variants[0].path = "/b/Kick.wav";
    variants[1].relativePath = "x/Kick.wav";
    variants[2].relativePathType = std::nullopt;
    variants[3].fileSize = 101;
    variants[4].crc = 2;
    variants[5].packName = "Pack";
    std::unordered_set<AbletonSample> seen{kick, kick};
    for (const auto& variant : variants) {
        EXPECT_NE(variant, kick);
        seen.insert(variant);
    }
    EXPECT_EQ(seen.size(), 7u);

    const AbletonPlugin serum("Serum", false, "VST");
    std::unordered_set<AbletonPlugin> plugins{serum, serum, AbletonPlugin{"Serum", false, "VST3"},
                                              AbletonPlugin{"Serum", true, "VST"}};
    EXPECT_EQ(plugins.size(), 3u);
}

}  // namespace
}  // namespace tavrel::test
