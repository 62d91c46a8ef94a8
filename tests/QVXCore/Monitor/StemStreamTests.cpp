#include "QVXCore/Monitor/StemStream.h"

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioTestFiles.h"
#include "ScriptedStemFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace tavrel;
using namespace tavrel::platform;
using namespace tavrel::test;

namespace {

constexpr double rate = 8000;

// Stems of `seconds` at 8 kHz mono, each with its own engine so a player
// can be started and rendered to give it a play head.
struct StreamFixture {
    TempDir dir;
    std::shared_ptr<ScriptedStemFiles> files = std::make_shared<ScriptedStemFiles>();
    AudioEngine engine{rate, 1};
    std::vector<std::shared_ptr<AudioPlayerNode>> players;
    std::vector<StemStream::Lane> lanes;

    StreamFixture(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            const auto path = dir / ("Stem " + std::to_string(i) + ".wav");
            writeSpikes(path, floatWav(1, rate), static_cast<int64_t>(seconds * rate), {});
            auto player = std::make_shared<AudioPlayerNode>(rate, 1);
            engine.attach(player);
            EXPECT_TRUE(engine.connect(*player, engine.mainMixer()));
            players.push_back(player);
            auto file = files->open(path);
            EXPECT_TRUE(file);
            // Half a second of head, as the mixer leaves it.
            lanes.push_back({player, *file, rate, static_cast<int64_t>(rate / 2), static_cast<int64_t>(rate / 2)});
        }
        EXPECT_EQ(engine.prepare(512), audioNoError);
    }
    std::filesystem::path path(int i) const { return dir / ("Stem " + std::to_string(i) + ".wav"); }
    // Plays every player for `seconds`.
    void playFor(double seconds) {
        for (auto& p : players) p->play();
        auto out = AudioBuffer::make(1, static_cast<int64_t>(seconds * rate));
        OfflineSink(engine).render(*out, out->capacity());
    }
};

}  // namespace

TEST(StemStreamTest, BeforeThePlayersStartEachLaneFillsToSixAndAHalfSecondsInWholeChunks) {
    StreamFixture f(3, 20);
    f.files->failReads(f.path(1), 1000);  // one lane's disk fails: the others still fill
    auto stream = StemStream::make(f.lanes);
    stream->tick();
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stream->lanes()[i].timeline, static_cast<int64_t>(6.5 * rate));
        EXPECT_EQ(stream->lanes()[i].filePosition, static_cast<int64_t>(6.5 * rate));
        EXPECT_EQ(f.files->readsOf(f.path(i)), 6u);
    }
    for (const auto& read : f.files->reads()) EXPECT_EQ(read.frames, static_cast<int64_t>(rate));
    EXPECT_EQ(stream->lanes()[1].timeline, static_cast<int64_t>(rate / 2));
    EXPECT_EQ(stream->lanes()[1].filePosition, static_cast<int64_t>(rate / 2));
    EXPECT_EQ(stream->skipped(), 0);
    // A lane read to its end is finished.
    StreamFixture shortOne(1, 0.4);
    shortOne.lanes[0].filePosition = static_cast<int64_t>(0.4 * rate);
    auto finished = StemStream::make(shortOne.lanes);
    finished->tick();
    EXPECT_EQ(shortOne.files->reads().size(), 0u);
}

TEST(StemStreamTest, ALaneBehindItsPlayHeadJumpsAheadAndCountsASkip) {
    StreamFixture f(1, 30);
    f.playFor(3);
    const int64_t head = f.players[0]->lastRenderTime()->sampleTime - *f.players[0]->startSampleTime();
    ASSERT_GT(head, 2 * rate);
    auto stream = StemStream::make(f.lanes);
    stream->tick();
    const auto guard = static_cast<int64_t>(0.25 * rate);
    const int64_t gap = head + guard - static_cast<int64_t>(rate / 2);
    ASSERT_FALSE(f.files->reads().empty());
    EXPECT_EQ(f.files->reads().front().from, static_cast<int64_t>(rate / 2) + gap);
    EXPECT_EQ(stream->lanes()[0].filePosition - stream->lanes()[0].timeline, 0);
    EXPECT_GE(stream->lanes()[0].timeline, head + 6 * static_cast<int64_t>(rate));
    EXPECT_EQ(stream->skipped(), 1);
}

TEST(StemStreamTest, TicksEveryTenthOfASecondAndStopWaitsForARunningTick) {
    ScopedManualClock clock;
    StreamFixture f(2, 60);
    for (auto& lane : f.lanes) lane.timeline = lane.filePosition = static_cast<int64_t>(rate * 10);
    auto stream = StemStream::make(f.lanes);
    // The first tick is at once; the lanes are full, so it reads nothing. A
    // render moves the play heads on and the next ticks read.
    std::atomic<bool> stopping{false}, tickDone{false};
    std::promise<void> reading;
    std::atomic<bool> first{true};
    f.files->onRead([&](const ScriptedStemFiles::Read&) {
        if (first.exchange(false)) {
            reading.set_value();
            while (!stopping.load()) std::this_thread::yield();
        }
    });
    stream->start();
    f.playFor(5);
    clock->advance(Seconds(0.1));
    reading.get_future().wait();
    std::thread stopper([&] {
        stopping = true;
        stream->stop();
        // The held tick has topped up both lanes by the time stop returns.
        bool full = true;
        for (const auto& lane : stream->lanes()) full = full && lane.timeline >= static_cast<int64_t>(11 * rate);
        tickDone = full;
    });
    stopper.join();
    EXPECT_TRUE(tickDone.load());
    const auto reads = f.files->reads().size();
    clock->advance(Seconds(1));
    EXPECT_EQ(f.files->reads().size(), reads);
}
