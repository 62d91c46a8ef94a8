#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsAudioFit.h"

#include "Platform/Audio/AudioTestFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioFileType;
using platform::AudioFormat;
using test::Channels;

// Frame i holds (i + 1) / 1024 on channel 0 and its negative on channel 1,
// so every frame of audio is told apart from silence and from its
// neighbours.
Channels ramp(int64_t frames) {
    Channels samples(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int64_t i = 0; i < frames; ++i) {
        samples[0][i] = static_cast<float>(i % 1000 + 1) / 1024.0f;
        samples[1][i] = -samples[0][i];
    }
    return samples;
}

std::vector<float> zeros(int64_t frames) { return std::vector<float>(static_cast<std::size_t>(frames), 0.0f); }

Channels joined(std::initializer_list<Channels> parts) {
    Channels out(2);
    for (const Channels& part : parts)
        for (int c = 0; c < 2; ++c) out[c].insert(out[c].end(), part[c].begin(), part[c].end());
    return out;
}

Channels silence(int64_t frames) { return {zeros(frames), zeros(frames)}; }

Channels firstFrames(const Channels& samples, int64_t frames) {
    return {std::vector<float>(samples[0].begin(), samples[0].begin() + frames),
            std::vector<float>(samples[1].begin(), samples[1].begin() + frames)};
}

class ProToolsAudioFitTest : public testing::Test {
protected:
    // Files keep their own format: 24-bit stereo AIFF at 44.1 kHz here.
    const AudioFormat format = test::pcmFormat(AudioFileType::aiff, 24, false, 2, 44100);

    fs::path write(const std::string& name, const Channels& samples) {
        const fs::path path = dir / name;
        test::writeAudio(path, format, samples);
        return path;
    }

    // Nothing but the files themselves is left in the folder.
    void expectNoTemporaryFiles() {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".qvx-")) << entry.path();
    }

    test::TempDir dir;
};

TEST_F(ProToolsAudioFitTest, TrimKeepsTheRoundedFraction) {
    const Channels audio = ramp(480000);
    const fs::path file = write("mix.aif", audio);
    ASSERT_TRUE(ProTools::trimAudioFile(file, 0.5));
    auto trimmed = AudioFile::open(file);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->format(), format);
    EXPECT_EQ(test::readAudio(file), firstFrames(audio, 240000));
    expectNoTemporaryFiles();

    // 10 × 0.25 = 2.5 rounds away from zero to 3.
    const fs::path small = write("small.aif", ramp(10));
    ASSERT_TRUE(ProTools::trimAudioFile(small, 0.25));
    EXPECT_EQ(test::readAudio(small), firstFrames(ramp(10), 3));
}

TEST_F(ProToolsAudioFitTest, TrimLeavesTheFileAloneWhenNothingWouldChange) {
    const fs::path file = write("mix.aif", ramp(1000));
    const auto before = fs::last_write_time(file);
    for (const double fraction : {1.0, 1.5, 0.0, 0.0004, -0.5, std::nan("")}) {
        SCOPED_TRACE(fraction);
        ASSERT_TRUE(ProTools::trimAudioFile(file, fraction));
        EXPECT_EQ(fs::last_write_time(file), before);
    }
    EXPECT_EQ(test::readAudio(file), ramp(1000));
}

TEST_F(ProToolsAudioFitTest, PlacePutsTheAudioInsideSilence) {
    const fs::path file = write("bounce.aif", ramp(100));
    ASSERT_TRUE(ProTools::placeAudioFile(file, 50, 400));
    EXPECT_EQ(test::readAudio(file), joined({silence(50), ramp(100), silence(250)}));
    expectNoTemporaryFiles();

    // Longer audio is cut at the total.
    const fs::path longer = write("longer.aif", ramp(500));
    ASSERT_TRUE(ProTools::placeAudioFile(longer, 0, 400));
    EXPECT_EQ(test::readAudio(longer), firstFrames(ramp(500), 400));

    // Blocks of silence and audio longer than one copy block.
    const int64_t block = ProToolsAudioFit::copyBlockFrames;
    const fs::path big = write("big.aif", ramp(block + 7));
    ASSERT_TRUE(ProTools::placeAudioFile(big, block + 3, 3 * block + 11));
    EXPECT_EQ(test::readAudio(big), joined({silence(block + 3), ramp(block + 7), silence(block + 1)}));
}

TEST_F(ProToolsAudioFitTest, PlacedM4AFilesHaveTheExactTotal) {
    AudioFormat aac = format;
    aac.fileType = AudioFileType::m4a;
    aac.bitDepth = 0;
    aac.bitRate = 128000;
    AudioFormat alac = format;
    alac.fileType = AudioFileType::m4a;
    alac.bitDepth = 16;
    for (const AudioFormat& kind : {aac, alac}) {
        SCOPED_TRACE(kind.bitDepth);
        const fs::path file = dir / (kind.bitDepth ? "lossless.m4a" : "bounce.m4a");
        test::writeAudio(file, kind, ramp(50000));
        ASSERT_TRUE(ProTools::placeAudioFile(file, 1013, 96013));
        auto placed = AudioFile::open(file);
        ASSERT_TRUE(placed) << placed.error().message;
        EXPECT_EQ(placed->length(), 96013);
        EXPECT_EQ(placed->format().bitDepth, kind.bitDepth);
        EXPECT_EQ(static_cast<int64_t>(test::readAudio(file)[0].size()), 96013);
    }
    // Lossless audio lands on its frames exactly.
    EXPECT_EQ(test::readAudio(dir / "lossless.m4a"), joined({silence(1013), ramp(50000), silence(45000)}));
}

TEST_F(ProToolsAudioFitTest, PlaceRefusesATotalNotAboveTheOffset) {
    const fs::path file = write("bounce.aif", ramp(100));
    EXPECT_FALSE(ProTools::placeAudioFile(file, 400, 400));
    EXPECT_FALSE(ProTools::placeAudioFile(file, -1, 400));
    EXPECT_EQ(test::readAudio(file), ramp(100));
}

TEST_F(ProToolsAudioFitTest, UnreadableFilesFailWithTheAudioSentence) {
    std::ofstream(dir / "notes.aif") << "not audio";
    auto unreadable = ProTools::trimAudioFile(dir / "notes.aif", 0.5);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().kind, PTSLClient::Failure::Kind::local);
    EXPECT_EQ(unreadable.error().text, "Couldn’t open “notes.aif” as audio: format not recognised.");
    EXPECT_FALSE(ProTools::placeAudioFile(dir / "missing.aif", 0, 10));
    expectNoTemporaryFiles();
}

TEST_F(ProToolsAudioFitTest, AFileIsUnchangedWhenItsNewVersionCannotBeMade) {
    const fs::path file = write("mix.aif", ramp(100));
    // Something that is no file stands where the temporary files go.
    for (const char* name : {".qvx-trim-mix.aif", ".qvx-place-mix.aif"}) {
        fs::create_directories(dir / name);
        std::ofstream(dir / name / "keep") << "x";
    }
    auto trimmed = ProTools::trimAudioFile(file, 0.5);
    ASSERT_FALSE(trimmed);
    EXPECT_TRUE(trimmed.error().text.starts_with("Couldn’t create “.qvx-trim-mix.aif”")) << trimmed.error().text;
    EXPECT_FALSE(ProTools::placeAudioFile(file, 10, 200));
    EXPECT_EQ(test::readAudio(file), ramp(100));
}

TEST_F(ProToolsAudioFitTest, PadToLongestPadsOnlyShorterFiles) {
    const AudioFormat wav48 = test::pcmFormat(AudioFileType::wav, 16, false, 1, 48000);
    const fs::path a = dir / "a.wav", b = dir / "b.wav", c = dir / "c.wav";
    test::writeSpikes(a, wav48, 96000, {{95999, 0, 0.5f}});
    test::writeAudio(b, wav48, {zeros(168000)});
    test::writeAudio(c, wav48, {zeros(168000)});
    std::ofstream(dir / "notes.wav") << "not audio";

    EXPECT_EQ(ProTools::padToLongest({a, dir / "notes.wav", b, c, dir / "gone.wav"}), std::vector<std::string>{"a.wav"});
    auto padded = AudioFile::open(a);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->length(), 168000);
    const Channels samples = test::readAudio(a);
    EXPECT_EQ(samples[0][95999], 0.5f);
    EXPECT_EQ(samples[0][96000], 0.0f);
    EXPECT_TRUE(ProTools::padToLongest({}).empty());
}

TEST_F(ProToolsAudioFitTest, PadToLongestMatchesDurationsAcrossRates) {
    const fs::path slow = dir / "slow.wav", fast = dir / "fast.wav";
    // 1.5 s at 44.1 kHz against 1 s at 96 kHz: the second grows to 144,000.
    test::writeAudio(slow, test::pcmFormat(AudioFileType::wav, 24, false, 1, 44100), {zeros(66150)});
    test::writeAudio(fast, test::pcmFormat(AudioFileType::wav, 24, false, 1, 96000), {zeros(96000)});
    EXPECT_EQ(ProTools::padToLongest({slow, fast}), std::vector<std::string>{"fast.wav"});
    EXPECT_EQ(AudioFile::open(fast)->length(), 144000);
    EXPECT_EQ(AudioFile::open(slow)->length(), 66150);
}

TEST_F(ProToolsAudioFitTest, SilentEndsLookAtHeadAndTail) {
    // Sound only in frames 100...899 of 1,000.
    const fs::path file = dir / "stem.wav";
    test::writeSpikes(file, test::floatWav(2), 1000, {{100, 1, 0.5f}, {899, 0, -0.5f}});
    struct Case {
        int64_t head, tail;
        float threshold;
        bool silent;
    };
    for (const Case& c : {Case{100, 100, 0.0001f, true}, Case{101, 100, 0.0001f, false}, Case{100, 101, 0.0001f, false},
                          Case{0, 0, 0.0001f, true}, Case{5000, 0, 0.0001f, false}, Case{0, 5000, 0.0001f, false},
                          Case{1000, 1000, 0.5f, true}}) {
        SCOPED_TRACE(testing::Message() << c.head << " " << c.tail << " " << c.threshold);
        EXPECT_EQ(ProTools::hasSilentEnds(file, c.head, c.tail, c.threshold), c.silent);
    }
    EXPECT_FALSE(ProTools::hasSilentEnds(dir / "missing.wav", 0, 0, 0.0001f));
}

TEST_F(ProToolsAudioFitTest, BounceEndsAreCheckedOnlyWhereTheSpanLeavesRoom) {
    // A quarter of 10 frames; sound in the first and last frames.
    const fs::path file = dir / "bounce.wav";
    test::writeSpikes(file, test::floatWav(), 100, {{0, 0, 0.5f}, {99, 0, 0.5f}});
    EXPECT_TRUE(ProTools::bounceEndsAreSilent(file, 0, 1000, 10, 1000));    // whole session: nothing to check
    EXPECT_FALSE(ProTools::bounceEndsAreSilent(file, 5, 1000, 10, 1000));   // head checked
    EXPECT_FALSE(ProTools::bounceEndsAreSilent(file, 0, 999, 10, 1000));    // tail checked
    EXPECT_FALSE(ProTools::bounceEndsAreSilent(dir / "missing.wav", 0, 1000, 10, 1000));
}

TEST_F(ProToolsAudioFitTest, ASpanBounceLinesUpWithTheSession) {
    // Clips from 60 s to 90 s of a 300 s session at 48 kHz: the window runs
    // from half a second before to ten seconds after them, 2,856,000 to
    // 4,800,000, inside a full length of 14,400,000 frames.
    constexpr int64_t rate = 48000, quarter = rate / 4;
    constexpr int64_t windowStart = 60 * rate - rate / 2, windowEnd = 90 * rate + 10 * rate, full = 300 * rate;
    static_assert(windowStart == 2856000 && windowEnd == 4800000 && full == 14400000);
    const fs::path file = dir / "Bass.wav";
    const AudioFormat mono = test::pcmFormat(AudioFileType::wav, 16, false, 1, rate);
    const int64_t length = windowEnd - windowStart;
    const int64_t soundStart = 60 * rate - windowStart, soundEnd = 90 * rate - windowStart;
    test::writeSpikes(file, mono, length, {{soundStart, 0, 0.5f}, {soundEnd - 1, 0, -0.5f}});

    ASSERT_TRUE(ProTools::bounceEndsAreSilent(file, windowStart, windowEnd, quarter, full));
    ASSERT_TRUE(ProTools::placeAudioFile(file, windowStart, full));

    auto placed = AudioFile::open(file);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->length(), full);
    EXPECT_EQ(placed->format(), mono);
    auto buffer = placed->makeBuffer(2);
    const auto pairAt = [&](int64_t frame) {
        EXPECT_TRUE(placed->seek(frame));
        EXPECT_EQ(placed->read(*buffer), 2);
        return std::pair{buffer->channel(0)[0], buffer->channel(0)[1]};
    };
    EXPECT_EQ(pairAt(60 * rate - 1), std::pair(0.0f, 0.5f));
    EXPECT_EQ(pairAt(90 * rate - 1), std::pair(-0.5f, 0.0f));
    EXPECT_TRUE(ProTools::hasSilentEnds(file, 60 * rate, full - 90 * rate, 0.0001f));

    // Sound in the last second of the window is no clean bounce.
    const fs::path late = dir / "Late.wav";
    test::writeSpikes(late, mono, length, {{length - rate, 0, 0.5f}});
    EXPECT_FALSE(ProTools::bounceEndsAreSilent(late, windowStart, windowEnd, quarter, full));
}

TEST(ProToolsAudioFitPieces, SilenceTestOfARange) {
    test::TempDir dir;
    const int64_t block = ProToolsAudioFit::scanBlockFrames;
    test::writeSpikes(dir / "a.wav", test::floatWav(2), 3 * block, {{2 * block + 5, 1, 0.001f}});
    auto file = AudioFile::open(dir / "a.wav");
    ASSERT_TRUE(file);
    struct Case {
        int64_t first, count;
        float threshold;
        bool silent;
    };
    for (const Case& c : {Case{0, 2 * block + 5, 0.0001f, true}, Case{0, 2 * block + 6, 0.0001f, false},
                          Case{2 * block + 5, 1, 0.0001f, false}, Case{0, 3 * block, 0.001f, true},
                          Case{2 * block + 6, 1 << 30, 0.0001f, true}, Case{5, 0, 0.0001f, true},
                          Case{5, -4, 0.0001f, true}, Case{4 * block, 10, 0.0001f, true},
                          Case{-1, 10, 0.0001f, false}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.count << " " << c.threshold);
        EXPECT_EQ(ProToolsAudioFit::isSilent(*file, c.first, c.count, c.threshold), c.silent);
    }
}

TEST(ProToolsAudioFitPieces, SilenceWriterFillsInBlocks) {
    test::TempDir dir;
    auto writer = platform::AudioFileWriter::create(dir / "s.wav", test::pcmFormat(AudioFileType::wav, 16, false, 2));
    ASSERT_TRUE(writer);
    auto buffer = platform::AudioBuffer::make(2, 7);
    buffer->channel(0)[0] = 1.0f;  // stale audio must not leak into the silence
    ASSERT_TRUE(ProToolsAudioFit::writeSilence(23, *buffer, *writer));
    ASSERT_TRUE(ProToolsAudioFit::writeSilence(0, *buffer, *writer));
    ASSERT_TRUE(ProToolsAudioFit::writeSilence(-5, *buffer, *writer));
    ASSERT_TRUE(writer->close());
    EXPECT_EQ(test::readAudio(dir / "s.wav"), silence(23));
    EXPECT_FALSE(ProToolsAudioFit::writeSilence(1, *buffer, *writer));  // closed: the write error is passed on
}

TEST(ProToolsAudioFitPieces, NewFolderEntries) {
    EXPECT_EQ(ProToolsAudioFit::newFolderEntries({"b.wav", ".hidden.wav", "a.wav", "old.wav", ".DS_Store"}, {"old.wav"}),
              (std::vector<std::string>{"b.wav", "a.wav"}));
    EXPECT_TRUE(ProToolsAudioFit::newFolderEntries({}, {"x"}).empty());
}

}  // namespace
}  // namespace tavrel
