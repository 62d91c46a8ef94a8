// Drum detection, levels, velocities, tempo and hit notes on hand-made
// activation and band matrices, without the runtime.
#include "Engine/DrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace tavrel::test::engine {
namespace {

using v2m::DrumSettings;

DrumSettings settingsOf(std::vector<std::string> classes, std::map<std::string, int32_t> notes = {},
                        double snareClapBoth = -1.0) {
    DrumSettings s;
    s.path = "/m/kit.json";
    s.thresholds.assign(classes.size(), 0.5);
    s.classes = std::move(classes);
    s.outputGm = std::move(notes);
    s.snareClapBoth = snareClapBoth;
    return s;
}

// T x C activations, zero but for the given (frame, class, value).
std::vector<float> activations(int64_t frames, std::size_t classes,
                               const std::vector<std::tuple<int, std::size_t, float>>& cells) {
    std::vector<float> y(static_cast<std::size_t>(frames) * classes, 0.0f);
    for (const auto& [frame, cls, value] : cells) y[static_cast<std::size_t>(frame) * classes + cls] = value;
    return y;
}

TEST(EngineDrumDetection, FramesOfTenMilliseconds) {
    EXPECT_EQ(v2m::drumFrameCount(440), 1);
    EXPECT_EQ(v2m::drumFrameCount(441), 2);
    EXPECT_EQ(v2m::drumFrameCount(44100), 101);
}

TEST(EngineDrumDetection, PeaksOfOneClass) {
    const auto s = settingsOf({"kick"});
    struct Case {
        std::vector<std::tuple<int, std::size_t, float>> cells;
        std::vector<int32_t> peaks;
    };
    const Case cases[] = {
        {{{10, 0, 0.9f}, {13, 0, 0.9f}}, {10, 13}},                 // 3 apart: both
        {{{10, 0, 0.9f}, {12, 0, 0.9f}}, {10}},                     // 2 apart: the first
        {{{10, 0, 0.8f}, {11, 0, 0.8f}, {12, 0, 0.8f}}, {10}},      // a plateau keeps its first frame
        {{{10, 0, 0.4f}}, {}},                                      // under the threshold
        {{{0, 0, 0.9f}, {19, 0, 0.9f}}, {0, 19}},                   // first and last frames
    };
    for (const Case& c : cases) {
        const auto peaks = v2m::drumPeaks(s, activations(20, 1, c.cells), 20);
        EXPECT_EQ(peaks[0], c.peaks) << c.cells.size();
    }
}

TEST(EngineDrumDetection, OneHitPerHiHatGroup) {
    const auto s = settingsOf({"hihat_closed", "hihat_open"});
    struct Case {
        std::vector<std::tuple<int, std::size_t, float>> cells;
        std::vector<int32_t> closed, open;
    };
    const Case cases[] = {
        {{{100, 0, 0.7f}, {102, 1, 0.9f}}, {}, {102}},
        {{{100, 0, 0.9f}, {102, 1, 0.7f}}, {100}, {}},
        {{{100, 0, 0.7f}, {103, 1, 0.9f}}, {100}, {103}},
        // 100 and 102 group; 104 begins the next group.
        {{{100, 0, 0.9f}, {102, 1, 0.8f}, {104, 0, 0.6f}}, {100, 104}, {}},
    };
    for (const Case& c : cases) {
        const auto peaks = v2m::drumPeaks(s, activations(200, 2, c.cells), 200);
        EXPECT_EQ(peaks[0], c.closed);
        EXPECT_EQ(peaks[1], c.open);
    }
}

TEST(EngineDrumDetection, SnareAndClapRule) {
    struct Case {
        double both;
        float clap;
        std::vector<int32_t> claps;
    };
    const Case cases[] = {
        {-1.0, 0.55f, {50}},  // the rule is off
        {0.0, 0.55f, {50}},   // every pair kept
        {0.5, 0.45f, {}},     // the smaller of the two under 0.5: snare only
        {0.5, 0.6f, {50}},
    };
    for (const Case& c : cases) {
        const auto s = settingsOf({"snare", "clap"}, {}, c.both);
        const auto peaks = v2m::drumPeaks(s, activations(100, 2, {{50, 0, 0.9f}, {50, 1, c.clap}}), 100);
        EXPECT_EQ(peaks[0], std::vector<int32_t>{50}) << c.both << " " << c.clap;
        EXPECT_EQ(peaks[1], c.claps) << c.both << " " << c.clap;
    }
    // A clap alone in its group stays.
    const auto s = settingsOf({"snare", "clap"}, {}, 0.5);
    EXPECT_EQ(v2m::drumPeaks(s, activations(100, 2, {{50, 1, 0.55f}}), 100)[1], std::vector<int32_t>{50});
}

// Hits as spikes in the activations, with the given rises of their family's
// band curve, 10 frames apart from frame 10.
class EngineDrumLevels : public ::testing::Test {
protected:
    const v2m::Filterbank bank = v2m::makeFilterbank();

    std::size_t bandAt(double hz) const {
        std::size_t b = 0;
        while (bank.centres[b] < hz) ++b;
        return b;
    }

    struct Hit {
        std::size_t cls;
        double rise;
    };
    std::vector<v2m::DrumEvent> events(const DrumSettings& s, const std::vector<Hit>& hits, bool gate) {
        const int64_t frames = 10 * static_cast<int64_t>(hits.size()) + 20;
        std::vector<std::tuple<int, std::size_t, float>> cells;
        std::vector<double> bands(static_cast<std::size_t>(frames) * 84, 0.0);
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const int frame = 10 + 10 * static_cast<int>(i);
            cells.emplace_back(frame, hits[i].cls, 0.9f);
            const double hz = s.classes[hits[i].cls] == "kick" ? 50.0 : 200.0;
            bands[static_cast<std::size_t>(frame) * 84 + bandAt(hz)] = hits[i].rise;
        }
        const auto y = activations(frames, s.classes.size(), cells);
        return v2m::drumEvents(s, bank, bands, y, frames, v2m::drumPeaks(s, y, frames), gate);
    }
};

std::vector<int32_t> velocities(const std::vector<v2m::DrumEvent>& events) {
    std::vector<int32_t> out;
    for (const auto& e : events) out.push_back(e.velocity);
    return out;
}

TEST_F(EngineDrumLevels, LevelsAndVelocitiesUnderThePoolsPercentile) {
    const auto s = settingsOf({"kick"}, {{"kick", 36}});
    std::vector<Hit> hits(20, Hit{0, 1.0});
    for (const double rise : {1e-2, 1e-3, 1e-4, 1e-7, 0.0}) hits.push_back({0, rise});
    const auto e = events(s, hits, false);
    ASSERT_EQ(e.size(), 25u);
    EXPECT_DOUBLE_EQ(e[0].time, 0.10);
    EXPECT_DOUBLE_EQ(e[0].levelDb, 0.0);
    EXPECT_DOUBLE_EQ(e[24].levelDb, -120.0);  // no rise
    const std::vector<int32_t> all = velocities(e);
    const std::vector<int32_t> tail(all.begin() + 19, all.end());
    EXPECT_EQ(tail, (std::vector<int32_t>{127, 13, 4, 1, 1, 1}));
}

TEST_F(EngineDrumLevels, GateDropsHitsFarUnderTheirClass) {
    auto s = settingsOf({"kick", "snare"}, {{"kick", 36}, {"snare", 38}});
    std::vector<Hit> hits(20, Hit{0, 1.0});
    hits.push_back({0, 0.009});  // 41 dB under
    hits.push_back({0, 0.011});  // 39 dB under
    hits.push_back({1, 1e-5});   // the snare's only hit
    EXPECT_EQ(events(s, hits, true).size(), 23u);  // no "gate_db": no gate
    s.hasGate = true;
    EXPECT_EQ(events(s, hits, false).size(), 23u);  // not asked for
    EXPECT_EQ(events(s, hits, true).size(), 22u);
}

TEST_F(EngineDrumLevels, ClassesOfOneNoteShareAScale) {
    const auto s = settingsOf({"kick", "snare"}, {{"kick", 36}, {"snare", 36}});
    std::vector<Hit> hits(20, Hit{0, 1.0});
    hits.push_back({1, 0.01});
    const auto e = events(s, hits, false);
    EXPECT_EQ(e.back().classIndex, 1);
    EXPECT_EQ(e.back().velocity, 13);
}

TEST_F(EngineDrumLevels, ClassWithoutLoudnessBandNamesClassAndSidecar) {
    const auto s = settingsOf({"kick", "cowbell"});
    try {
        events(s, {{0, 1.0}, {1, 1.0}}, false);
        FAIL() << "no failure";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "the class \"cowbell\" of /m/kit.json has no loudness band");
    }
    EXPECT_NO_THROW(events(s, {{0, 1.0}}, false));  // no hit, no band needed
}

TEST(EngineDrumTempo, CallersTempoAndEstimates) {
    v2m::DrumAnalysis a;
    a.classes = {"kick"};
    const std::vector<float> zeros(1000, 0.0f);
    v2m::drumTempo(a, zeros, 1000, 441000, {97.0, true, false});
    EXPECT_EQ(a.tempo, 97.0);
    EXPECT_EQ(a.bars, 0);
    v2m::drumTempo(a, zeros, 1000, 441000, {0.0, false, false});
    EXPECT_EQ(a.tempo, 60.0);  // every score 0: the first candidate stays

    // Kicks every 50 frames (0.5 s) read as 120 beats per minute.
    std::vector<float> y(1000, 0.0f);
    for (int t = 0; t < 1000; t += 50) y[t] = 1.0f;
    a.events = {{0.26, 0, 100, 0.0}, {0.51, 0, 100, 0.0}};
    v2m::drumTempo(a, y, 1000, 441000, {0.0, false, false});
    EXPECT_EQ(a.tempo, 120.0);
    EXPECT_NEAR(a.phase, 0.01, 1e-9);  // 10 ms after the sixteenth grid
}

TEST(EngineDrumTempo, BarSnap) {
    struct Case {
        double estimate;
        std::size_t count;
        double tempo;
        int32_t bars;
    };
    const Case cases[] = {
        {95.5, 441000, 96.0, 4},   // a 10 s loop
        {90.0, 441000, 90.0, 0},   // nothing within 2 %
        {120.0, 441000, 120.0, 5},
        {100.0, 0, 100.0, 0},
    };
    for (const Case& c : cases) {
        const auto [tempo, bars] = v2m::barSnap(c.estimate, c.count);
        EXPECT_DOUBLE_EQ(tempo, c.tempo) << c.estimate;
        EXPECT_EQ(bars, c.bars) << c.estimate;
    }
}

TEST(EngineDrumNotes, RecordsPerNote) {
    v2m::DrumAnalysis a;
    a.classes = {"kick", "snare", "rim"};
    a.gmNotes = {36, 38, 0};
    a.events = {{1.000, 0, 100, 0}, {1.005, 0, 90, 0}, {1.010, 2, 80, 0}, {1.030, 0, 70, 0},
                {1.042, 0, 60, 0},  {1.200, 1, 50, 0}};
    const auto r = v2m::drumNotes(a, 0.05);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], (v2m::NoteRecord{1.000, 1.030, 36, 100}));  // 5 ms later: dropped; cut at the next kick
    EXPECT_EQ(r[1], (v2m::NoteRecord{1.030, 1.042, 36, 70}));   // 12 ms apart: kept
    EXPECT_DOUBLE_EQ(r[2].end, 1.042 + 0.05);
    EXPECT_EQ(r[3].pitch, 38);
}

}  // namespace
}  // namespace tavrel::test::engine
