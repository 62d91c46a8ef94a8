#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioPlayerNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tavrel::platform;

namespace {

std::shared_ptr<const AudioBuffer> tone(double rate, int channels, double frequency, int64_t frames) {
    auto buffer = AudioBuffer::make(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i)
            buffer->channel(c)[i] = static_cast<float>((c + 1) * 0.25 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    buffer->setFrameLength(frames);
    return std::make_shared<const AudioBuffer>(std::move(*buffer));
}

}  // namespace

TEST(AudioEngineTest, TheMixerScalesEachInputAndSpreadsMonoToStereo) {
    AudioEngine engine(48000, 2);
    auto mono = std::make_shared<AudioPlayerNode>(48000, 1);
    auto stereo = std::make_shared<AudioPlayerNode>(48000, 2);
    engine.attach(mono);
    engine.attach(stereo);
    ASSERT_TRUE(engine.connect(*mono, engine.mainMixer(), 0.5f));
    ASSERT_TRUE(engine.connect(*stereo, engine.mainMixer(), 2.0f));
    EXPECT_FALSE(engine.connect(*mono, engine.mainMixer()));  // a node feeds one place
    auto one = AudioBuffer::make(1, 1), two = AudioBuffer::make(2, 1);
    one->channel(0)[0] = 1;
    two->channel(0)[0] = 0.25f;
    two->channel(1)[0] = -0.25f;
    one->setFrameLength(1);
    two->setFrameLength(1);
    ASSERT_TRUE(mono->scheduleBuffer(std::make_shared<const AudioBuffer>(std::move(*one)), 3));
    ASSERT_TRUE(stereo->scheduleBuffer(std::make_shared<const AudioBuffer>(std::move(*two)), 3));
    mono->play();
    stereo->play();
    ASSERT_EQ(engine.prepare(64), audioNoError);
    auto out = AudioBuffer::make(2, 200);
    ASSERT_EQ(OfflineSink(engine).render(*out, 200), audioNoError);
    EXPECT_EQ(out->channel(0)[3], 0.5f + 0.5f);
    EXPECT_EQ(out->channel(1)[3], 0.5f - 0.5f);
    EXPECT_EQ(out->channel(0)[2], 0.0f);
    engine.mainMixer().setVolume(*mono, 0);
    EXPECT_EQ(engine.mainMixer().volume(*mono), 0.0f);
}

TEST(AudioEngineTest, TheMixerConvertsAnInputsRate) {
    AudioEngine engine(48000, 2);
    auto player = std::make_shared<AudioPlayerNode>(44100, 2);
    engine.attach(player);
    ASSERT_TRUE(engine.connect(*player, engine.mainMixer()));
    ASSERT_TRUE(player->scheduleBuffer(tone(44100, 2, 1000, 44100)));
    player->play();
    ASSERT_EQ(engine.prepare(512), audioNoError);
    auto out = AudioBuffer::make(2, 48000);
    ASSERT_EQ(OfflineSink(engine).render(*out, 48000), audioNoError);
    // A thousand cycles a second at the engine's rate, at the input's levels.
    int crossings = 0;
    float peakLeft = 0, peakRight = 0;
    for (int i = 12001; i < 36000; ++i) {
        crossings += (out->channel(0)[i - 1] < 0) != (out->channel(0)[i] < 0);
        peakLeft = std::max(peakLeft, std::fabs(out->channel(0)[i]));
        peakRight = std::max(peakRight, std::fabs(out->channel(1)[i]));
    }
    EXPECT_NEAR(crossings, 1000, 2);
    EXPECT_NEAR(peakLeft, 0.25f, 0.01f);
    EXPECT_NEAR(peakRight, 0.5f, 0.01f);
    EXPECT_EQ(player->lastRenderTime()->sampleRate, 44100);
    EXPECT_NEAR(static_cast<double>(player->lastRenderTime()->sampleTime), 44100.0 * 47488 / 48000, 2048);
}

TEST(AudioEngineTest, RenderingUnpreparedOrTooMuchIsRefused) {
    AudioEngine engine(48000, 2);
    auto out = AudioBuffer::make(2, 1024);
    EXPECT_EQ(OfflineSink(engine).render(*out, 256), audioNoConnection);
    ASSERT_EQ(engine.prepare(256), audioNoError);
    float left[512], right[512];
    float* channels[2] = {left, right};
    EXPECT_EQ(engine.render(512, channels, MonoTime{}), audioNoConnection);
    EXPECT_EQ(engine.render(256, channels, MonoTime{}), audioNoError);
    EXPECT_EQ(engine.sampleTime(), 256);
    auto player = std::make_shared<AudioPlayerNode>(48000, 2);
    engine.attach(player);
    EXPECT_FALSE(engine.connect(*player, engine.mainMixer()));  // not while prepared
}
