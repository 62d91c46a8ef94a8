#include "QVXCore/ProTools/StemChannels.h"

#include "QVXCore/ProTools/StemTestAudio.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioError;
using StemChannels::Pair;
using StemChannels::Side;
using namespace test::stem;

struct SideCase {
    const char* file;
    std::optional<Side> expected;
};

class StemChannelsSide : public ::testing::TestWithParam<SideCase> {};

TEST_P(StemChannelsSide, ReadsTheMarkAtTheEndOfTheName) {
    EXPECT_EQ(StemChannels::side(fs::path("/stems") / GetParam().file), GetParam().expected) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(
    Names, StemChannelsSide,
    ::testing::Values(SideCase{"Guitar.L.wav", Side{"Guitar", true}}, SideCase{"kick.r.WAV", Side{"kick", false}},
                      SideCase{"Pad_Left.aif", Side{"Pad", true}}, SideCase{"Pad_RIGHT.aif", Side{"Pad", false}},
                      SideCase{"Choir.right.wav", Side{"Choir", false}}, SideCase{"Keys_l.aiff", Side{"Keys", true}},
                      SideCase{"Café_R.wav", Side{"Café", false}}, SideCase{"Vox _L.wav", Side{"Vox", true}},
                      SideCase{"Vox\t.L.wav", Side{"Vox", true}},
                      // The name must be longer than the mark, and a point or an
                      // underscore must stand before it.
                      SideCase{"L.wav", std::nullopt}, SideCase{"_Left.wav", std::nullopt},
                      SideCase{"Guitar-L.wav", std::nullopt}, SideCase{"Guitar L.wav", std::nullopt},
                      SideCase{"Synth_Lead.wav", std::nullopt}, SideCase{" _L.wav", std::nullopt},
                      // Only the last extension is dropped.
                      SideCase{"Strings.R", std::nullopt}, SideCase{"Snare.wav", std::nullopt}));

TEST(StemChannelsPairs, PairsAcrossCaseAndKeepsTheLeftSpelling) {
    const fs::path folder = "/stems";
    const auto found = StemChannels::pairs({folder / "Kick.L.wav", folder / "kick.r.WAV"}, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (Pair{folder / "Kick.L.wav", folder / "kick.r.WAV", "Kick"}));
    EXPECT_EQ(found[0].joinedURL(), folder / "Kick.wav");
    EXPECT_EQ((Pair{folder / "Guitar_Left.aif", folder / "Guitar_Right.aif", "Guitar"}).joinedURL(),
              folder / "Guitar.aif");
}

TEST(StemChannelsPairs, PairOnlyInOneFolderWithOneExtension) {
    EXPECT_EQ(StemChannels::pairs({"/s/Pad_Left.aif", "/s/Pad_Right.aif"}, {}).size(), 1u);
    EXPECT_TRUE(StemChannels::pairs({"/s/Pad_Left.aif", "/s/Pad_Right.wav"}, {}).empty());
    EXPECT_TRUE(StemChannels::pairs({"/a/Pad_Left.aif", "/b/Pad_Right.aif"}, {}).empty());
    EXPECT_TRUE(StemChannels::pairs({"/s/Pad_Left.aif", "/s/Pad_Left.aif"}, {}).empty());
}

TEST(StemChannelsPairs, OnlyFilesNotKnownToHaveOtherThanOneChannelPair) {
    const std::vector<fs::path> files{"/s/Bass.L.wav", "/s/Bass.R.wav"};
    EXPECT_TRUE(StemChannels::pairs(files, {{"/s/Bass.L.wav", 2}}).empty());
    EXPECT_EQ(StemChannels::pairs(files, {{"/s/Bass.L.wav", 1}}).size(), 1u);
    EXPECT_EQ(StemChannels::pairs(files, {{"/s/Other.wav", 2}}).size(), 1u);
}

TEST(StemChannelsPairs, SortedByLeftPathAndLaterDuplicateWins) {
    const std::vector<fs::path> files{"/s/Vox.R.wav", "/s/Vox.L.wav", "/s/Drums_L.wav", "/s/vox.l.wav",
                                      "/s/Drums_R.wav", "/s/Solo.wav"};
    const auto found = StemChannels::pairs(files, {});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (Pair{"/s/Drums_L.wav", "/s/Drums_R.wav", "Drums"}));
    // The later left file with the same key replaces the earlier one.
    EXPECT_EQ(found[1], (Pair{"/s/vox.l.wav", "/s/Vox.R.wav", "vox"}));

    EXPECT_EQ(StemChannels::afterJoining(files, found),
              (std::vector<fs::path>{"/s/Vox.L.wav", "/s/Drums.wav", "/s/vox.wav", "/s/Solo.wav"}));
}

class StemChannelsFiles : public ::testing::Test {
protected:
    void SetUp() override { StemChannels::resetHeaderCache(); }
    test::TempDir dir;
};

TEST_F(StemChannelsFiles, JoinPadsTheShorterSideWithSilence) {
    const double rate = 8000;
    writeConstant(dir / "Kick.L.wav", pcmWav(rate, 1), 10 * 8000, 0.5f);
    writeConstant(dir / "kick.r.WAV", pcmWav(rate, 1), 8 * 8000, 0.25f);
    const auto pair = StemChannels::pairs({dir / "Kick.L.wav", dir / "kick.r.WAV"}, {});
    ASSERT_EQ(pair.size(), 1u);
    ASSERT_EQ(pair[0].joinedURL(), dir / "Kick.wav");

    ASSERT_TRUE(StemChannels::join(pair[0], pair[0].joinedURL()));
    const ReadBack joined = readAudio(dir / "Kick.wav");
    EXPECT_EQ(joined.format, pcmWav(rate, 2));
    ASSERT_EQ(joined.frames(), 80000);
    EXPECT_TRUE(std::all_of(joined.audio[0].begin(), joined.audio[0].end(), [](float s) { return s == 0.5f; }));
    EXPECT_TRUE(std::all_of(joined.audio[1].begin(), joined.audio[1].begin() + 64000, [](float s) { return s == 0.25f; }));
    EXPECT_TRUE(std::all_of(joined.audio[1].begin() + 64000, joined.audio[1].end(), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST_F(StemChannelsFiles, JoinKeepsTheLeftSampleFormatInTheDestinationsContainer) {
    writeConstant(dir / "Pad_Left.wav", floatWav(44100, 1), 1000, 0.125f);
    writeConstant(dir / "Pad_Right.wav", pcmWav(44100, 1, 16), 1000, 0.5f);
    ASSERT_TRUE(StemChannels::join({dir / "Pad_Left.wav", dir / "Pad_Right.wav", "Pad"}, dir / "Pad.aif"));
    auto format = floatWav(44100, 2);
    format.fileType = platform::AudioFileType::aiff;
    EXPECT_EQ(readAudio(dir / "Pad.aif").format, format);
}

TEST_F(StemChannelsFiles, EmptyInputsGiveAFileWithoutAudio) {
    writeConstant(dir / "A.L.wav", pcmWav(48000, 1), 0);
    writeConstant(dir / "A.R.wav", pcmWav(48000, 1), 0);
    ASSERT_TRUE(StemChannels::join({dir / "A.L.wav", dir / "A.R.wav", "A"}, dir / "A.wav"));
    EXPECT_EQ(readAudio(dir / "A.wav").frames(), 0);
}

TEST_F(StemChannelsFiles, JoinRefusesInputsThatDoNotFit) {
    writeConstant(dir / "Hz44.L.wav", pcmWav(44100, 1), 100, 0.1f);
    writeConstant(dir / "Hz48.R.wav", pcmWav(48000, 1), 100, 0.1f);
    writeConstant(dir / "Stereo.L.wav", pcmWav(48000, 2), 100, 0.1f);
    writeConstant(dir / "Existing.wav", pcmWav(48000, 1), 7, 0.1f);
    const fs::path existing = dir / "Existing.wav";

    auto rates = StemChannels::join({dir / "Hz44.L.wav", dir / "Hz48.R.wav", "Hz"}, existing);
    ASSERT_FALSE(rates);
    EXPECT_EQ(rates.error().kind, AudioError::Kind::unsupported);
    auto channels = StemChannels::join({dir / "Stereo.L.wav", dir / "Hz48.R.wav", "X"}, existing);
    ASSERT_FALSE(channels);
    EXPECT_EQ(channels.error().kind, AudioError::Kind::unsupported);
    auto missing = StemChannels::join({dir / "Gone.L.wav", dir / "Hz48.R.wav", "Gone"}, existing);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AudioError::Kind::cannotOpen);

    // What stood at the destination is untouched.
    EXPECT_EQ(readAudio(existing).frames(), 7);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST_F(StemChannelsFiles, AFailureMidwayLeavesTheDestinationAsItWas) {
    writeDamagedFlac(dir / "Vox.L.flac", 1);
    writeConstant(dir / "Vox.R.wav", pcmWav(48000, 1), 100000, 0.25f);
    writeDamagedFlac(dir / "Wide.flac", 2);
    writeConstant(dir / "Old.wav", pcmWav(48000, 2), 7, 0.1f);

    auto joined = StemChannels::join({dir / "Vox.L.flac", dir / "Vox.R.wav", "Vox"}, dir / "Old.wav");
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().kind, AudioError::Kind::readFailed);
    auto mono = StemChannels::makeMono(dir / "Wide.flac", dir / "Mono.wav");
    ASSERT_FALSE(mono);
    EXPECT_EQ(mono.error().kind, AudioError::Kind::readFailed);

    EXPECT_EQ(readAudio(dir / "Old.wav").frames(), 7);
    EXPECT_FALSE(fs::exists(dir / "Mono.wav"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST_F(StemChannelsFiles, AFinishedFileThatCannotTakeItsPlaceIsRemoved) {
    writeConstant(dir / "Vox.L.wav", pcmWav(48000, 1), 70000, 0.1f);
    writeConstant(dir / "Vox.R.wav", pcmWav(48000, 1), 70000, 0.2f);
    // A folder in the destination's place: the finished file cannot take it.
    fs::create_directories(dir / "Vox.wav" / "inside");
    auto joined = StemChannels::join({dir / "Vox.L.wav", dir / "Vox.R.wav", "Vox"}, dir / "Vox.wav");
    ASSERT_FALSE(joined);
    EXPECT_TRUE(fs::is_directory(dir / "Vox.wav" / "inside"));
    EXPECT_TRUE(leftovers(dir.path()).empty());

    writeConstant(dir / "Wide.wav", pcmWav(48000, 2), 100, 0.1f);
    fs::create_directories(dir / "Mono.wav" / "inside");
    EXPECT_FALSE(StemChannels::makeMono(dir / "Wide.wav", dir / "Mono.wav"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST_F(StemChannelsFiles, FakeStereoNeedsOneSignalThatSounds) {
    const auto format = floatWav(48000, 2);
    std::vector<float> tone(40000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    std::vector<float> nearly = tone;
    nearly[39000] += 0.000005f;  // well below 90 dB under the peak
    std::vector<float> different = tone;
    different[39000] += 0.001f;

    writeAudio(dir / "same.wav", format, {tone, tone});
    writeAudio(dir / "nearly.wav", format, {tone, nearly});
    writeAudio(dir / "different.wav", format, {tone, different});
    writeConstant(dir / "silent.wav", format, 40000);
    writeConstant(dir / "mono.wav", floatWav(48000, 1), 40000, 0.5f);
    writeConstant(dir / "empty.wav", format, 0);

    EXPECT_TRUE(StemChannels::isFakeStereo(dir / "same.wav"));
    EXPECT_TRUE(StemChannels::isFakeStereo(dir / "nearly.wav"));
    EXPECT_FALSE(StemChannels::isFakeStereo(dir / "different.wav"));
    EXPECT_FALSE(StemChannels::isFakeStereo(dir / "silent.wav"));
    EXPECT_FALSE(StemChannels::isFakeStereo(dir / "mono.wav"));
    EXPECT_FALSE(StemChannels::isFakeStereo(dir / "empty.wav"));
    EXPECT_FALSE(StemChannels::isFakeStereo(dir / "missing.wav"));
}

TEST_F(StemChannelsFiles, MakeMonoKeepsTheLeftChannelAndTheFormat) {
    std::vector<float> left(50000), right(50000, -0.5f);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = static_cast<float>(i % 100) / 128.0f;
    writeAudio(dir / "Wide.wav", pcmWav(44100, 2, 24), {left, right});
    ASSERT_TRUE(StemChannels::makeMono(dir / "Wide.wav", dir / "Narrow.wav"));
    const ReadBack mono = readAudio(dir / "Narrow.wav");
    EXPECT_EQ(mono.format, pcmWav(44100, 1, 24));
    ASSERT_EQ(mono.audio.size(), 1u);
    EXPECT_EQ(mono.audio[0], left);

    auto refused = StemChannels::makeMono(dir / "Narrow.wav", dir / "Again.wav");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, AudioError::Kind::unsupported);
    EXPECT_FALSE(fs::exists(dir / "Again.wav"));
}

TEST_F(StemChannelsFiles, AppleLosslessStemsStayLossless) {
    auto alac = pcmWav(48000, 1, 16);
    alac.fileType = platform::AudioFileType::m4a;
    std::vector<float> left(30000), right(30000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(static_cast<int>(i * 7919 % 65536) - 32768) / 32768.0f;
        right[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 32768.0f;
    }
    writeAudio(dir / "Keys.L.m4a", alac, {left});
    writeAudio(dir / "Keys.R.m4a", alac, {right});
    ASSERT_TRUE(StemChannels::join({dir / "Keys.L.m4a", dir / "Keys.R.m4a", "Keys"}, dir / "Keys.m4a"));
    ASSERT_TRUE(StemChannels::makeMono(dir / "Keys.m4a", dir / "Keys mono.m4a"));

    for (const auto& [name, expected] : {std::pair{"Keys.m4a", Channels{left, right}}, std::pair{"Keys mono.m4a", Channels{left}}}) {
        SCOPED_TRACE(name);
        const ReadBack made = readAudio(dir / name);
        EXPECT_EQ(made.format.fileType, platform::AudioFileType::m4a);
        EXPECT_EQ(made.format.bitDepth, 16);
        EXPECT_EQ(made.audio, expected);
    }
}

TEST_F(StemChannelsFiles, HeaderIsReadAgainOnlyWhenSizeOrTimeChanges) {
    const fs::path file = dir / "Take.wav";
    // One channel of 200 frames and two of 100 take the same bytes.
    writeConstant(file, pcmWav(44100, 1), 200, 0.1f);
    const auto size = fs::file_size(file);
    const auto time = fs::last_write_time(file);
    auto first = StemChannels::header(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->channels, 1);
    EXPECT_EQ(first->rate, 44100);
    EXPECT_TRUE(first->stamp.starts_with(std::to_string(size) + "|"));

    writeConstant(file, pcmWav(48000, 2), 100, 0.1f);
    ASSERT_EQ(fs::file_size(file), size);
    fs::last_write_time(file, time);
    EXPECT_EQ(StemChannels::channelCount(file), 1);  // unchanged stamp: the cached answer
    EXPECT_EQ(StemChannels::channelCount(dir.path() / "." / "Take.wav"), 1);  // one entry per standardized path

    fs::last_write_time(file, time + std::chrono::seconds(5));
    EXPECT_EQ(StemChannels::channelCount(file), 2);
    EXPECT_EQ(StemChannels::sampleRate(file), 48000);
}

TEST_F(StemChannelsFiles, HeaderOfWhatIsNotAudioIsAbsent) {
    std::ofstream(dir / "notes.wav") << "not audio";
    EXPECT_EQ(StemChannels::header(dir / "notes.wav"), std::nullopt);
    EXPECT_EQ(StemChannels::channelCount(dir / "missing.wav"), std::nullopt);
    EXPECT_EQ(StemChannels::sampleRate(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace tavrel
