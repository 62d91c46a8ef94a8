// The engine played through the sound server's output, on a private server:
// what reaches the null sink's monitor is the tone the engine rendered.

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioPlayerNode.h"
#include "Platform/Audio/ProcessCapture.h"
#include "Platform/Audio/SoundingProcesses.h"
#include "PrivateSoundServer.h"
#include "QVXCore/Monitor/ProcessTap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>

using namespace tavrel;
using namespace tavrel::platform;
using namespace tavrel::test;

namespace {

std::shared_ptr<const AudioBuffer> toneBuffer(double rate, double seconds) {
    const auto frames = static_cast<int64_t>(rate * seconds);
    auto buffer = AudioBuffer::make(2, frames);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            buffer->channel(c)[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / rate));
    buffer->setFrameLength(frames);
    return std::make_shared<const AudioBuffer>(std::move(*buffer));
}

struct Heard {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<float> left;
    template <class Done>
    bool waitUntil(Done done) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(15), [&] { return done(left); });
    }
};

}  // namespace

TEST(DeviceSinkServerTest, AToneThroughTheOutputReachesTheNullSinkAndItsRemovalIsAChange) {
    if (!onPath("pulseaudio") || !onPath("pactl")) GTEST_SKIP() << "pulseaudio is not installed";
    TempDir dir;
    PrivateServer server(dir);
    ASSERT_TRUE(server.ready());
    resetSoundingProcesses();
    resetProcessCapture();

    // 44.1 kHz tone into a 48 kHz engine: the device sink also runs the converter.
    AudioEngine engine(48000, 2);
    auto player = std::make_shared<AudioPlayerNode>(44100, 2);
    engine.attach(player);
    ASSERT_TRUE(engine.connect(*player, engine.mainMixer()));
    ASSERT_EQ(engine.prepare(), audioNoError);
    ASSERT_TRUE(player->scheduleBuffer(toneBuffer(44100, 3)));
    player->play();

    std::atomic<int> changes{0};
    std::mutex changeMutex;
    std::condition_variable changed;
    // Deep buffers, so a slow (sanitized or busy) machine still plays without gaps.
    PulseAudioOutput output(
        {.blockFrames = 512, .ringFrames = 16384, .serverFrames = 9600, .wait = 5.0, .device = "tavrel_null"});
    auto session = output.start(engine, [&] {
        std::lock_guard lock(changeMutex);
        changes.fetch_add(1);
        changed.notify_all();
    });
    ASSERT_TRUE(session.has_value()) << session.error();
    EXPECT_GE((*session)->latency(), 0);

    std::vector<AudioProcess> found;
    for (int turn = 0; turn < 500 && found.empty(); ++turn) found = ProcessTap::processes(std::nullopt, getpid());
    ASSERT_FALSE(found.empty());
    Heard heard;
    auto tap = ProcessTap::make(found, [&](const AudioBuffer& buffer) {
        std::lock_guard lock(heard.mutex);
        heard.left.insert(heard.left.end(), buffer.channel(0), buffer.channel(0) + buffer.frameLength());
        heard.arrived.notify_all();
    });
    ASSERT_NE(tap, nullptr);
    const auto rate = static_cast<std::size_t>(tap->sampleRate());

    // A second and a half of the tone, past the capture's own start-up.
    std::size_t toneAt = 0;
    ASSERT_TRUE(heard.waitUntil([&](const std::vector<float>& left) {
        for (std::size_t i = toneAt; i < left.size(); ++i)
            if (std::fabs(left[i]) > 0.1f) return (toneAt = i, left.size() >= i + rate * 3 / 2);
        toneAt = left.size();
        return false;
    }));
    {
        std::lock_guard lock(heard.mutex);
        // A machine busy with other work may drop a block now and then; the
        // tone is measured on a quarter second without a gap.
        const std::size_t window = rate / 4, chunk = rate / 400;
        std::optional<std::size_t> from;
        for (std::size_t start = toneAt + rate / 10; !from && start + window <= toneAt + rate * 3 / 2; start += chunk) {
            bool whole = true;
            for (std::size_t c = start; whole && c < start + window; c += chunk) {
                float peak = 0;
                for (std::size_t i = c; i < c + chunk; ++i) peak = std::max(peak, std::fabs(heard.left[i]));
                whole = peak > 0.3f;
            }
            if (whole) from = start;
        }
        ASSERT_TRUE(from.has_value());
        const std::vector<float> quarter(heard.left.begin() + static_cast<long>(*from),
                                         heard.left.begin() + static_cast<long>(*from + window));
        EXPECT_NEAR(*std::max_element(quarter.begin(), quarter.end()), 0.5f, 0.05f);
        int crossings = 0;
        for (std::size_t i = 1; i < quarter.size(); ++i) crossings += (quarter[i - 1] < 0) != (quarter[i] < 0);
        EXPECT_NEAR(crossings, 500, 3);
    }
    tap->stop();
    EXPECT_GT(engine.sampleTime(), 0);

    // Taking the sink away ends the stream: the owner is told once.
    EXPECT_EQ(changes.load(), 0);
    ASSERT_EQ(std::system("pactl unload-module module-null-sink >/dev/null 2>&1"), 0);
    {
        std::unique_lock lock(changeMutex);
        changed.wait_for(lock, std::chrono::seconds(15), [&] { return changes.load() > 0; });
    }
    EXPECT_EQ(changes.load(), 1);
    (*session)->stop();
    (*session)->stop();
}
