#include "QVXCore/Audio/MonoLine.h"

#include "AudioModelsSupport.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using AudioToMIDI::Note;

// A pitch track of frames: pitch, confidence and level each.
struct Track {
    std::vector<double> pitches, confidences, levels;
    void add(int frames, double pitch, double confidence = 0.9, double level = -20) {
        for (int i = 0; i < frames; ++i) {
            pitches.push_back(pitch);
            confidences.push_back(confidence);
            levels.push_back(level);
        }
    }
    std::vector<Note> segment() const { return MonoLine::segment(pitches, confidences, levels); }
};

TEST(MonoLineTest, AVoicedRunBecomesANoteFromEightFrames) {
    for (int frames : {7, 8}) {
        Track track;
        track.add(5, 60, 0.1);
        track.add(frames, 60);
        track.add(5, 60, 0.1);
        EXPECT_EQ(track.segment().size(), frames == 8 ? 1u : 0u) << frames;
    }
    Track eight;
    eight.add(8, 60.4);
    EXPECT_EQ(eight.segment().front(), (Note{0.0, 0.08, 60, 127, false}));
}

TEST(MonoLineTest, AnOffPitchStretchSplitsTheNoteFromFourFrames) {
    for (int away : {3, 4}) {
        Track track;
        track.add(10, 60);
        track.add(away, 62);
        track.add(12, 60);
        const auto notes = track.segment();
        ASSERT_FALSE(notes.empty()) << away;
        if (away == 3) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NEAR(notes[0].offset, 0.25, 1e-9);
        } else {
            ASSERT_EQ(notes.size(), 2u);
            EXPECT_NEAR(notes[0].offset, 0.10, 1e-9) << "split at the first off-pitch frame";
            EXPECT_EQ(notes[1].pitch, 60);
        }
    }
    // A rise reaching 9 dB over three frames is a new attack at the same
    // pitch, from the frame where it does; 8.9 dB is not.
    for (double step : {3.0, 8.9 / 3}) {
        Track attack;
        attack.add(12, 60, 0.9, -20);
        for (int i = 1; i <= 3; ++i) attack.add(1, 60, 0.9, -20 + step * i);
        attack.add(10, 60, 0.9, -20 + step * 3);
        EXPECT_EQ(attack.segment().size(), step == 3.0 ? 2u : 1u) << step;
    }
    Track attack;
    attack.add(12, 60, 0.9, -20);
    attack.add(1, 60, 0.9, -17);
    attack.add(1, 60, 0.9, -14);
    attack.add(10, 60, 0.9, -11);
    const auto notes = attack.segment();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NEAR(notes[1].onset, 0.14, 1e-9);
    EXPECT_EQ(notes[1].velocity, 127);
    EXPECT_EQ(notes[0].velocity, static_cast<int>(std::round(std::pow(10.0, -3.0 / 40) * 127))) << "its loudest frame";
}

TEST(MonoLineTest, TheLineReplacesTheEngineOnlyWhenConfidentAndFollowsItsOctaves) {
    const std::vector<Note> engine = {{0.0, 0.2, 48, 100, false}};
    for (double confidence : {0.29, 0.3}) {
        Track track;
        track.add(20, 60, confidence);
        const auto notes = MonoLine::line(track.pitches, track.confidences, track.levels, engine);
        if (confidence < 0.3) {
            EXPECT_EQ(notes, engine);
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].pitch, 48) << "twelve semitones over the engine's note";
        }
    }
    Track fifth;
    fifth.add(20, 55);
    EXPECT_EQ(MonoLine::line(fifth.pitches, fifth.confidences, fifth.levels, engine).front().pitch, 55);
    EXPECT_EQ(MonoLine::line({}, {}, {}, engine), engine);
}

TEST(MonoLineTest, ALoudSlideBetweenNotesMakesAGlide) {
    struct Case {
        int to;
        double secondOnset;
        bool glide;
    };
    for (const Case& c : {Case{67, 0.25, true}, Case{67, 0.40, false}, Case{64, 0.25, false}}) {
        Track track;
        track.add(20, 60);
        const int steps = c.to - 60 - 1;
        for (int i = 1; i <= steps; ++i) track.add(1, 60 + i);
        track.add(static_cast<int>(c.secondOnset * 100) + 30 - 20 - steps, c.to);
        const std::vector<Note> notes = {{0.0, 0.2, 60, 100, true}, {c.secondOnset, 0.6, c.to, 100, false}};
        const auto glided = MonoLine::glides(notes, track.pitches, track.levels);
        EXPECT_FALSE(glided[0].glide);
        EXPECT_EQ(glided[1].glide, c.glide) << c.to << " at " << c.secondOnset;
        if (c.glide) {
            EXPECT_NEAR(glided[0].offset, 0.2, 1e-9);
            EXPECT_NEAR(glided[1].onset, 0.2, 1e-9);
        }
    }
}

TEST(MonoLineTest, LevelsAreThirtyMillisecondWindowsEveryTen) {
    const std::vector<float> second(16000, 0.5f);
    const auto levels = MonoLine::levels(second, 16000);
    EXPECT_EQ(levels.size(), 98u);
    EXPECT_NEAR(levels[0], 20 * std::log10(0.5), 1e-9);
    EXPECT_EQ(MonoLine::levels(std::vector<float>(100, 0.5f), 16000).size(), 1u);
    EXPECT_TRUE(MonoLine::levels(second, 99).empty());
    EXPECT_TRUE(MonoLine::levels({}, 16000).empty());
}

TEST(MonoLineTest, ResamplesTo16kOnlyWhenNeeded) {
    const std::vector<float> same(1000, 0.25f);
    EXPECT_EQ(MonoLine::resampleTo16k(same, 16000), same);
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(std::sin(2 * M_PI * 1000 * i / 48000.0));
    auto down = MonoLine::resampleTo16k(tone, 48000);
    ASSERT_TRUE(down);
    EXPECT_NEAR(static_cast<double>(down->size()), 16000, 2);
    EXPECT_NEAR((*down)[8000 + 4], std::sin(2 * M_PI * 1000 * (8004 / 16000.0)), 0.01);
    EXPECT_EQ(MonoLine::resampleTo16k(same, 0), std::nullopt);
}

class MonoLineModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::forgetModels();
        auto runtime = test::buildRuntime();
        auto model = test::standInModel("CrepeTiny");
        if (!runtime || !model) GTEST_SKIP() << "no ONNX Runtime or stand-in models in the build";
        fs::create_directories(dir / "Frameworks");
        fs::create_directories(dir / "Models");
        fs::create_symlink(*runtime, dir / "Frameworks" / "libonnxruntime.so.1");
        fs::copy_file(*model, dir / "Models" / "CrepeTiny.onnx");
    }
    void TearDown() override { test::forgetModels(); }

    test::TempDir dir;
    test::ScopedEnvironment resources{"QVX_A2M_RESOURCES", dir.path().string()};
};

double pitchOfBin(int bin) { return 69 + 12 * std::log2(10 * std::pow(2.0, (1997.379408437619 + 20 * bin) / 1200) / 440); }

// The stand-in gives each frame's first 360 normalised samples as its bins,
// so an impulse shows which input samples each frame holds.
TEST_F(MonoLineModelTest, FramesAreCentredEveryTenMilliseconds) {
    std::vector<float> second(16000, 0.0f);
    second[1000] = 1.0f;
    auto track = MonoLine::pitches(second, 16000);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->pitches.size(), 101u);
    EXPECT_EQ(track->confidences.size(), 101u);
    // Frame k holds input samples 160k - 512 on: sample 1000 is bin 232 of
    // frame 8 and bin 72 of frame 9, and no frame's first bins otherwise.
    EXPECT_NEAR(track->pitches[8], pitchOfBin(232), 0.05);
    EXPECT_NEAR(track->pitches[9], pitchOfBin(72), 0.05);
    for (std::size_t k = 0; k < 101; ++k) EXPECT_EQ(track->confidences[k] > 1, k == 8 || k == 9) << k;

    EXPECT_EQ(MonoLine::pitches({}, 16000), std::nullopt);
    EXPECT_TRUE(MonoLine::isAvailable());
    // More than one batch of 1024 frames.
    EXPECT_EQ(MonoLine::pitches(std::vector<float>(16000 * 12, 0.1f), 16000)->pitches.size(), 1201u);
}

TEST_F(MonoLineModelTest, WithoutTheModelThereIsNoTrack) {
    fs::remove(dir / "Models" / "CrepeTiny.onnx");
    EXPECT_FALSE(MonoLine::isAvailable());
    EXPECT_EQ(MonoLine::pitches(std::vector<float>(16000, 0.1f), 16000), std::nullopt);
}

}  // namespace
}  // namespace tavrel
