// Where a file's sound begins.

#include "AudioModelsSupport.h"
#include "QVXCore/Audio/AudioStart.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// Silence, then a full-scale square wave from `startFrame` on one channel.
std::function<float(int64_t, int)> soundFrom(int64_t startFrame, int channel = -1) {
    return [=](int64_t frame, int c) {
        if (frame < startFrame || (channel >= 0 && c != channel)) return 0.0f;
        return frame % 2 == 0 ? 0.5f : -0.5f;
    };
}

TEST(AudioStart, FindsTheBlockOfTheFirstSound) {
    TempDir dir;
    struct Case {
        const char* name;
        double rate;
        int channels;
        int64_t frames, start;
        int channel;
        double expected;
    };
    for (const Case& c : {Case{"second", 48000, 1, 96000, 48000, -1, 0.97},
                          Case{"first block", 48000, 1, 48000, 0, -1, 0.0},
                          Case{"twelve ms", 48000, 1, 48000, 576, -1, 0.0},
                          Case{"right only", 44100, 2, 88200, 66150, 1, 1.5 - 0.03},
                          Case{"silence", 48000, 2, 48000 * 3, 48000 * 4, -1, 0.0}}) {
        const fs::path file = dir / (std::string(c.name) + ".wav");
        ASSERT_TRUE(writeAudio(file, audioFormat(c.rate, c.channels), c.frames, soundFrom(c.start, c.channel)));
        const auto start = AudioStart::find(file);
        ASSERT_TRUE(start) << c.name;
        EXPECT_NEAR(*start, c.expected, 1e-9) << c.name;
    }
    writeFile(dir / "broken.wav", "not audio");
    EXPECT_EQ(AudioStart::find(dir / "broken.wav"), std::nullopt);
    EXPECT_EQ(AudioStart::find(dir / "nowhere.wav"), std::nullopt);
}

TEST(AudioStart, APeakAtTheThresholdCounts) {
    TempDir dir;
    const fs::path file = dir / "half.wav";
    ASSERT_TRUE(writeAudio(file, audioFormat(1000, 1, 32, platform::AudioFileType::wav, true), 3000,
                           [](int64_t frame, int) { return frame >= 1500 ? 0.5f : 0.25f; }));
    // 100 frames a second: blocks of 10 frames.
    EXPECT_NEAR(*AudioStart::find(file, 20 * std::log10(0.5), 0), 1.5, 1e-9);
    EXPECT_NEAR(*AudioStart::find(file, 20 * std::log10(0.5), 2), 0, 1e-9);
}

TEST(AudioStart, LooksNoFurtherThanTheScanLimit) {
    TempDir dir;
    // At 100 frames a second the limit is reached after whole one-second reads.
    const fs::path file = dir / "long.wav";
    ASSERT_TRUE(writeAudio(file, audioFormat(100, 1, 16), 100 * 902, soundFrom(90050)));
    EXPECT_EQ(AudioStart::find(file), 0.0);
    EXPECT_NEAR(*AudioStart::find(file, -50, 0.03, 901), 900.5 - 0.03, 1e-9);
    EXPECT_EQ(AudioStart::find(file, -50, 0.03, 0), 0.0);
}

}  // namespace
}  // namespace tavrel::test
