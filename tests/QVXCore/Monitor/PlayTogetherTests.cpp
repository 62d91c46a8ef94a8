#include "QVXCore/Monitor/PlayTogether.h"

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioPlayerNode.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrel;
using namespace tavrel::platform;

namespace {

std::shared_ptr<const AudioBuffer> click() {
    auto buffer = AudioBuffer::make(1, 4);
    buffer->silence(4);
    buffer->channel(0)[0] = 0.25f;
    buffer->channel(0)[1] = -0.125f;
    return std::make_shared<const AudioBuffer>(std::move(*buffer));
}

struct Graph {
    AudioEngine engine{48000, 2};
    std::vector<std::shared_ptr<AudioPlayerNode>> players;
    std::optional<AudioBuffer> out = AudioBuffer::make(2, 48000);

    AudioPlayerNode& add(double rate) {
        players.push_back(std::make_shared<AudioPlayerNode>(rate, 1));
        engine.attach(players.back());
        EXPECT_TRUE(engine.connect(*players.back(), engine.mainMixer()));
        return *players.back();
    }
    std::vector<AudioPlayerNode*> all() {
        std::vector<AudioPlayerNode*> list;
        for (auto& p : players) list.push_back(p.get());
        return list;
    }
    void render(int64_t frames) { ASSERT_EQ(OfflineSink(engine).render(*out, frames), audioNoError); }
};

}  // namespace

TEST(PlayTogetherTest, TwoPlayersOfOneClickStartOnTheSameSampleAndSumExactly) {
    ScopedManualClock clock;
    Graph graph;
    graph.add(48000).scheduleBuffer(click());
    graph.add(48000).scheduleBuffer(click());
    ASSERT_EQ(graph.engine.prepare(512), audioNoError);
    graph.render(512);
    // The graph renders its next block while the start waits for it.
    clock->schedule(Seconds(0.0005), [&] { graph.render(512); });
    const auto players = graph.all();
    const auto start = PlayTogether::startPlayers(players, 0.05);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(*start, 512 + 2400);
    graph.render(4096);
    const int64_t at = *start - graph.engine.sampleTime() + 4096;
    for (int64_t i = 0; i < 4096; ++i) {
        const float expected = i == at ? 0.5f : i == at + 1 ? -0.25f : 0.0f;
        ASSERT_EQ(graph.out->channel(0)[i], expected) << i;
        ASSERT_EQ(graph.out->channel(1)[i], expected) << i;
    }
}

TEST(PlayTogetherTest, PlayersAtTheirOwnRatesGetTheirOwnSampleTimes) {
    ScopedManualClock clock;
    Graph graph;
    auto& first = graph.add(48000);
    auto& second = graph.add(44100);
    ASSERT_EQ(graph.engine.prepare(512), audioNoError);
    graph.render(1024);
    clock->schedule(Seconds(0.0005), [&] { graph.render(512); });
    const auto start = PlayTogether::startPlayers(graph.all(), 0.1);
    ASSERT_TRUE(start.has_value());
    const double seconds = 1024.0 / 48000 + 0.1;
    EXPECT_EQ(*start, std::llround(seconds * 48000));
    graph.render(512);
    EXPECT_EQ(first.startSampleTime(), std::llround(seconds * 48000));
    EXPECT_EQ(second.startSampleTime(), std::llround(seconds * 44100));
    ASSERT_TRUE(second.lastRenderTime().has_value());
    EXPECT_EQ(second.lastRenderTime()->sampleRate, 44100);
}

TEST(PlayTogetherTest, AGraphThatDoesNotRenderStartsByHostTime) {
    ScopedManualClock clock;
    Graph graph;
    graph.add(48000).scheduleBuffer(click());
    ASSERT_EQ(graph.engine.prepare(512), audioNoError);
    const auto before = clock->elapsed();
    EXPECT_EQ(PlayTogether::startPlayers(graph.all(), 0.01), std::nullopt);
    EXPECT_GE((clock->elapsed() - before).count(), 0.3);
    EXPECT_LT((clock->elapsed() - before).count(), 0.31);
    graph.render(1024);  // host time now: the click is 10 ms in
    EXPECT_EQ(graph.out->channel(0)[480], 0.25f);
    EXPECT_EQ(graph.out->channel(0)[479], 0.0f);

    EXPECT_EQ(PlayTogether::startPlayers({}, 0.01), std::nullopt);
}
