// The render thread's promise: after preparing, rendering never allocates,
// also through the mixer's rate converters. Allocations are counted by
// standing in for the C library's allocator (not under the sanitizers,
// which bring their own).

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioPlayerNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREL_COUNTS_ALLOCATIONS 0
#else
#define TAVREL_COUNTS_ALLOCATIONS 1
#endif

#if TAVREL_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace
extern "C" {
void* malloc(std::size_t size) {
    if (counting) ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (counting) ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    if (counting) ++allocations;
    return __libc_realloc(pointer, size);
}
}
#endif

using namespace tavrel::platform;

namespace {

// A click every 4410 frames at the player's rate.
std::shared_ptr<const AudioBuffer> clicks(int64_t frames) {
    auto buffer = AudioBuffer::make(2, frames);
    buffer->silence(frames);
    for (int64_t i = 4410; i < frames; i += 4410) buffer->channel(0)[i] = buffer->channel(1)[i] = 1;
    return std::make_shared<const AudioBuffer>(std::move(*buffer));
}

}  // namespace

TEST(AudioRealtimeTest, ConvertingMixersRenderWithoutAllocatingAndKeepTheTimeline) {
    if (!TAVREL_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
    struct Case {
        double playerRate;
        double engineRate;
    };
    for (const Case& c : {Case{44100, 48000}, Case{96000, 48000}, Case{48000, 44100}, Case{22050, 48000}}) {
        SCOPED_TRACE(c.playerRate);
        AudioEngine engine(c.engineRate, 2);
        auto player = std::make_shared<AudioPlayerNode>(c.playerRate, 2);
        engine.attach(player);
        ASSERT_TRUE(engine.connect(*player, engine.mainMixer()));
        ASSERT_EQ(engine.prepare(1024), audioNoError);
        const auto frames = static_cast<int64_t>(c.playerRate * 2);
        ASSERT_TRUE(player->scheduleBuffer(clicks(frames)));
        player->play();

        auto out = AudioBuffer::make(2, static_cast<int64_t>(c.engineRate * 2));
        float* channels[2];
        long counted = 0;
        int64_t done = 0;
        for (int turn = 0; done + 1024 <= out->capacity(); ++turn) {
            const int n = 1 + (turn * 389) % 1024;  // every size up to the maximum
            channels[0] = out->channel(0) + done;
            channels[1] = out->channel(1) + done;
#if TAVREL_COUNTS_ALLOCATIONS
            allocations = 0;
            counting = true;
#endif
            const AudioStatus status = engine.render(n, channels, {});
#if TAVREL_COUNTS_ALLOCATIONS
            counting = false;
            counted += allocations;
#endif
            ASSERT_EQ(status, audioNoError);
            done += n;
        }
        EXPECT_EQ(counted, 0);
        // The first click, 4410 frames in at the player's rate, lands where
        // the same instant lies at the engine's rate.
        const auto expected = static_cast<int64_t>(std::llround(4410 * c.engineRate / c.playerRate));
        int64_t loudest = 0;
        for (int64_t i = 0; i < expected * 3 / 2; ++i)
            if (std::fabs(out->channel(0)[i]) > std::fabs(out->channel(0)[loudest])) loudest = i;
        EXPECT_NEAR(static_cast<double>(loudest), static_cast<double>(expected), 1.0);
    }
}
