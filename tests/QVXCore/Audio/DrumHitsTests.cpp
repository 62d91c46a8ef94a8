#include "QVXCore/Audio/DrumHits.h"

#include "tests/QVXCore/Audio/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::DrumReplace {
namespace {

using namespace test::drums;
using AudioToMIDI::Note;

Note note(double onset, int pitch, int velocity = 100) { return Note{onset, onset + 0.05, pitch, velocity, false}; }

TEST(DrumHitsTest, LaneOnsetsInCaseOrderAndSorted) {
    const std::vector<Note> notes{note(0.5, 38), note(0.2, 36), note(0.1, 38), note(0.3, 54), note(0.4, 42)};
    const auto lanes = laneOnsets(notes);
    ASSERT_EQ(lanes.size(), 3u);
    EXPECT_EQ(lanes[0].lane, Lane::kick);
    EXPECT_EQ(lanes[1].lane, Lane::snare);
    EXPECT_EQ(lanes[1].onsets, (std::vector<double>{0.1, 0.5}));
    EXPECT_EQ(lanes[2].lane, Lane::hat);
}

TEST(DrumHitsTest, WindowsRunToTheNextOnsetBeyondFifteenMilliseconds) {
    const double rate = 44100;
    const auto beat = noise(rate, 2.0, 1e9);
    struct Case {
        std::vector<double> times;
        std::optional<std::vector<double>> ends;
        std::vector<int64_t> windows;
    };
    for (const auto& c : std::vector<Case>{
             {{1.0}, std::nullopt, {13230}},                     // the last: 300 ms
             {{1.0, 1.02}, std::nullopt, {882, 13230}},          // 20 ms later: 20 ms
             {{1.0, 1.012, 1.05}, std::nullopt, {2205, 1676, 13230}},  // 12 ms later is passed over
             {{1.0, 1.3}, std::vector<double>{1.005, 1.9}, {441, 13230}},  // never below 10 ms
             {{1.0}, std::vector<double>{std::numeric_limits<double>::infinity()}, {13230}},
         }) {
        const auto ends = c.ends ? std::optional<std::span<const double>>(*c.ends) : std::nullopt;
        const auto hits = laneHits(c.times, Lane::snare, beat, false, ends, rate);
        std::vector<int64_t> windows;
        for (const auto& hit : hits) windows.push_back(hit.window);
        EXPECT_EQ(windows, c.windows);
    }
}

TEST(DrumHitsTest, TimesOutsideTheAudioGiveNoHit) {
    const double rate = 48000;
    const auto beat = noise(rate, 1.0, 1e9);
    const std::vector<double> times{-0.1, 0.5, 1.0, 0.99999};
    const auto hits = laneHits(times, Lane::hat, beat, false, std::nullopt, rate);
    ASSERT_EQ(hits.size(), 1u);  // 1.0 s and 0.99999 s round to the sample count
    EXPECT_EQ(hits[0].frame, 24000);
}

TEST(DrumHitsTest, RefiningSearchesThirtyMillisecondsEitherSide) {
    const double rate = 44100;
    struct Case {
        double burstAfter;  // seconds after the note time
        int64_t frame;
    };
    // Just past the search, the edge is as close as it gets.
    for (const auto& c : std::vector<Case>{{0.025, 44100 + 1102}, {0.031, 44100 + 1323}, {-0.02, 44100 - 882}}) {
        SCOPED_TRACE(c.burstAfter);
        auto beat = silence(rate, 2.0);
        mix(beat, noise(rate, 0.1, 0.01), static_cast<int64_t>(std::lround((1.0 + c.burstAfter) * rate)));
        const std::vector<double> times{1.0};
        const auto refined = laneHits(times, Lane::hat, beat, true, std::nullopt, rate);
        ASSERT_EQ(refined.size(), 1u);
        EXPECT_NEAR(static_cast<double>(refined[0].frame), static_cast<double>(c.frame), 3);
        EXPECT_EQ(laneHits(times, Lane::hat, beat, false, std::nullopt, rate)[0].frame, 44100);
    }
}

TEST(DrumHitsTest, LevelsStayWithinTwelveDecibelsOfTheMedian) {
    const double rate = 44100;
    auto beat = silence(rate, 3.0);
    const auto snare = noise(rate, 0.2, 0.05);
    mix(beat, snare, 22050, 0.001f);  // 60 dB down
    mix(beat, snare, 44100, 0.5f);
    mix(beat, snare, 66150, 0.5f);
    mix(beat, snare, 88200, 1.0f);
    const std::vector<double> times{0.5, 1.0, 1.5, 2.0, 2.8};  // the last falls on silence
    const auto hits = laneHits(times, Lane::snare, beat, false, std::nullopt, rate);
    ASSERT_EQ(hits.size(), 5u);
    const float median = hits[2].level;
    EXPECT_GT(median, 0);
    for (const auto& hit : hits) {
        EXPECT_LE(hit.level, median * 3.981072f * 1.0001f);
        EXPECT_GE(hit.level, median / 3.981072f * 0.9999f);
    }
    EXPECT_NEAR(hits[0].level, median / 3.981072f, 1e-6);
    EXPECT_NEAR(hits[4].level, median / 3.981072f, 1e-6);  // silence raised too
    EXPECT_NEAR(hits[3].level / hits[2].level, 2.0, 0.05);  // 6 dB is left as it is

    // All silent: nothing to lift them to.
    for (const auto& hit : laneHits(times, Lane::snare, silence(rate, 3.0), false, std::nullopt, rate))
        EXPECT_EQ(hit.level, 0.0f);
}

TEST(DrumHitsTest, MergingKeepsTheLouderOfHitsUnderTwentyMillisecondsApart) {
    const double rate = 44100;
    struct Case {
        std::vector<Hit> hits;
        std::vector<Hit> merged;
    };
    const Hit a{1000, 0.5f, 800}, louder{1000 + 838, 0.7f, 900}, same{1000 + 838, 0.5f, 900},
        apart{1000 + 882, 0.7f, 900};
    for (const auto& c : std::vector<Case>{{{a, louder}, {louder}},          // 19 ms
                                           {{louder, a}, {louder}},          // sorted first
                                           {{a, same}, {a}},                 // equal: the first stays
                                           {{a, apart}, {a, apart}},         // 20 ms
                                           {{}, {}}}) {
        EXPECT_EQ(mergeHits(c.hits, rate), c.merged);
    }
}

TEST(DrumHitsTest, CymbalsWithAKickAreCappedAtTheirVelocityShare) {
    const double rate = 44100;
    auto beat = silence(rate, 3.0);
    const auto cymbal = noise(rate, 0.3, 0.1, 1.0f, 3);
    const auto kick = tone(rate, 55, 0.3, 0.1);
    // Three cymbals alone at velocity 100 and one, played at 50, 10 ms from a
    // kick whose bleed makes it as loud as the others.
    for (double t : {0.5, 1.0, 1.5, 2.0}) mix(beat, cymbal, static_cast<int64_t>(t * rate));
    mix(beat, kick, static_cast<int64_t>(2.01 * rate));
    std::vector<Note> notes{note(0.5, 49), note(1.0, 49), note(1.5, 49), note(2.0, 49, 50), note(2.01, 36)};
    std::vector<Note> cymbals(notes.begin(), notes.begin() + 4);

    const auto plain = laneHits(std::vector<double>{0.5, 1.0, 1.5, 2.0}, Lane::cymbal, beat, false, std::nullopt, rate);
    const auto capped = noteHits(Lane::cymbal, cymbals, notes, std::nullopt, beat, false, rate);
    ASSERT_EQ(capped.size(), 4u);
    std::vector<float> ratios{plain[0].level / 100, plain[1].level / 100, plain[2].level / 100};
    std::sort(ratios.begin(), ratios.end());
    EXPECT_FLOAT_EQ(capped[3].level, std::min(plain[3].level, 50 * ratios[1] * 1.4125376f));
    EXPECT_LT(capped[3].level, plain[3].level * 0.8f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(capped[i], plain[i]);

    // A kick is never capped, whatever plays with it.
    const std::vector<Note> kicks{note(2.01, 36)};
    const std::vector<Note> withCymbal{note(2.0, 49), note(2.01, 36)};
    EXPECT_EQ(noteHits(Lane::kick, kicks, withCymbal, std::nullopt, beat, false, rate),
              laneHits(std::vector<double>{2.01}, Lane::kick, beat, false, std::nullopt, rate));

    // A note outside the audio turns the cap off for the lane.
    auto outside = cymbals;
    outside.push_back(note(5.0, 49));
    auto all = notes;
    all.push_back(note(5.0, 49));
    const auto uncapped = noteHits(Lane::cymbal, outside, all, std::nullopt, beat, false, rate);
    ASSERT_EQ(uncapped.size(), 4u);
    EXPECT_EQ(uncapped[3].level, plain[3].level);
}

TEST(DrumHitsTest, DetectLanesEndsWindowsAtAnyLaneAndListsEmptyLanes) {
    const double rate = 48000;
    auto beat = silence(rate, 2.0);
    const auto snare = noise(rate, 0.15, 0.04);
    mix(beat, snare, 24000);
    mix(beat, snare, 24000 + 864);  // a flam 18 ms later
    const std::vector<Note> notes{note(0.5, 38), note(0.518, 38), note(0.6, 36), note(3.0, 42)};
    const auto lanes = detectLanes(notes, beat, false, rate);
    ASSERT_EQ(lanes.size(), 3u);
    EXPECT_EQ(lanes[0].lane, Lane::kick);
    EXPECT_EQ(lanes[1].lane, Lane::snare);
    ASSERT_EQ(lanes[1].hits.size(), 1u);  // the flam merged
    EXPECT_EQ(lanes[2].lane, Lane::hat);
    EXPECT_TRUE(lanes[2].hits.empty());
    // The louder is the second stroke, measured up to the kick 82 ms on.
    EXPECT_EQ(lanes[1].hits[0].frame, 24864);
    EXPECT_EQ(lanes[1].hits[0].window, 3936);
}

TEST(DrumHitsTest, SimilarHitsKeepTheirDistance) {
    const double rate = 44100;
    auto beat = silence(rate, 3.0);
    const auto snare = noise(rate, 0.15, 0.03, 1.0f, 11);
    std::vector<int64_t> placed;
    for (double t : {0.25, 0.75, 1.25, 1.75, 2.25, 2.5}) {
        placed.push_back(static_cast<int64_t>(t * rate));
        mix(beat, snare, placed.back());
    }
    // Different noise at 2.0 s: not the same sound.
    mix(beat, noise(rate, 0.15, 0.03, 1.0f, 99), static_cast<int64_t>(2.0 * rate));

    const int64_t clicked = placed[0];
    const std::vector<int64_t> known{placed[1]};
    const auto found = similarity(clicked, Lane::snare, beat, known, rate, 0.8);
    ASSERT_EQ(found.size(), 4u);
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(static_cast<double>(found[i]), placed[i + 2], 3);
    const int64_t near = static_cast<int64_t>(0.02 * rate);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_GE(std::abs(found[i] - clicked), near);
        EXPECT_GE(std::abs(found[i] - known[0]), near);
        if (i > 0) {
            EXPECT_GE(found[i] - found[i - 1], static_cast<int64_t>(0.03 * rate));
        }
    }

    // A template that does not fit finds nothing.
    EXPECT_TRUE(similarity(10, Lane::snare, beat, {}, rate, 0.5).empty());
    EXPECT_TRUE(similarity(static_cast<int64_t>(beat.size()) - 100, Lane::snare, beat, {}, rate, 0.5).empty());
    EXPECT_TRUE(similarity(22050, Lane::snare, silence(rate, 1.0), {}, rate, 0.5).empty());
}

TEST(DrumHitsTest, SimilarHitsCloserThanThirtyMillisecondsKeepTheBetter) {
    const double rate = 48000;
    auto beat = silence(rate, 2.0);
    const auto snare = noise(rate, 0.2, 0.05, 1.0f, 5);
    mix(beat, snare, 12000);
    mix(beat, snare, 48000);
    mix(beat, snare, 48000 + 1100, 0.5f);  // 23 ms later, on top of the first's tail
    const auto found = similarity(12000, Lane::snare, beat, {}, rate, 0.3);
    ASSERT_FALSE(found.empty());
    for (std::size_t i = 1; i < found.size(); ++i) EXPECT_GE(found[i] - found[i - 1], 1440);
    EXPECT_NEAR(static_cast<double>(found.front()), 48000, 3);
}

}  // namespace
}  // namespace tavrel::DrumReplace
