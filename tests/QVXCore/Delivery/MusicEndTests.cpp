#include "QVXCore/Delivery/MusicEnd.h"

#include "Platform/Audio/AudioFile.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFile;

int64_t framesOf(const fs::path& path) {
    auto file = AudioFile::open(path);
    return file ? file->length() : -1;
}

std::vector<std::string> hiddenNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
    return names;
}

class MusicEndFiles : public ::testing::Test {
protected:
    // Sound at 0.5 until `musicEnds` seconds, then silence to `seconds`.
    fs::path write(const std::string& name, double seconds, double musicEnds, double rate = 8000, int channels = 1) {
        const fs::path path = dir / name;
        const auto last = static_cast<int64_t>(musicEnds * rate);
        EXPECT_TRUE(test::writeAudio(path, test::audioFormat(rate, channels, 16), static_cast<int64_t>(seconds * rate),
                                     [=](int64_t i, int) { return i < last ? 0.5f : 0.0f; }));
        return path;
    }

    test::TempDir dir;
};

TEST_F(MusicEndFiles, EveryFileIsCutWhereTheLongestMusicEndsPlusTheTail) {
    const auto drums = write("Drums.wav", 240, 180);
    const auto keys = write("Keys.wav", 240, 200);
    EXPECT_DOUBLE_EQ(*MusicEnd::end(drums, MusicEnd::floorDb), 180.0);
    EXPECT_DOUBLE_EQ(*MusicEnd::end(keys, MusicEnd::floorDb), 200.0);

    const auto cut = MusicEnd::commonEnd({drums, keys}, 2);
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(*cut, 202.0);
    EXPECT_EQ(MusicEnd::label(*cut), "3:22");
    for (const auto& file : {drums, keys}) {
        EXPECT_TRUE(MusicEnd::trim(file, *cut));
        EXPECT_EQ(framesOf(file), 202 * 8000);
    }
    EXPECT_DOUBLE_EQ(*MusicEnd::end(keys, MusicEnd::floorDb), 200.0);
    EXPECT_TRUE(hiddenNamesIn(dir.path()).empty());
    // Already cut: nothing more worth cutting.
    EXPECT_FALSE(MusicEnd::commonEnd({drums, keys}, 2));
}

TEST_F(MusicEndFiles, WhenThereIsNothingToCut) {
    // Music to the very last frame, tail 0.
    const auto full = write("Full.wav", 1, 1);
    EXPECT_DOUBLE_EQ(*MusicEnd::end(full, MusicEnd::floorDb), 1.0);
    EXPECT_FALSE(MusicEnd::commonEnd({full}, 0));
    // Silent throughout.
    const auto silent = write("Silent.wav", 3, 0);
    EXPECT_FALSE(MusicEnd::end(silent, MusicEnd::floorDb));
    EXPECT_FALSE(MusicEnd::commonEnd({silent}, 2));
    // Within 10 ms after the cut.
    const auto near = write("Near.wav", 1.005, 1);
    EXPECT_FALSE(MusicEnd::commonEnd({near}, 0));
    // Unreadable files are skipped.
    std::ofstream(dir / "Broken.wav") << "not audio";
    EXPECT_FALSE(MusicEnd::end(dir / "Broken.wav", MusicEnd::floorDb));
    const auto early = write("Early.wav", 3, 1);
    EXPECT_DOUBLE_EQ(*MusicEnd::commonEnd({dir / "Broken.wav", early}, 0.5), 1.5);
}

TEST_F(MusicEndFiles, ANegativeTailCountsAsNothing) {
    const auto early = write("Early.wav", 3, 1);
    EXPECT_DOUBLE_EQ(*MusicEnd::commonEnd({early}, -5), 1.0);
}

TEST_F(MusicEndFiles, TheLoudestChannelAtTheEndDecides) {
    const fs::path path = dir / "Right.wav";
    ASSERT_TRUE(test::writeAudio(path, test::audioFormat(48000, 2, 24), 3 * 48000, [](int64_t i, int c) {
        return (c == 0 && i < 48000) || (c == 1 && i < 96000) ? 0.25f : 0.0f;
    }));
    EXPECT_DOUBLE_EQ(*MusicEnd::end(path, MusicEnd::floorDb), 2.0);
    // Below the floor counts as silence.
    const fs::path quiet = dir / "Quiet.wav";
    ASSERT_TRUE(test::writeAudio(quiet, test::audioFormat(48000, 1, 32, platform::AudioFileType::wav, true), 48000,
                                 [](int64_t i, int) { return i < 24000 ? 0.5f : 0.0003f; }));
    EXPECT_DOUBLE_EQ(*MusicEnd::end(quiet, MusicEnd::floorDb), 0.5);
}

TEST_F(MusicEndFiles, TrimKeepsRoundedFramesAndRefusesCutsOutsideTheFile) {
    const fs::path path = dir / "Mix.wav";
    ASSERT_TRUE(test::writeAudio(path, test::audioFormat(44100, 2, 24), 11 * 44100, test::constant(0.1f)));
    for (const double seconds : {0.0, 11.0, 12.0, -1.0, 0.00001})
        EXPECT_FALSE(MusicEnd::trim(path, seconds)) << seconds;
    EXPECT_EQ(framesOf(path), 11 * 44100);
    EXPECT_TRUE(MusicEnd::trim(path, 10.00001));
    EXPECT_EQ(framesOf(path), 441000);
    auto file = AudioFile::open(path);
    EXPECT_EQ(file->format(), test::audioFormat(44100, 2, 24));
    EXPECT_THROW(MusicEnd::trim(dir / "Missing.wav", 1), MusicEnd::Failure);
}

TEST_F(MusicEndFiles, AFailedTrimLeavesNoTemporaryFileBehind) {
    const fs::path path = dir / "Mix.wav";
    ASSERT_TRUE(test::writeAudio(path, test::audioFormat(48000, 2, 24), 10 * 48000, test::constant(0.1f)));
    const auto size = fs::file_size(path);
    {
        test::FileSizeLimit limit(256 * 1024);
        EXPECT_THROW(MusicEnd::trim(path, 5), MusicEnd::Failure);
    }
    EXPECT_TRUE(hiddenNamesIn(dir.path()).empty());
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(framesOf(path), 10 * 48000);
}

TEST(MusicEndLabel, MinutesAndSeconds) {
    EXPECT_EQ(MusicEnd::label(202), "3:22");
    EXPECT_EQ(MusicEnd::label(187.4), "3:07");
    EXPECT_EQ(MusicEnd::label(59.5), "1:00");
    EXPECT_EQ(MusicEnd::label(0), "0:00");
    EXPECT_EQ(MusicEnd::label(3600), "60:00");
}

}  // namespace
}  // namespace tavrel
