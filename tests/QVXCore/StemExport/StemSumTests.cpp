#include "QVXCore/StemExport/StemSum.h"

#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFileType;
using platform::AudioFormat;
using Sample = std::function<float(int64_t, int)>;

constexpr double kRate = 48000;
constexpr double kWindow = 2;
constexpr double kFloor = -45;

float tone(int64_t frame, double hz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / kRate));
}

class StemSumFiles : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const Sample& sample, double seconds = 10, int channels = 2,
                   double rate = kRate) {
        const fs::path path = dir / name;
        EXPECT_TRUE(test::writeAudio(path, test::audioFormat(rate, channels, 32, AudioFileType::wav, true),
                                     static_cast<int64_t>(seconds * rate), sample));
        return path;
    }

    // Three stems and the mix that is exactly their sum; `scale` shapes the
    // stems over time.
    std::vector<fs::path> threeStems(const std::function<float(int64_t)>& scale = [](int64_t) { return 1.0f; }) {
        return {write("Drums.wav", [=](int64_t i, int c) { return scale(i) * tone(i, 110 + 20 * c, 0.2); }),
                write("Bass.wav", [=](int64_t i, int c) { return scale(i) * tone(i, 55 + 5 * c, 0.2); }),
                write("Keys.wav", [=](int64_t i, int c) { return scale(i) * tone(i, 440 + 40 * c, 0.2); })};
    }

    fs::path exactMix(const std::string& name = "Mix.wav") {
        return write(name, [](int64_t i, int c) {
            return tone(i, 110 + 20 * c, 0.2) + tone(i, 55 + 5 * c, 0.2) + tone(i, 440 + 40 * c, 0.2);
        });
    }

    test::TempDir dir;
};

TEST_F(StemSumFiles, StemsThatAddUpExactlyPass) {
    const auto stems = threeStems();
    const auto result = StemSum::compare(stems, exactMix(), kWindow, kFloor);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (StemSum::Result{5, 5, 0, 0}));
    const StemCheck check = StemSum::check(*result);
    EXPECT_EQ(check.name, "The stems add up to the mix");
    EXPECT_TRUE(check.passed);
    EXPECT_TRUE(check.warning);
    EXPECT_EQ(check.detail, "5 of 5 stretches within 1.5 dB of the mix; the furthest +0.0 dB at 0:00");
}

TEST_F(StemSumFiles, AWindowEightDecibelsDownIsMissingOrDoubled) {
    // 4 to 6 s: every stem 8 dB down, as if one were missing there.
    const float down = static_cast<float>(std::pow(10.0, -8.0 / 20));
    const auto stems = threeStems([=](int64_t i) { return i >= 4 * 48000 && i < 6 * 48000 ? down : 1.0f; });
    const auto result = StemSum::compare(stems, exactMix(), kWindow, kFloor);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->windows, 5);
    EXPECT_EQ(result->within, 4);
    EXPECT_NEAR(result->worstDb, -8, 1e-4);
    EXPECT_EQ(result->worstAt, 4);
    const StemCheck check = StemSum::check(*result);
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.detail,
              "4 of 5 stretches within 1.5 dB of the mix; the furthest -8.0 dB at 0:04 \u2014 something is missing "
              "or doubled there");
}

TEST_F(StemSumFiles, AMixBelowTheFloorHasNothingToCompare) {
    const std::vector<fs::path> stems{write("Quiet.wav", [](int64_t i, int) { return tone(i, 200, 0.001); })};
    const auto mix = write("Mix.wav", [](int64_t i, int) { return tone(i, 200, 0.001); });
    const auto result = StemSum::compare(stems, mix, kWindow, kFloor);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->windows, 0);
    const StemCheck check = StemSum::check(*result);
    EXPECT_FALSE(check.passed);
    EXPECT_TRUE(check.warning);
    EXPECT_EQ(check.detail, "the mix is silent \u2014 nothing to compare");
}

TEST_F(StemSumFiles, AMonoStemSumsIntoOneChannelAndLengthsFollowTheFirstStem) {
    const auto mono = write("Mono.wav", [](int64_t i, int) { return tone(i, 300, 0.3); }, 10, 1);
    const auto stereoMix = write("Mix.wav", [](int64_t i, int) { return tone(i, 300, 0.3); });
    const auto result = StemSum::compare({mono}, stereoMix, kWindow, kFloor);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (StemSum::Result{5, 5, 0, 0}));

    // A longer second stem is cut at the first one's length; a shorter one
    // leaves the rest of the sum to the first.
    const auto first = write("First.wav", [](int64_t i, int) { return tone(i, 300, 0.3); }, 5);
    const auto longer = write("Longer.wav", test::constant(0), 9);
    const auto levels = StemSum::levels({first, longer}, kWindow);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->windows.size(), 3u);  // 2 + 2 + 1 s
    const auto shorter = write("Shorter.wav", [](int64_t i, int) { return tone(i, 300, 0.3); }, 1);
    const auto withShort = StemSum::levels({first, shorter}, kWindow);
    ASSERT_TRUE(withShort);
    ASSERT_EQ(withShort->windows.size(), 3u);
    EXPECT_NEAR(withShort->windows[0] - levels->windows[0], 10 * std::log10(2.5), 0.01);  // 1 s doubled of 2
    EXPECT_NEAR(withShort->windows[1], levels->windows[1], 1e-9);
}

TEST_F(StemSumFiles, FilesAtAnotherRateGiveNoResult) {
    const auto stems = threeStems();
    const auto mix441 = write("Mix441.wav", [](int64_t i, int) { return tone(i, 300, 0.3); }, 10, 2, 44100);
    const auto stem441 = write("Pad441.wav", [](int64_t i, int) { return tone(i, 300, 0.3); }, 10, 2, 44100);
    EXPECT_FALSE(StemSum::compare(stems, mix441, kWindow, kFloor));
    EXPECT_EQ(StemSum::gapWindows(stems, mix441, kWindow), 0);
    // One stem at another rate among the others.
    EXPECT_FALSE(StemSum::compare({stems[0], stem441}, exactMix(), kWindow, kFloor));
    EXPECT_FALSE(StemSum::levels({stems[0], stem441}, kWindow));

    std::ofstream(dir / "Broken.wav") << "not audio";
    EXPECT_FALSE(StemSum::compare({stems[0], dir / "Broken.wav"}, exactMix(), kWindow, kFloor));
    EXPECT_FALSE(StemSum::compare({}, exactMix(), kWindow, kFloor));
    EXPECT_FALSE(StemSum::compare(stems, dir / "Missing.wav", kWindow, kFloor));
}

TEST_F(StemSumFiles, GapWindowsWhereTheStemsFallSilent) {
    // The stems say nothing from 2 to 4 s while the mix plays on.
    const auto stems = threeStems([](int64_t i) { return i >= 2 * 48000 && i < 4 * 48000 ? 0.0f : 1.0f; });
    EXPECT_EQ(StemSum::gapWindows(stems, exactMix(), kWindow), 1);
    EXPECT_EQ(StemSum::gapWindows({}, exactMix(), kWindow), 0);
}

TEST_F(StemSumFiles, SameSoundInEveryStem) {
    const Sample whole = [](int64_t i, int c) { return tone(i, 220 + 30 * c, 0.3) + tone(i, 97, 0.1); };
    const std::vector<fs::path> same{write("A.wav", whole, 3), write("B.wav", whole, 3), write("C.wav", whole, 3)};
    EXPECT_TRUE(StemSum::allSameSound(same));
    const auto check = StemSum::sameSoundCheck(same);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->name, "Each stem holds its own sound");
    EXPECT_FALSE(check->passed);
    EXPECT_FALSE(check->warning);
    EXPECT_EQ(check->detail,
              "all 3 stems hold the same sound \u2014 each is the whole mix; soloing didn't isolate the tracks");

    // Two never do, however alike.
    EXPECT_FALSE(StemSum::sameSoundCheck({same[0], same[1]}));
    // Separate sounds do not.
    const auto other = write("D.wav", [](int64_t i, int) { return tone(i, 1000, 0.3); }, 3);
    EXPECT_FALSE(StemSum::allSameSound({same[0], same[1], other}));
    // A longer stem is compared over the first one's length.
    const auto longer = write("E.wav", whole, 6);
    EXPECT_TRUE(StemSum::allSameSound({same[0], same[1], longer}));
    std::ofstream(dir / "Broken.wav") << "not audio";
    EXPECT_FALSE(StemSum::allSameSound({same[0], same[1], dir / "Broken.wav"}));
    const auto silent = write("Silent.wav", test::constant(0), 3);
    EXPECT_FALSE(StemSum::allSameSound({silent, same[0], same[1]}));
}

TEST(StemSumLevels, WindowsWithinTheToleranceAndTheFurthest) {
    struct Case {
        std::string what;
        std::vector<double> mix, stems;
        StemSum::Result expected;
    };
    const std::vector<Case> cases{
        {"exactly 1.5 dB is within", {-20, -20}, {-18.5, -21.5}, {2, 2, 1.5, 0}},
        {"just over is not", {-20, -20}, {-20, -21.625}, {2, 1, -1.625, 2}},
        {"windows at the floor are skipped", {-45, -20, -46}, {-80, -20.5, -90}, {1, 1, -0.5, 2}},
        {"the first of equal differences wins", {-20, -20, -20}, {-23, -17, -23}, {3, 0, -3, 0}},
        {"only the windows both have", {-20, -20, -20}, {-20, -25}, {2, 1, -5, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StemSum::compareLevels(c.mix, c.stems, 2, -45), c.expected) << c.what;
}

TEST(StemSumCheck, ShareOfWindowsAndTheFurthest) {
    struct Case {
        StemSum::Result result;
        bool passed;
        std::string detail;
    };
    const std::vector<Case> cases{
        {{100, 94, 4, 30}, false,
         "94 of 100 stretches within 1.5 dB of the mix; the furthest +4.0 dB at 0:30 \u2014 check the master's "
         "processing"},
        {{100, 95, 4, 30}, true, "95 of 100 stretches within 1.5 dB of the mix; the furthest +4.0 dB at 0:30"},
        {{100, 100, 6, 125}, false,
         "100 of 100 stretches within 1.5 dB of the mix; the furthest +6.0 dB at 2:05 \u2014 something is missing "
         "or doubled there"},
        {{100, 100, -5.99, 125.9}, true,
         "100 of 100 stretches within 1.5 dB of the mix; the furthest -6.0 dB at 2:05"},
        {{0, 0, 0, 0}, false, "the mix is silent \u2014 nothing to compare"},
    };
    for (const auto& c : cases) {
        const StemCheck check = StemSum::check(c.result);
        EXPECT_EQ(check.passed, c.passed) << c.detail;
        EXPECT_TRUE(check.warning);
        EXPECT_EQ(check.detail, c.detail);
    }
}

}  // namespace
}  // namespace tavrel
