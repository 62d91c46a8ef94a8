// The Logic clean-up plan and the phrase-gain plan: pure computations on an
// analysis, the options and a saved arrangement.

#include "QVXCore/Cleanup/LogicPlan.h"
#include "QVXCore/Cleanup/PhraseGainWriter.h"
#include "QVXCore/Support/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace tavrel::test {
namespace {

using Cleanup::Analysis;
using Cleanup::Kind;
using Cleanup::LogicPlan;
using Cleanup::Options;
using Cleanup::Segment;
using Cleanup::SegmentKind;
using Cleanup::StripSilence;

constexpr double rate = 1000;

// A take of phrases with a long gap between them, and a breath when asked.
Analysis take(Kind kind, bool breath = false, bool longGap = true) {
    Analysis a;
    a.kind = kind;
    a.sampleRate = rate;
    a.frames = 4000;
    a.thresholdDb = -48;
    a.referenceDb = -20;
    a.segments = {{SegmentKind::phrase, 0, 1000}, {SegmentKind::gap, 1000, longGap ? 1500 : 1040}};
    if (breath) a.segments.push_back({SegmentKind::breath, 1500, 1600});
    a.segments.push_back({SegmentKind::phrase, 1600, 4000});
    return a;
}

Options fadesOf(double in, double out, double pre, double post) {
    Options options;
    options.fades.inMs = in;
    options.fades.outMs = out;
    options.fades.preMs = pre;
    options.fades.postMs = post;
    return options;
}

TEST(LogicPlanTest, PercentForDbTable) {
    const std::pair<double, double> cases[] = {{-48, 0.56}, {-60, 0.14}, {-40, 1.41}, {-3, 100.0}, {-200, 0.0}};
    for (const auto& [db, percent] : cases) EXPECT_DOUBLE_EQ(StripSilence::percentForDb(db), percent) << db;
}

TEST(LogicPlanTest, SpaceAndBreathsDecideTheStrip) {
    Options options;
    options.vocal.space = {Cleanup::Space::keep};
    options.vocal.breaths = {Cleanup::Breaths::remove};
    // Space kept, breaths removed: strips at the breath threshold alone.
    auto vocal = take(Kind::vocal, true);
    vocal.breathPeakDb = -40;
    auto plan = LogicPlan::make(vocal, 3, "Vox", options);
    ASSERT_TRUE(plan.stripSilence);
    EXPECT_DOUBLE_EQ(*plan.thresholdDb, -38);  // min(−28, −40 + 2)
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_TRUE(plan.notes[0].starts_with("Breaths are stripped with the space"));

    // No breath peak: reference −20 gives min(−28, −32 + 2) = −30.
    vocal.breathPeakDb.reset();
    EXPECT_DOUBLE_EQ(*LogicPlan::make(vocal, 3, "Vox", options).thresholdDb, -30);

    // Space stripped too: the higher of the two thresholds.
    options.vocal.space = {Cleanup::Space::silence};
    EXPECT_DOUBLE_EQ(*LogicPlan::make(vocal, 3, "Vox", options).thresholdDb, -30);

    // Drums never have breaths handled.
    options.drums.breaths = {Cleanup::Breaths::remove};
    options.drums.space = {Cleanup::Space::keep};
    const auto drums = LogicPlan::make(take(Kind::drums, true), 1, "Kick", options);
    EXPECT_FALSE(drums.stripSilence);
    EXPECT_TRUE(drums.notes.empty());

    // Silence with only short gaps: no strip, fades still set.
    options.instrument.space = {Cleanup::Space::silence};
    const auto shortGaps = LogicPlan::make(take(Kind::instrument, false, false), 2, "Gtr", fadesOf(5, 10, 20, 120));
    EXPECT_FALSE(shortGaps.stripSilence);
    EXPECT_FALSE(shortGaps.thresholdDb);
    EXPECT_EQ(shortGaps.fadeInMs, 5);
    EXPECT_EQ(shortGaps.fadeOutMs, 10);
}

TEST(LogicPlanTest, RegionGainFromFivehundredthsOfADecibel) {
    Options options;
    options.instrument.gain = {Cleanup::GainTarget::rms, -18};
    const std::pair<double, bool> cases[] = {{0.05, true}, {-0.05, true}, {0.049, false}, {3, true}};
    for (const auto& [gain, kept] : cases) {
        auto analysis = take(Kind::instrument);
        analysis.gainDb = gain;
        const auto plan = LogicPlan::make(analysis, 1, "Gtr", options);
        EXPECT_EQ(plan.regionGainDb.has_value(), kept) << gain;
    }
    options.instrument.gain = {Cleanup::GainTarget::off};
    auto analysis = take(Kind::instrument);
    analysis.gainDb = 3;
    EXPECT_FALSE(LogicPlan::make(analysis, 1, "Gtr", options).regionGainDb);
}

LogicPlan planOf(std::string name, std::optional<double> gain, bool strips = true, Kind kind = Kind::vocal) {
    LogicPlan plan;
    plan.trackName = std::move(name);
    plan.kind = kind;
    plan.regionGainDb = gain;
    if (strips) {
        plan.stripSilence = StripSilence{0.56, 0.25, 0.02, 0.25, true};
        plan.thresholdDb = -48;
    }
    return plan;
}

TEST(LogicPlanTest, ForSelectionMergesOrRefuses) {
    Options options;
    struct Case {
        std::optional<double> a, b;
        std::optional<double> merged;
        bool levelsNote;
    };
    for (const auto& c : {Case{2.0, 2.1, 2.0, false}, Case{2.0, 2.2, {}, true}, Case{2.0, {}, {}, true},
                          Case{{}, {}, {}, false}}) {
        const auto result = LogicPlan::forSelection({planOf("A", c.a), planOf("B", c.b)}, options);
        ASSERT_TRUE(result.plan);
        EXPECT_EQ(result.plan->regionGainDb, c.merged);
        EXPECT_EQ(!result.plan->notes.empty() && result.plan->notes.back().starts_with("The tracks want different levels"),
                  c.levelsNote);
        EXPECT_EQ(result.plan->trackName, "A, B");
    }

    options.instrument.space = {Cleanup::Space::keep};
    const auto mixed = LogicPlan::forSelection({planOf("Vox", {}), planOf("Keys", {}, false, Kind::instrument)}, options);
    EXPECT_FALSE(mixed.plan);
    EXPECT_EQ(*mixed.refusal,
              "The selection mixes regions whose space is stripped (Vox) with regions whose space is kept (Keys). "
              "Logic strips a selection in one pass \u2014 select one kind at a time.");
    // An instrument that strips nothing only for want of long gaps merges.
    options.instrument.space = {Cleanup::Space::silence};
    EXPECT_TRUE(LogicPlan::forSelection({planOf("Vox", {}), planOf("Keys", {}, false, Kind::instrument)}, options).plan);
    EXPECT_EQ(*LogicPlan::forSelection({}, options).refusal, "Nothing selected to clean.");
}

TEST(LogicPlanTest, SummaryLines) {
    auto plan = planOf("Vox", 3.0);
    plan.stripSilence->preAttackSeconds = 0.02;
    plan.fadeInMs = 5;
    plan.fadeOutMs = 10;
    EXPECT_EQ(LogicPlan::summary(plan),
              "strip silence under \u221248 dBFS (0.56%) \u00B7 keep 20 ms before, 250 ms after \u00B7 fades 5/10 ms "
              "\u00B7 region gain +3.0 dB");
    plan.stripSilence->preAttackSeconds = 0.0995;
    EXPECT_NE(LogicPlan::summary(plan).find("keep 99 ms before"), std::string::npos);
    EXPECT_EQ(LogicPlan::summary(planOf("Vox", 3.0, false)), "nothing to strip \u00B7 region gain +3.0 dB");
    EXPECT_EQ(LogicPlan::summary(planOf("Vox", {}, false)), "nothing to strip");
}

TEST(LogicPlanTest, StripSilenceJsonNeedsAllFiveMembers) {
    const StripSilence value{0.56, 0.25, 0.02, 0.25, true};
    const auto json = Json::Value::parse(Cleanup::toJson(value).dump());
    EXPECT_EQ(Cleanup::stripSilenceFromJson(json), value);
    auto missing = json;
    missing.erase("searchZeroCrossings");
    EXPECT_THROW(Cleanup::stripSilenceFromJson(missing), Cleanup::DecodeFailure);
    auto mistyped = json;
    mistyped["thresholdPercent"] = "0.56";
    EXPECT_THROW(Cleanup::stripSilenceFromJson(mistyped), Cleanup::DecodeFailure);
}

// --- The phrase-gain plan ------------------------------------------------------------

class PhraseGainPlanTest : public ::testing::Test {
protected:
    PhraseGainPlanTest() {
        folder = std::filesystem::temp_directory_path() / ("phrase-plan-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (auto name : {"take.wav", "other.wav"}) std::ofstream(folder / name) << "x";
        analysis.sampleRate = rate;
        analysis.frames = 4000;
        analysis.segments = {{SegmentKind::phrase, 0, 1000}, {SegmentKind::gap, 1000, 2000},
                             {SegmentKind::phrase, 2000, 4000}};
        analysis.phraseGainsDb = {0, 1.5};
    }
    ~PhraseGainPlanTest() override { std::filesystem::remove_all(folder); }

    LogicArrangement::Region region(double start, const char* file, int64_t offset, int64_t length,
                                    bool muted = false) {
        return {start, folder / file, offset, length, muted};
    }

    std::filesystem::path folder;
    Analysis analysis;
};

TEST_F(PhraseGainPlanTest, RegionsKeepTheirNumbersAmongTheTracks) {
    EXPECT_EQ(*PhraseGainWriter::plan(analysis, folder / "take.wav", 2, LogicArrangement(120, {})).why,
              "The track has no region playing this take in the saved project.");
    // An unrelated region first in time: the take's regions are 1 and 2 of 3.
    const LogicArrangement arrangement(
        120, {{2, {region(10, "take.wav", 2000, 2000), region(0, "other.wav", 0, 500), region(5, "take.wav", 0, 2000)}}});
    const auto planned = PhraseGainWriter::plan(analysis, folder / "." / "take.wav", 2, arrangement);
    ASSERT_TRUE(planned.plan);
    EXPECT_EQ(planned.plan->regionCount, 3);
    ASSERT_EQ(planned.plan->regions.size(), 2u);
    EXPECT_EQ(planned.plan->regions[0].index, 1);
    EXPECT_EQ(planned.plan->regions[1].index, 2);
    EXPECT_DOUBLE_EQ(planned.plan->regions[0].seconds, 2.0);

    // A muted region of the take is not kept.
    const LogicArrangement muted(120, {{2, {region(0, "take.wav", 0, 4000, true)}}});
    EXPECT_FALSE(PhraseGainWriter::plan(analysis, folder / "take.wav", 2, muted).plan);

    analysis.phraseGainsDb = {0, 0, 0};
    EXPECT_EQ(*PhraseGainWriter::plan(analysis, folder / "take.wav", 2, arrangement).why, "No phrase needs moving.");
}

TEST_F(PhraseGainPlanTest, ARegionWithoutASpanIsCountedButNotPlanned) {
    constexpr auto biggest = std::numeric_limits<int64_t>::max();
    const LogicArrangement arrangement(120, {{1,
                                              {region(0, "take.wav", 0, -5), region(1, "take.wav", biggest - 10, 20),
                                               region(2, "take.wav", 0, 4000)}}});
    const auto planned = PhraseGainWriter::plan(analysis, folder / "take.wav", 1, arrangement);
    ASSERT_TRUE(planned.plan);
    EXPECT_EQ(planned.plan->regionCount, 3);
    ASSERT_EQ(planned.plan->regions.size(), 1u);
    EXPECT_EQ(planned.plan->regions[0].index, 2);
}

TEST(PhraseGainSummaryTest, CutsGainsAndRange) {
    using Piece = Cleanup::PhraseLevels::Piece;
    PhraseGainWriter::Plan plan;
    plan.regions = {{0, 3, 0, {Piece{0, 1, 0}, Piece{1, 2, -1.5}, Piece{2, 3, 2.0}}},
                    {3, 1, 1, {Piece{3, 4, 0}}},
                    {4, 1, 2, {}}};
    EXPECT_EQ(PhraseGainWriter::cutCount(plan), 2);
    EXPECT_EQ(PhraseGainWriter::gainCount(plan), 2);
    EXPECT_EQ(PhraseGainWriter::gainRange(plan), std::make_pair(-1.5, 2.0));
    plan.regions[0].pieces = {Piece{0, 1, 0}};
    EXPECT_FALSE(PhraseGainWriter::gainRange(plan));
}

}  // namespace
}  // namespace tavrel::test
