#include "QVXCore/Monitor/StemMixer.h"

#include "Platform/Audio/AudioTestFiles.h"
#include "ScriptedStemFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace tavrel;
using namespace tavrel::platform;
using namespace tavrel::test;

namespace {

constexpr double rate = 48000;

struct MixerFixture : ::testing::Test {
    TempDir dir;
    std::shared_ptr<ScriptedStemFiles> files = std::make_shared<ScriptedStemFiles>();
    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();

    MixerFixture() {
        setStemFiles(files);
        setAudioOutput(output);
    }
    ~MixerFixture() override {
        resetStemFiles();
        resetAudioOutput();
        StemMixer::readAhead = true;
    }
    // Silent stereo stems of the given seconds.
    std::vector<std::filesystem::path> silentStems(int count, double seconds, double stemRate = 8000) {
        std::vector<std::filesystem::path> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir / ("Stem " + std::to_string(paths.size() + 100 * count) + ".wav"));
            writeSpikes(paths.back(), floatWav(1, stemRate), static_cast<int64_t>(seconds * stemRate), {});
        }
        return paths;
    }
    std::unique_ptr<StemMixer> make(const std::vector<std::filesystem::path>& paths) {
        auto made = StemMixer::make(paths);
        EXPECT_TRUE(made) << (made ? "" : made.error());
        return made ? std::move(*made) : nullptr;
    }
};

// Three stems cut from one mix of noise: stem i holds second i of it.
struct CutMix {
    Channels mix;
    std::vector<std::filesystem::path> stems;
};
CutMix cutMix(const TempDir& dir, double seconds = 3) {
    CutMix cut;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    cut.mix.assign(2, std::vector<float>(frames));
    for (auto& channel : cut.mix)
        for (auto& v : channel) v = noise(random);
    for (int i = 0; i < static_cast<int>(seconds); ++i) {
        Channels stem(2, std::vector<float>(frames, 0.0f));
        for (int c = 0; c < 2; ++c)
            for (std::size_t f = static_cast<std::size_t>(i * rate); f < static_cast<std::size_t>((i + 1) * rate); ++f)
                stem[c][f] = cut.mix[c][f];
        cut.stems.push_back(dir / ("Cut " + std::to_string(i) + ".wav"));
        writeAudio(cut.stems.back(), floatWav(2, rate), stem);
    }
    return cut;
}

std::vector<float> channel(const AudioBuffer& buffer, int c) {
    return {buffer.channel(c), buffer.channel(c) + buffer.frameLength()};
}

}  // namespace

TEST_F(MixerFixture, StemsCutFromAMixSumBackToItAndGainsMuteThem) {
    const auto cut = cutMix(dir);
    auto mixer = make(cut.stems);
    ASSERT_TRUE(mixer);
    EXPECT_DOUBLE_EQ(mixer->duration(), 3);
    ASSERT_TRUE(mixer->enableOfflineRendering(4096));
    EXPECT_EQ(mixer->outputLatency(), 0);
    ASSERT_TRUE(mixer->play(0));
    auto rendered = mixer->renderOffline(static_cast<int64_t>(3 * rate));
    ASSERT_TRUE(rendered && *rendered);
    EXPECT_EQ(channel(**rendered, 0), cut.mix[0]);
    EXPECT_EQ(channel(**rendered, 1), cut.mix[1]);

    // Stem 1 muted, then a shorter list: stem 0 muted too, stem 1 stays so.
    const std::vector<float> first{1, 0, 1}, second{0};
    mixer->setLevels(first);
    mixer->setLevels(second);
    ASSERT_TRUE(mixer->play(0));
    rendered = mixer->renderOffline(static_cast<int64_t>(3 * rate));
    ASSERT_TRUE(rendered && *rendered);
    const auto left = channel(**rendered, 0);
    for (std::size_t f = 0; f < left.size(); f += 997)
        EXPECT_EQ(left[f], f >= static_cast<std::size_t>(2 * rate) ? cut.mix[0][f] : 0.0f) << f;
}

TEST_F(MixerFixture, PlayingFromBeforeTheStartOrPastTheEndAndStemsShorterThanThePosition) {
    const auto cut = cutMix(dir);
    const auto shortStem = dir / "Short.wav";
    writeSpikes(shortStem, floatWav(2, rate), static_cast<int64_t>(rate), {{100, 0, 1}});
    auto mixer = make({cut.stems[2], shortStem});
    ASSERT_TRUE(mixer->enableOfflineRendering(4096));

    ASSERT_TRUE(mixer->play(-3));
    EXPECT_EQ(mixer->startSeconds(), 0);
    auto rendered = mixer->renderOffline(200);
    EXPECT_EQ((*rendered)->channel(0)[100], 1.0f);

    // From 2 s: the one-second stem is silent, the other plays its third second.
    ASSERT_TRUE(mixer->play(2));
    rendered = mixer->renderOffline(static_cast<int64_t>(rate));
    const auto left = channel(**rendered, 0);
    EXPECT_EQ(left, std::vector<float>(cut.mix[0].begin() + static_cast<long>(2 * rate), cut.mix[0].end()));

    ASSERT_TRUE(mixer->play(10));
    EXPECT_EQ(mixer->startSeconds(), 3);
    rendered = mixer->renderOffline(4096);
    EXPECT_EQ(channel(**rendered, 0), std::vector<float>(4096, 0.0f));
}

TEST_F(MixerFixture, EightStemsStreamWithReadAheadAndAFailedHeadPlaysFromItsFile) {
    ScopedManualClock clock;
    struct Case {
        int stems;
        bool readAhead;
        bool streams;
    };
    for (const Case& c : {Case{7, true, false}, Case{8, true, true}, Case{8, false, false}}) {
        SCOPED_TRACE(c.stems);
        StemMixer::readAhead = c.readAhead;
        auto mixer = make(silentStems(c.stems, 3));
        ASSERT_TRUE(mixer->play(0));
        EXPECT_EQ(mixer->stream() != nullptr, c.streams);
        EXPECT_EQ(mixer->stream() ? mixer->stream()->lanes().size() : 0u, c.streams ? 8u : 0u);
        EXPECT_EQ(mixer->lastRead(), 0);
        mixer->stop();
    }
    StemMixer::readAhead = true;
    const auto stems = silentStems(8, 3);
    files->failReads(stems[3], 1);
    files->slowReads(0.6);
    auto mixer = make(stems);
    ASSERT_TRUE(mixer->play(0));
    ASSERT_TRUE(mixer->stream());
    EXPECT_EQ(mixer->stream()->lanes().size(), 7u);
    EXPECT_GT(mixer->lastRead(), 0.5);  // slow heads make a slow drive
    EXPECT_TRUE(mixer->isSlow());
    mixer->stop();
    EXPECT_FALSE(mixer->isPlaying());
}

TEST_F(MixerFixture, HeadsAreReadByABoundedNumberOfThreads) {
    ScopedManualClock clock;
    auto mixer = make(silentStems(200, 1, 4000));
    ASSERT_TRUE(mixer->play(0));
    std::set<std::thread::id> threads;
    for (const auto& read : files->reads())
        if (read.frames == 2000) threads.insert(read.thread);
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), StemMixer::headReaders);
    mixer->stop();
}

TEST_F(MixerFixture, PositionWaitsForTheStartAndLatencyAndNeverPassesTheEnd) {
    ScopedManualClock clock;
    output->setLatency(0.05);
    auto mixer = make(silentStems(2, 3, rate));
    // The output renders ten milliseconds at every sleep, so the start finds a render time.
    const auto job = clock->onEverySleep([&] { output->render(480); });
    ASSERT_TRUE(mixer->play(1));
    clock->cancel(job);
    ASSERT_TRUE(mixer->startSample());
    EXPECT_EQ(mixer->position(), 1);
    const double lead = mixer->startLead();
    output->render(static_cast<int64_t>((lead + 0.05) * rate) - 960);
    EXPECT_EQ(mixer->position(), 1);
    output->render(static_cast<int64_t>(0.5 * rate));
    EXPECT_NEAR(mixer->position(), 1.5, 0.025);  // the render time is a block's start
    output->render(static_cast<int64_t>(5 * rate));
    EXPECT_EQ(mixer->position(), 3);
    mixer->stop();
    EXPECT_EQ(mixer->position(), 1);
}

TEST_F(MixerFixture, LeadGrowsWithTheStemsAndTheirDrive) {
    struct Case {
        std::size_t count;
        std::optional<bool> internal;
        double lead;
    };
    for (const Case& c : {Case{10, false, 0.12}, Case{200, true, 0.24}, Case{200, false, 0.6}, Case{10, std::nullopt, 0.12},
                          Case{0, true, 0.08}})
        EXPECT_NEAR(StemMixer::lead(c.count, c.internal), c.lead, 1e-12) << c.count;
    EXPECT_DOUBLE_EQ(StemMixer::lead({}), 0.08);
    EXPECT_EQ(StemMixer::isInternal(dir / "missing.wav"), std::nullopt);
}

TEST_F(MixerFixture, AnEmptyFolderPlaysAndStaysAtZeroAndAFileThatWillNotOpenFailsCreation) {
    ScopedManualClock clock;
    auto mixer = make({});
    EXPECT_TRUE(mixer->players().empty());
    EXPECT_EQ(mixer->duration(), 0);
    EXPECT_DOUBLE_EQ(mixer->startLead(), 0.08);
    ASSERT_TRUE(mixer->monitor());
    EXPECT_EQ(mixer->monitor()->outputRate(), 48000);
    EXPECT_EQ(mixer->monitor()->outputChannels(), 2);
    ASSERT_TRUE(mixer->play(0));
    EXPECT_EQ(output->running(), 1u);
    output->render(4800);
    EXPECT_EQ(mixer->position(), 0);

    const auto stems = silentStems(2, 1);
    files->failOpen(stems[1]);
    const auto made = StemMixer::make(stems);
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().find("Stem"), std::string::npos);

    output->setFailure("No output device.");
    auto other = make({stems[0]});
    const auto played = other->play(0);
    ASSERT_FALSE(played);
    EXPECT_EQ(played.error(), "No output device.");
}
