// The capture against a private sound server: a PulseAudio daemon of the
// test's own (a null sink, the native protocol on a socket in a temporary
// folder) and a child process playing a tone as the DAW.

#include "QVXCore/Monitor/ProcessTap.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/ProcessCapture.h"
#include "Platform/Audio/SoundingProcesses.h"
#include "PrivateSoundServer.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <numbers>

using namespace tavrel;
using namespace tavrel::platform;
using namespace tavrel::test;

namespace {

// Three seconds of a 1 kHz tone at half scale (a slow capture start still
// hears it), then three of silence.
std::filesystem::path writeTone(const test::TempDir& dir) {
    const auto path = dir / "tone.wav";
    AudioFormat format{AudioFileType::wav, 48000, 2, 0, true, std::nullopt};
    format.bitDepth = 32;
    auto writer = AudioFileWriter::create(path, format);
    auto buffer = AudioBuffer::make(2, 48000);
    for (int second = 0; second < 6; ++second) {
        for (int i = 0; i < 48000; ++i) {
            const float v = second < 3 ? static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 48000)) : 0;
            buffer->channel(0)[i] = v;
            buffer->channel(1)[i] = v;
        }
        buffer->setFrameLength(48000);
        EXPECT_TRUE(writer->write(*buffer));
    }
    EXPECT_TRUE(writer->close());
    return path;
}

struct Captured {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<float> left;

    // Waits on the capture, not on a clock: at most `limit` of real audio.
    template <class Done>
    bool waitUntil(Done done) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return done(left); });
    }
};

}  // namespace

TEST(ProcessTapServerTest, CapturesTheTonesProcessFoundByItsId) {
    if (!onPath("pulseaudio") || !onPath("paplay")) GTEST_SKIP() << "pulseaudio is not installed";
    test::TempDir dir;
    PrivateServer server(dir);
    ASSERT_TRUE(server.ready());
    resetSoundingProcesses();
    resetProcessCapture();
    const auto tone = writeTone(dir);

    const pid_t daw = spawn({"paplay", "--device=tavrel_null", tone.string()});
    ASSERT_GT(daw, 0);
    std::vector<AudioProcess> found;
    for (int turn = 0; turn < 500 && found.empty(); ++turn) found = ProcessTap::processes(std::nullopt, daw);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, daw);
    EXPECT_TRUE(ProcessTap::processes(std::nullopt, 999'999).empty());
    EXPECT_EQ(ProcessTap::make(ProcessTap::processes(std::nullopt, 999'999), [](const AudioBuffer&) {}), nullptr);

    Captured captured;
    auto tap = ProcessTap::make(found, [&](const AudioBuffer& buffer) {
        std::lock_guard lock(captured.mutex);
        captured.left.insert(captured.left.end(), buffer.channel(0), buffer.channel(0) + buffer.frameLength());
        captured.arrived.notify_all();
    });
    ASSERT_NE(tap, nullptr);
    ASSERT_GT(tap->sampleRate(), 0);
    const auto rate = static_cast<std::size_t>(tap->sampleRate());

    // The tone: half scale, a thousand cycles a second.
    std::size_t toneAt = 0;
    ASSERT_TRUE(captured.waitUntil([&](const std::vector<float>& left) {
        for (std::size_t i = toneAt; i < left.size(); ++i)
            if (std::fabs(left[i]) > 0.1f) return (toneAt = i, left.size() >= i + rate / 4);
        toneAt = left.size();
        return false;
    }));
    {
        std::lock_guard lock(captured.mutex);
        const std::vector<float> quarter(captured.left.begin() + static_cast<long>(toneAt),
                                         captured.left.begin() + static_cast<long>(toneAt + rate / 4));
        EXPECT_NEAR(*std::max_element(quarter.begin(), quarter.end()), 0.5f, 0.05f);
        int crossings = 0;
        for (std::size_t i = 1; i < quarter.size(); ++i) crossings += (quarter[i - 1] < 0) != (quarter[i] < 0);
        EXPECT_NEAR(crossings, 500, 3);
    }
    EXPECT_GT(tap->lastSound(), 0);

    // Half a second of silence after the tone, then another: lastSound stays.
    std::size_t silentFrom = 0;
    ASSERT_TRUE(captured.waitUntil([&](const std::vector<float>& left) {
        std::size_t run = 0;
        for (std::size_t i = toneAt; i < left.size(); ++i) {
            run = std::fabs(left[i]) > 1e-6f ? 0 : run + 1;
            if (run >= rate / 2) return (silentFrom = i, true);
        }
        return false;
    }));
    tap->flush();
    const double after = tap->lastSound();
    ASSERT_TRUE(captured.waitUntil([&](const std::vector<float>& left) { return left.size() >= silentFrom + rate / 2; }));
    tap->flush();
    EXPECT_EQ(tap->lastSound(), after);

    tap->stop();
    kill(daw, SIGTERM);
    waitFor(daw);
}
