#include "QVXCore/Audio/DrumKit.h"

#include "tests/QVXCore/Audio/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::DrumReplace {
namespace {

using namespace test::drums;

SoundItem sound(std::string name, std::string pack, TrackRole role, SoundKind kind = SoundKind::oneShot) {
    SoundItem item;
    item.path = "/sounds/" + pack + "/" + name + ".wav";
    item.name = std::move(name);
    item.fileExtension = "wav";
    item.pack = std::move(pack);
    item.kind = kind;
    item.role = role;
    return item;
}

const DrumCharacter reference{0.2, 100, -3, std::nullopt};

// A candidate whose character lies `cost` from the reference (click alone differs).
KitCandidate candidate(SoundItem item, double cost = 0, double ring = 0, double tail = 0) {
    DrumCharacter character = reference;
    character.click += cost * 3 * std::sqrt(3.0);
    return KitCandidate{std::move(item), character, ring, tail, {}};
}

TEST(DrumKitTest, FlawsOfShortSilentAndReversedSounds) {
    const auto ramp = [](std::size_t count) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(i) / static_cast<float>(count);
        return samples;
    };
    EXPECT_EQ(flaws(ramp(129), 44100), std::set<Flaw>{});
    EXPECT_EQ(flaws(ramp(130), 44100), std::set<Flaw>{Flaw::reversed});
    EXPECT_EQ(flaws(silence(44100, 0.1), 44100), std::set<Flaw>{Flaw::empty});
    EXPECT_EQ(flaws({}, 44100), std::set<Flaw>{Flaw::empty});
    EXPECT_EQ(flaws(tone(44100, 200, 0.3, 0.05), 44100), std::set<Flaw>{});
    auto backwards = tone(44100, 200, 0.3, 0.05);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(flaws(backwards, 44100), std::set<Flaw>{Flaw::reversed});
    EXPECT_EQ(flawFromRawValue(rawValue(Flaw::reversed)), Flaw::reversed);
    EXPECT_FALSE(flawFromRawValue("Empty"));
}

TEST(DrumKitTest, SmearCostOfRingingIntoTheNextHit) {
    struct Case {
        Lane lane;
        double ring;
        double cost;
    };
    // A 0.25 s gap: 0.375 s after the kick's ring factor, 0.5 s after the snare's.
    for (const auto& c : std::vector<Case>{{Lane::kick, 0.3, 0.0},
                                           {Lane::kick, 0.5, 0.5 * (0.5 / 0.375 - 1)},
                                           {Lane::kick, 2.0, 1.0},
                                           {Lane::snare, 0.5, 0.0},
                                           {Lane::hat, 0.5, 0.5}}) {
        SCOPED_TRACE(c.ring);
        const KitRow row{c.lane, reference, 0.25, {}};
        EXPECT_NEAR(*candidateCost(candidate(sound("a", "p", TrackRole::kick), 0, c.ring), row, {}), c.cost, 1e-9);
    }
    const KitRow noGap{Lane::kick, reference, 0, {}};
    EXPECT_EQ(*candidateCost(candidate(sound("a", "p", TrackRole::kick), 0, 5.0), noGap, {}), 0.0);
}

TEST(DrumKitTest, RoomyTailsCostOnSnareClapAndHatOnly) {
    for (Lane lane : Lane::allCases()) {
        SCOPED_TRACE(lane.rawValue());
        const KitRow row{lane, reference, 0, {}};
        const bool roomy = lane == Lane::snare || lane == Lane::clap || lane == Lane::hat;
        EXPECT_NEAR(*candidateCost(candidate(sound("a", "p", TrackRole::snare), 0, 0, 0.6), row, {}),
                    roomy ? 0.3 : 0.0, 1e-12);
        EXPECT_EQ(*candidateCost(candidate(sound("a", "p", TrackRole::snare), 0, 0, 0.5), row, {}), 0.0);
    }
}

TEST(DrumKitTest, FavouritesAndFlaws) {
    const KitRow row{Lane::kick, reference, 0, {}};
    const auto item = sound("a", "p", TrackRole::kick);
    EXPECT_NEAR(*candidateCost(candidate(item, 0.1), row, {item.path}), 0.1 - 0.3, 1e-12);
    auto flawed = candidate(item);
    flawed.flaws = {Flaw::empty};
    EXPECT_FALSE(candidateCost(flawed, row, {}));
    KitRow offered{Lane::kick, reference, 0, {flawed}};
    EXPECT_TRUE(rankCandidates(offered, {}, {}).empty());
    EXPECT_TRUE(buildKit(std::vector<KitRow>{offered}, {}).empty());
}

TEST(DrumKitTest, RankingPutsOtherPacksBehind) {
    KitRow row{Lane::snare, reference, 0, {}};
    row.candidates = {candidate(sound("far", "B", TrackRole::snare), 0.1),
                      candidate(sound("near", "A", TrackRole::snare), 0.5),
                      candidate(sound("tie", "A", TrackRole::snare), 0.5),
                      candidate(sound("best", "B", TrackRole::snare), 0.0)};
    const auto names = [](const std::vector<SoundItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.name);
        return out;
    };
    EXPECT_EQ(names(rankCandidates(row, {}, {})), (std::vector<std::string>{"best", "far", "near", "tie"}));
    EXPECT_EQ(names(rankCandidates(row, {"A"}, {})), (std::vector<std::string>{"near", "tie", "best", "far"}));
}

// Three lanes whose cheapest sounds come from three packs, and one pack "P"
// with a sound for each lane at `each`.
std::vector<KitRow> threePackRows(double each) {
    std::vector<KitRow> rows;
    const std::vector<std::pair<Lane, TrackRole>> lanes{
        {Lane::kick, TrackRole::kick}, {Lane::snare, TrackRole::snare}, {Lane::clap, TrackRole::clap}};
    const std::vector<std::string> packs{"A", "B", "C"};
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        KitRow row{lanes[i].first, reference, 0, {}};
        row.candidates = {candidate(sound("free", packs[i], lanes[i].second), 0),
                          candidate(sound("kit", "P", lanes[i].second), each)};
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(DrumKitTest, OnePackBeatsThreeWhileUnderTheFreeKitPlusTwoExtraPacks) {
    struct Case {
        double each;
        std::string pack;
    };
    // The free kit costs 2 × 0.8 for its two extra packs.
    for (const auto& c : std::vector<Case>{{0.5, "P"}, {0.53, "P"}, {0.54, "A"}, {0.6, "A"}}) {
        SCOPED_TRACE(c.each);
        const auto kit = buildKit(threePackRows(c.each), {});
        ASSERT_EQ(kit.size(), 3u);
        EXPECT_EQ(kit.at(Lane::kick).pack, c.pack);
        if (c.pack == "P") {
            EXPECT_EQ(kit.at(Lane::snare).pack, "P");
        } else {
            EXPECT_EQ(kit.at(Lane::snare).pack, "B");
            EXPECT_EQ(kit.at(Lane::clap).pack, "C");
        }
    }
}

TEST(DrumKitTest, KitCostWeightsLanesAndEqualKitsKeepTheFirst) {
    EXPECT_DOUBLE_EQ(laneWeight(Lane::hat), 0.6);
    EXPECT_DOUBLE_EQ(ringFactor(Lane::kick), 1.5);
    std::map<Lane, KitPick> kit{{Lane::kick, {candidate(sound("a", "A", TrackRole::kick)), 0.25}},
                                {Lane::hat, {candidate(sound("b", "B", TrackRole::hat)), 0.5}},
                                {Lane::snare, {candidate(sound("c", "A", TrackRole::snare)), 0.0}}};
    EXPECT_DOUBLE_EQ(kitCost(kit, 0.8), 1.55);
    EXPECT_DOUBLE_EQ(kitCost({}, 0.8), 0.0);

    // Two packs that each cover the lane equally: the free kit, found first, stays.
    KitRow row{Lane::kick, reference, 0, {}};
    row.candidates = {candidate(sound("x", "Z", TrackRole::kick), 0.2), candidate(sound("y", "M", TrackRole::kick), 0.2)};
    EXPECT_EQ(buildKit(std::vector<KitRow>{row}, {}).at(Lane::kick).name, "x");
    // A later row of the same lane takes its place.
    KitRow again{Lane::kick, reference, 0, {candidate(sound("z", "Q", TrackRole::kick))}};
    EXPECT_EQ(buildKit(std::vector<KitRow>{row, again}, {}).at(Lane::kick).name, "z");
}

TEST(DrumKitTest, CandidatePoolOrder) {
    const std::vector<SoundItem> items{
        sound("Zap", "Other", TrackRole::snare),
        sound("b snare", "Main", TrackRole::snare),
        sound("A clap", "Main", TrackRole::clap),
        sound("a snare", "Main", TrackRole::snare),
        sound("fave", "Other", TrackRole::snare),
        sound("loop", "Main", TrackRole::snare, SoundKind::loop),
        sound("kick", "Main", TrackRole::kick),
    };
    const std::set<std::string> favourites{items[4].path, items[2].path};
    const std::vector<std::string> preferred{"Main"};
    std::vector<std::string> names;
    for (const auto& item : candidatePool(Lane::snare, items, preferred, favourites)) names.push_back(item.name);
    // Favourites first within a pack, then the lane's first role, then by name;
    // a favourite elsewhere after all of the preferred pack.
    EXPECT_EQ(names, (std::vector<std::string>{"A clap", "a snare", "b snare", "fave", "Zap"}));
    EXPECT_TRUE(candidatePool(Lane::snare, {}, preferred, favourites).empty());
}

TEST(DrumKitTest, DefaultKitComesFromTheCommonestPack) {
    EXPECT_EQ(commonestPack({{"b", 2}, {"a", 2}, {"c", 1}}), "a");
    EXPECT_EQ(commonestPack({{"b", 3}, {"a", 2}}), "b");
    EXPECT_FALSE(commonestPack({}));

    const std::vector<SoundItem> items{
        sound("k1", "Big", TrackRole::kick),   sound("s1", "Big", TrackRole::snare),
        sound("k0", "Alpha", TrackRole::kick), sound("h0", "Alpha", TrackRole::hat),
        sound("c9", "Zed", TrackRole::clap),
    };
    const std::vector<Lane> lanes{Lane::kick, Lane::snare, Lane::hat, Lane::tom};
    EXPECT_EQ(coveredLanes(lanes, items, "Alpha"), (std::vector<Lane>{Lane::kick, Lane::hat}));
    EXPECT_TRUE(packCovers(Lane::clap, items, "Big"));  // a snare fits the clap lane
    EXPECT_FALSE(packCovers(Lane::hat, items, "Big"));
    // Alpha and Big cover two lanes each: Alpha sorts first.
    const auto kit = defaultKit(lanes, items, {});
    ASSERT_EQ(kit.size(), 3u);  // nothing fits the tom
    EXPECT_EQ(kit.at(Lane::kick).name, "k0");
    EXPECT_EQ(kit.at(Lane::snare).name, "s1");
    EXPECT_EQ(kit.at(Lane::hat).name, "h0");
    EXPECT_TRUE(defaultKit(lanes, {}, {}).empty());
}

TEST(DrumKitTest, TuneShiftFoldsToTheNearestOctave) {
    struct Case {
        std::optional<double> a, b;
        double shift;
    };
    for (const auto& c : std::vector<Case>{{36, 49, 1},
                                           {36, 41, 0},
                                           {36, 43, 0},
                                           {36, 33, -3},
                                           {36, 24.5, 0.5},  // −11.5 folds to 0.5
                                           {36, std::nullopt, 0}}) {
        DrumCharacter a = reference, b = reference;
        a.pitch = c.a;
        b.pitch = c.b;
        EXPECT_DOUBLE_EQ(tuneShift(a, b), c.shift);
    }
}

}  // namespace
}  // namespace tavrel::DrumReplace
