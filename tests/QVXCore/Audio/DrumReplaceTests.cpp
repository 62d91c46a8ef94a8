#include "QVXCore/Audio/DrumCharacters.h"
#include "QVXCore/Audio/DrumReplace.h"

#include "tests/QVXCore/Audio/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavrel::DrumReplace {
namespace {

using namespace test::drums;

// Lanes and their tables

TEST(DrumLaneTest, NotesFindTheirLanes) {
    struct Case {
        int note;
        std::optional<Lane> lane;
    };
    for (const auto& c : std::vector<Case>{{35, Lane::kick},
                                           {36, Lane::kick},
                                           {39, Lane::clap},
                                           {40, Lane::snare},
                                           {42, Lane::hat},
                                           {44, Lane::hat},
                                           {46, Lane::openHat},
                                           {50, Lane::tom},
                                           {59, Lane::cymbal},
                                           {54, std::nullopt},
                                           {34, std::nullopt}}) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(Lane::forNote(c.note), c.lane);
    }
}

TEST(DrumLaneTest, RawValuesWordsAndPhaseBands) {
    for (Lane lane : Lane::allCases()) EXPECT_EQ(Lane::fromRawValue(lane.rawValue()), lane);
    EXPECT_FALSE(Lane::fromRawValue("open_hat"));
    EXPECT_FALSE(Lane::fromRawValue("Kick"));
    EXPECT_EQ(Lane(Lane::openHat).word(), "open hat");
    EXPECT_EQ(Lane(Lane::openHat).rawValue(), "openHat");
    for (Lane lane : {Lane::hat, Lane::openHat, Lane::cymbal}) EXPECT_FALSE(lane.phaseBand());
    EXPECT_EQ(Lane(Lane::tom).phaseBand(), std::pair(60.0, 400.0));
    EXPECT_EQ(Lane(Lane::clap).roles(), (std::vector<TrackRole>{TrackRole::clap, TrackRole::snare}));
}

// Signal operations

double amplitudeThrough(bool highPass, double rate, double cutoff, double hz) {
    const auto input = tone(rate, hz, 1.0, 1e9);
    const auto out = biquad(input, highPass, rate, cutoff);
    return peakOf(out, out.size() / 2);
}

TEST(DrumSignalTest, BiquadIsThreeDecibelsDownAtItsCutOff) {
    for (double rate : {44100.0, 48000.0}) {
        EXPECT_NEAR(amplitudeThrough(false, rate, 1000, 1000), 1 / std::sqrt(2.0), 0.01);
        EXPECT_NEAR(amplitudeThrough(true, rate, 1000, 1000), 1 / std::sqrt(2.0), 0.01);
        EXPECT_NEAR(amplitudeThrough(false, rate, 1000, 100), 1.0, 0.01);
        EXPECT_LT(amplitudeThrough(true, rate, 1000, 100), 0.02);
    }
    EXPECT_TRUE(biquad({}, true, 44100, 100).empty());
}

TEST(DrumSignalTest, LowPassStageIsSkippedFromPoint475OfTheRate) {
    const auto input = noise(48000, 0.05, 10);
    struct Case {
        double rate;
        bool lowPassed;
    };
    // The hat band's 16 kHz edge: 0.475 × 33684 is just below it.
    for (const auto& c : std::vector<Case>{{32000, false}, {33684, false}, {33685, true}, {44100, true}}) {
        SCOPED_TRACE(c.rate);
        const auto highOnly = biquad(input, true, c.rate, 6000);
        const auto band = bandFilter(input, c.rate, 6000, 16000);
        EXPECT_EQ(band != highOnly, c.lowPassed);
        EXPECT_EQ(laneFilter(input, Lane::hat, c.rate), band);
    }
}

TEST(DrumSignalTest, WindowLevelsClampIntoThePrefix) {
    const std::vector<float> samples{1, 1, 1, 1};
    const auto prefix = energyPrefix(samples);
    ASSERT_EQ(prefix.size(), 5u);
    EXPECT_DOUBLE_EQ(windowRMS(0, 4, prefix), 1.0);
    // Only two of the four samples lie inside: the length still divides.
    EXPECT_DOUBLE_EQ(windowRMS(-2, 4, prefix), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(windowRMS(2, 4, prefix), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(windowRMS(1, 0, prefix), 0.0);
    EXPECT_EQ(rmsCurve(0, 4, 2, prefix, 2), (std::vector<float>{1, 1}));
    EXPECT_FALSE(loudestWindow(3, 3, 1, prefix, 1));
}

TEST(DrumSignalTest, EnvelopeHoldsItsPeakAndReadsSilenceOutside) {
    std::vector<float> burst(4410, 0.0f);
    for (std::size_t i = 0; i < 441; ++i) burst[i] = 1.0f;
    const auto values = envelope(burst, 0, 4410, 44100);
    ASSERT_EQ(values.size(), 4410u);
    for (std::size_t i = 1; i < values.size(); ++i) ASSERT_GE(values[i], values[i - 1]);
    // 10 ms into a 100 ms time constant: √(1 − e^(−0.1)).
    EXPECT_NEAR(values.back(), std::sqrt(1 - std::exp(-0.1)), 1e-3);
    const auto early = envelope(burst, -100, 100, 44100);
    EXPECT_EQ(early.back(), 0.0f);
    EXPECT_TRUE(envelope(burst, 0, 0, 44100).empty());
    EXPECT_EQ(envelopeLevel(burst, 0, 0, 44100), 0.0f);
}

TEST(DrumSignalTest, OnsetPickFindsTheStrongestRiseInsideTheSignal) {
    std::vector<float> samples(1000, 0.0f);
    for (std::size_t i = 600; i < 1000; ++i) samples[i] = 1.0f;
    const auto prefix = energyPrefix(samples);
    EXPECT_EQ(onsetPick(0, 999, 50, prefix), 600);
    EXPECT_EQ(onsetPick(-500, 400, 50, prefix), 0);  // no rise inside: the first index
    EXPECT_EQ(onsetPick(2000, 2500, 50, prefix), 999);  // empty: the lower end clamped
    EXPECT_EQ(onsetPick(-20, -10, 50, prefix), 0);
}

TEST(DrumSignalTest, StrikeWindowsStepAFifthOfFiveMilliseconds) {
    // A sharp burst at 2000: the loudest 5 ms window is the step just before
    // it (220 samples stepped by 44 at 44.1 kHz, 240 by 48 at 48 kHz), and the
    // onset search ends there.
    struct Case {
        double rate;
        std::size_t envelope;
        int64_t onset;
    };
    for (const auto& c : std::vector<Case>{{44100, 13230, 1980}, {48000, 14400, 1968}}) {
        SCOPED_TRACE(c.rate);
        auto sound = silence(c.rate, 0.1);
        mix(sound, noise(c.rate, 0.05, 0.002), 2000);
        const auto struck = strike(sound, Lane::hat, c.rate);
        ASSERT_TRUE(struck);
        EXPECT_EQ(struck->envelope.size(), c.envelope);
        EXPECT_EQ(struck->onset, c.onset);
        EXPECT_GT(struck->level, struck->envelope.back());  // broadband holds more than the hat band
        const auto level = strikeLevel(sound, Lane::hat, c.rate);
        ASSERT_TRUE(level);
        EXPECT_EQ(level->length, static_cast<int64_t>(c.envelope));
        EXPECT_EQ(level->level, struck->envelope.back());
    }
    EXPECT_FALSE(strike(silence(44100, 0.1), Lane::kick, 44100));
    // A hat has nothing in the kick's band.
    EXPECT_FALSE(strike(std::vector<float>(100, 0.0f), Lane::hat, 44100));
}

TEST(DrumSignalTest, HilbertTurnsASineAQuarterTurn) {
    const double rate = 48000;
    const auto sine = tone(rate, 200, 0.2, 1e9);
    const auto shifted = hilbert(sine);
    ASSERT_EQ(shifted.size(), sine.size());
    // H(sin) = −cos, away from the ends.
    for (std::size_t i = 2000; i < 7000; i += 97)
        EXPECT_NEAR(shifted[i], -std::cos(2 * std::numbers::pi * 200 * static_cast<double>(i) / rate), 0.02);
    EXPECT_EQ(hilbert(std::vector<float>{0.5f}), std::vector<float>{0.0f});
    EXPECT_TRUE(hilbert({}).empty());
}

// Characters

TEST(DrumCharacterTest, DistanceCountsPitchOnlyWhenBothHaveOne) {
    const DrumCharacter base{0.2, 100, -3, 36.0};
    struct Case {
        std::optional<double> a, b;
        double distance;
    };
    for (const auto& c : std::vector<Case>{{36.0, 49.0, 3.0},  // √(36 / 4)
                                           {36.0, 60.0, 3.0},
                                           {36.0, 40.0, 1.0},  // √(4 / 4)
                                           {36.0, std::nullopt, 0.0},
                                           {std::nullopt, std::nullopt, 0.0}}) {
        DrumCharacter a = base, b = base;
        a.pitch = c.a;
        b.pitch = c.b;
        EXPECT_NEAR(a.distance(b), c.distance, 1e-12);
    }
    // Three terms when one pitch is missing: √(d3² / 3).
    DrumCharacter a = base, b = base;
    b.click = -6;
    b.pitch.reset();
    EXPECT_NEAR(a.distance(b), 1 / std::sqrt(3.0), 1e-12);
    b.pitch = 36.0;
    EXPECT_NEAR(a.distance(b), 0.5, 1e-12);
}

TEST(DrumCharacterTest, JSONLeavesOutAnAbsentPitchAndRequiresTheRest) {
    const DrumCharacter character{0.25, 812.5, -4.5, std::nullopt};
    Json::Value json = character;
    EXPECT_FALSE(json.contains("pitch"));
    EXPECT_EQ(json.get<DrumCharacter>(), character);
    DrumCharacter kick{0.4, 60, -1, 33.5};
    EXPECT_EQ(Json::Value(kick).get<DrumCharacter>(), kick);
    json.erase("click");
    EXPECT_THROW((void)json.get<DrumCharacter>(), nlohmann::json::exception);
}

TEST(DrumCharacterTest, WindowsOfSixtyFourSamplesOrFewerHaveNone) {
    const auto sound = noise(44100, 0.01, 1e9);
    EXPECT_FALSE(measureCharacter(std::span(sound).first(64), Lane::snare, std::nullopt, 44100));
    EXPECT_TRUE(measureCharacter(std::span(sound).first(65), Lane::snare, std::nullopt, 44100));
    EXPECT_FALSE(measureCharacter(silence(44100, 0.1), Lane::snare, std::nullopt, 44100));
}

TEST(DrumCharacterTest, DecayClickAndCentroidOfAWindow) {
    const double rate = 44100;
    // A steady noise never falls: decay runs to the end of the curve.
    const auto steady = noise(rate, 0.1, 1e9);
    const auto flat = measureCharacter(steady, Lane::snare, std::nullopt, rate);
    ASSERT_TRUE(flat);
    const auto prefix = energyPrefix(steady);
    const auto curve = rmsCurve(0, static_cast<int64_t>(steady.size()) - 220, 44, prefix, 220);
    const auto peak = std::max_element(curve.begin(), curve.end()) - curve.begin();
    EXPECT_DOUBLE_EQ(flat->decay, 44.0 * static_cast<double>(static_cast<int64_t>(curve.size()) - peak) / rate);
    EXPECT_FALSE(flat->pitch);

    // All the energy in the first 10 ms: click about 0 dB.
    auto sharp = silence(rate, 0.1);
    mix(sharp, noise(rate, 0.008, 1e9), 0);
    EXPECT_NEAR(measureCharacter(sharp, Lane::snare, std::nullopt, rate)->click, 0, 0.01);
    // A soft attack with a long body.
    auto soft = silence(rate, 0.2);
    mix(soft, noise(rate, 0.2, 1e9), static_cast<int64_t>(0.05 * rate));
    EXPECT_LT(measureCharacter(soft, Lane::snare, std::nullopt, rate)->click, -20);

    // The snare's centroid counts only 180 to 4000 Hz, however loud the rest.
    auto mixed = tone(rate, 1000, 0.1, 1e9, 0.3f);
    mix(mixed, tone(rate, 8000, 0.1, 1e9), 0);
    mix(mixed, tone(rate, 60, 0.1, 1e9), 0);
    EXPECT_NEAR(measureCharacter(mixed, Lane::snare, std::nullopt, rate)->centroid, 1000, 40);
}

TEST(DrumCharacterTest, MedianHitTakesTheUpperMiddleOfAnEvenCount) {
    EXPECT_TRUE(medianHit({}).empty());
    // Each scaled to unit RMS first: 2s become 1s.
    const auto median = medianHit({{2, 2, 2, 2}, {-1, -1, -1, -1}});
    EXPECT_EQ(median, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(medianHit({{3, -3}, {0, 0}, {1, 1}}), (std::vector<float>{1, 0}));
}

TEST(DrumCharacterTest, KickPitchNeedsSixtyMillisecondsHeldAfterTheFirstEighty) {
    const double rate = 44100;
    struct Case {
        double heldAfter80ms;
        bool found;
    };
    for (const auto& c : std::vector<Case>{{0.075, true}, {0.045, false}, {0.3, true}}) {
        SCOPED_TRACE(c.heldAfter80ms);
        auto kick = tone(rate, 55, 0.08 + c.heldAfter80ms, 1e9);
        kick.resize(static_cast<std::size_t>(0.6 * rate), 0.0f);
        const auto pitch = kickPitch(kick, rate);
        ASSERT_EQ(pitch.has_value(), c.found);
        if (pitch) {
            EXPECT_NEAR(*pitch, 33.0, 0.3);  // 55 Hz
        }
    }
    // A sustained part 30 dB under the peak sample has no pitch.
    auto quiet = tone(rate, 55, 0.4, 1e9, 0.02f);
    quiet[100] = 1.0f;
    EXPECT_FALSE(kickPitch(quiet, rate));
    EXPECT_FALSE(kickPitch(silence(rate, 0.4), rate));
}

TEST(DrumCharacterTest, LaneWindowFollowsHitWindowsOrGaps) {
    const double rate = 44100;
    auto beat = silence(rate, 1.0);
    const auto snare = noise(rate, 0.08, 0.02);
    for (int64_t at : {4410, 8820, 22050}) mix(beat, snare, at);
    struct Case {
        std::vector<Hit> hits;
        int64_t window;
    };
    for (const auto& c : std::vector<Case>{
             {{{4410, 1, 0}}, 13230},                    // one hit, no window: 300 ms
             {{{4410, 1, 0}, {8820, 1, 0}}, 3969},       // 100 ms apart: 90 ms
             {{{22050, 1, 0}, {4410, 1, 0}}, 13230},  // 400 ms apart: capped at 300 ms
             {{{4410, 1, 2000}, {8820, 1, 900}}, 1323},  // raised to 30 ms
             {{{4410, 1, 2000}, {8820, 1, 0}}, 2000},
             {{{4410, 1, 90000}}, 13230},
         }) {
        const auto measured = hitsCharacter(c.hits, Lane::snare, beat, rate);
        ASSERT_TRUE(measured);
        EXPECT_EQ(measured->window, c.window);
    }
    // Hits 10 ms apart leave a window of 9 ms: too short to measure.
    EXPECT_FALSE(hitsCharacter(std::vector<Hit>{{4410, 1, 0}, {4851, 1, 0}}, Lane::snare, beat, rate));
    EXPECT_FALSE(hitsCharacter({}, Lane::snare, beat, rate));
}

TEST(DrumCharacterTest, AKickLaneAndItsOneShotMeasureAlike) {
    const double rate = 48000;
    const auto kick = tone(rate, 55, 0.5, 0.15);
    auto beat = silence(rate, 2.0);
    for (int64_t at : {0, 24000, 48000, 72000}) mix(beat, kick, at + 100);
    // Hits where the lane's onset search would put them: on the strike.
    const int64_t onset = strike(kick, Lane::kick, rate)->onset;
    std::vector<Hit> hits;
    for (int64_t at : {0, 24000, 48000, 72000}) hits.push_back({at + 100 + onset, 1, 0});
    const auto lane = hitsCharacter(hits, Lane::kick, beat, rate);
    ASSERT_TRUE(lane);
    ASSERT_TRUE(lane->character.pitch);
    EXPECT_NEAR(*lane->character.pitch, 33.0, 0.5);
    const auto shot = oneShotCharacter(kick, Lane::kick, lane->window, rate);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(shot->pitch);
    EXPECT_LT(lane->character.distance(*shot), 0.1);
    // A hat one-shot struck as a hat has no pitch.
    const auto hat = oneShotCharacter(noise(rate, 0.1, 0.02), Lane::hat, lane->window, rate);
    ASSERT_TRUE(hat);
    EXPECT_FALSE(hat->pitch);
    EXPECT_FALSE(oneShotCharacter(silence(rate, 0.2), Lane::kick, lane->window, rate));
}

TEST(DrumCharacterTest, RingAndTail) {
    const double rate = 44100;
    // Within 30 dB for the whole 1.5 s: the ring is the measured curve.
    const auto held = tone(rate, 1000, 2.0, 1e9);
    const auto ring = analyzeLane(held, Lane::snare, rate);
    ASSERT_TRUE(ring);
    const auto struck = strike(held, Lane::snare, rate);
    const auto end = std::min<int64_t>(static_cast<int64_t>(held.size()), struck->onset + 66150);
    const auto points = static_cast<double>((end - 220 - struck->onset + 43) / 44);
    const auto peakAt = [&] {
        const auto prefix = energyPrefix(laneFilter(held, Lane::snare, rate));
        const auto curve = rmsCurve(struck->onset, end - 220, 44, prefix, 220);
        return static_cast<double>(std::max_element(curve.begin(), curve.end()) - curve.begin());
    }();
    EXPECT_DOUBLE_EQ(ring->ring, 44 * (points - peakAt) / rate);
    EXPECT_DOUBLE_EQ(ring->tail, 0.0);

    // An exponential fall of 8.69 dB per time constant: 20 dB to 40 dB takes 2.3 of them.
    const auto decaying = analyzeLane(tone(rate, 1000, 2.0, 0.1), Lane::snare, rate);
    ASSERT_TRUE(decaying);
    EXPECT_NEAR(decaying->ring, 0.345, 0.02);
    EXPECT_NEAR(decaying->tail, 0.230, 0.02);

    const std::vector<float> curve{1, 0.5, 0.05, 0.01};
    const auto fall = fallTime(curve, 0, 44, -20, 44100);
    EXPECT_EQ(fall.points, 2);
    EXPECT_DOUBLE_EQ(fall.seconds, 2 * 44 / 44100.0);
    EXPECT_EQ(fallTime(curve, 0, 44, -60, 44100).points, 4);
}

}  // namespace
}  // namespace tavrel::DrumReplace
