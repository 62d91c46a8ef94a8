#include "QVXCore/Monitor/MonitorAudioUnit.h"

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioPlayerNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tavrel;
using namespace tavrel::platform;

namespace {

// A pull input that plays a stereo sine, continuing across calls.
struct SineSource {
    double frequency = 440;
    int64_t at = 0;
    int calls = 0;

    static AudioStatus pull(void* context, const RenderContext&, int frames, AudioChannels into) {
        auto& self = *static_cast<SineSource*>(context);
        ++self.calls;
        for (int i = 0; i < frames; ++i) {
            const auto v = static_cast<float>(std::sin(2 * std::numbers::pi * self.frequency * static_cast<double>(self.at + i) / 48000));
            into[0].data[i] = v;
            if (into.size() > 1) into[1].data[i] = -v;
        }
        self.at += frames;
        return audioNoError;
    }
    PullInput input() { return {&pull, this}; }
};

}  // namespace

TEST(MonitorAudioUnitTest, RenderingWithoutPullBufferOrInputIsNoConnection) {
    MonitorAudioUnit unit;
    SineSource source;
    std::vector<float> left(64), right(64);
    AudioChannel out[2] = {{left.data(), 0}, {right.data(), 0}};
    EXPECT_EQ(unit.render({}, 64, out, source.input()), audioNoConnection);
    EXPECT_EQ(source.calls, 0);
    ASSERT_EQ(unit.allocateRenderResources(4096), audioNoError);
    EXPECT_EQ(unit.render({}, 64, out, PullInput{}), audioNoConnection);
    std::vector<float> big(4097);
    AudioChannel bigOut[1] = {{big.data(), 0}};
    EXPECT_EQ(unit.render({}, 4097, bigOut, source.input()), audioNoConnection);
    EXPECT_EQ(unit.render({}, 64, out, source.input()), audioNoError);
    unit.deallocateRenderResources();
    EXPECT_EQ(unit.render({}, 64, out, source.input()), audioNoConnection);
    EXPECT_NE(unit.chain(), nullptr);  // the chain outlives the pull buffer
}

TEST(MonitorAudioUnitTest, ABandSoloedBeforeAllocationStartsWithoutAFade) {
    MonitorAudioUnit unit;
    unit.setSoloMask(0b01000);  // high mid
    ASSERT_EQ(unit.allocateRenderResources(4096), audioNoError);
    SineSource low{.frequency = 50};
    std::vector<float> left(512), right(512);
    AudioChannel out[2] = {{left.data(), 0}, {right.data(), 0}};
    ASSERT_EQ(unit.render({}, 512, out, low.input()), audioNoError);
    // A fade from the dry signal would let the 50 Hz sine through at first.
    EXPECT_LT(unit.chain()->peakLeft(), 0.05f);
    EXPECT_EQ(unit.chain()->soloMask(), 0b01000);
}

TEST(MonitorAudioUnitTest, HostMemoryGetsACopyAndNoMemoryGetsThePullBuffer) {
    MonitorAudioUnit unit;
    ASSERT_EQ(unit.allocateRenderResources(4096), audioNoError);
    SineSource source;
    std::vector<float> left(256, 9), right(256, 9);
    AudioChannel given[2] = {{left.data(), 0}, {right.data(), 0}};
    ASSERT_EQ(unit.render({}, 256, given, source.input()), audioNoError);
    EXPECT_EQ(given[0].data, left.data());
    EXPECT_EQ(given[1].bytes, 256 * 4);
    EXPECT_NEAR(left[10], std::sin(2 * std::numbers::pi * 440 * 10 / 48000), 1e-6);
    EXPECT_FLOAT_EQ(right[10], -left[10]);

    AudioChannel none[2] = {};
    ASSERT_EQ(unit.render({}, 256, none, source.input()), audioNoError);
    ASSERT_NE(none[0].data, nullptr);
    EXPECT_NE(none[0].data, none[1].data);
    EXPECT_FLOAT_EQ(none[1].data[3], -none[0].data[3]);

    // One output buffer: left and right are the same memory.
    unit.setChannel(MonitorChain::Channel::swap);
    std::vector<float> mono(256);
    AudioChannel one[1] = {{mono.data(), 0}};
    for (int i = 0; i < 10; ++i) ASSERT_EQ(unit.render({}, 256, one, source.input()), audioNoError);
    for (float v : mono) ASSERT_TRUE(std::isfinite(v));
}

TEST(MonitorAudioUnitTest, TheRingGetsBlocksOnlyWhileOn) {
    MonitorAudioUnit unit;
    ASSERT_EQ(unit.allocateRenderResources(4096), audioNoError);
    SineSource source;
    std::vector<float> left(128), right(128);
    AudioChannel out[2] = {{left.data(), 0}, {right.data(), 0}};
    ASSERT_EQ(unit.render({}, 128, out, source.input()), audioNoError);
    EXPECT_EQ(unit.liveRing().unread(), 0);
    unit.liveRing().setOn(true);
    ASSERT_EQ(unit.render({}, 128, out, source.input()), audioNoError);
    std::vector<float> readL(256), readR(256);
    ASSERT_EQ(unit.liveRing().read(readL.data(), readR.data(), 256), 128);
    EXPECT_EQ(std::vector<float>(readL.begin(), readL.begin() + 128), left);
}

TEST(MonitorAudioUnitTest, AGraphThroughTheUnitPassesAudioUnchanged) {
    AudioEngine engine(48000, 2);
    auto player = std::make_shared<AudioPlayerNode>(48000, 2);
    auto unit = std::make_shared<MonitorAudioUnit>();
    engine.attach(player);
    engine.attach(unit);
    ASSERT_TRUE(engine.connect(*player, engine.mainMixer()));
    ASSERT_TRUE(engine.connect(engine.mainMixer(), *unit));
    ASSERT_TRUE(engine.setOutputNode(*unit));
    auto buffer = AudioBuffer::make(2, 3000);
    for (int i = 0; i < 3000; ++i) {
        buffer->channel(0)[i] = static_cast<float>(i % 101) / 100.0f;
        buffer->channel(1)[i] = -static_cast<float>(i % 37) / 40.0f;
    }
    buffer->setFrameLength(3000);
    ASSERT_TRUE(player->scheduleBuffer(std::make_shared<const AudioBuffer>(std::move(*buffer))));
    player->play();
    ASSERT_EQ(engine.prepare(1024), audioNoError);
    auto out = AudioBuffer::make(2, 4000);
    ASSERT_EQ(OfflineSink(engine).render(*out, 4000), audioNoError);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(out->channel(0)[i], static_cast<float>(i % 101) / 100.0f) << i;
        ASSERT_EQ(out->channel(1)[i], -static_cast<float>(i % 37) / 40.0f) << i;
    }
    EXPECT_EQ(out->channel(0)[3500], 0.0f);
    EXPECT_EQ(unit->chain()->scopeWrite(), 4000 % 4096);
}
