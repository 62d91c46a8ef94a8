#include "QVXCore/Monitor/LiveRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tavrel;

namespace {

std::vector<float> numbered(int64_t from, int64_t count, float sign = 1) {
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = sign * static_cast<float>(from + i);
    return out;
}

}  // namespace

TEST(LiveRingTest, FullRingDropsWholeBlocksAndCountsThem) {
    LiveRing ring;
    ring.setOn(true);
    const auto left = numbered(0, LiveRing::capacity), right = numbered(0, LiveRing::capacity, -1);
    ring.write(left.data(), right.data(), LiveRing::capacity);
    EXPECT_EQ(ring.lost(), 0);
    const float one = 7;
    ring.write(&one, &one, 1);
    EXPECT_EQ(ring.lost(), 1);
    EXPECT_EQ(ring.unread(), LiveRing::capacity);
    std::vector<float> outL(LiveRing::capacity), outR(LiveRing::capacity);
    EXPECT_EQ(ring.read(outL.data(), outR.data(), LiveRing::capacity + 5), LiveRing::capacity);
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);
}

TEST(LiveRingTest, ABlockThatDoesNotFitChangesNothingButLost) {
    LiveRing ring;
    ring.setOn(true);
    const auto first = numbered(0, LiveRing::capacity - 50);
    ring.write(first.data(), first.data(), static_cast<int64_t>(first.size()));
    const auto block = numbered(1'000'000, 100);
    ring.write(block.data(), block.data(), 100);
    EXPECT_EQ(ring.lost(), 100);
    EXPECT_EQ(ring.unread(), LiveRing::capacity - 50);
    std::vector<float> outL(first.size()), outR(first.size());
    ASSERT_EQ(ring.read(outL.data(), outR.data(), LiveRing::capacity), static_cast<int64_t>(first.size()));
    EXPECT_EQ(outL, first);
    EXPECT_EQ(ring.read(outL.data(), outR.data(), 10), 0);
}

TEST(LiveRingTest, WritesAndReadsCrossTheEndInOrder) {
    LiveRing ring;
    std::vector<float> sink(LiveRing::capacity);
    const auto start = numbered(0, LiveRing::capacity - 30);
    ring.write(start.data(), start.data(), static_cast<int64_t>(start.size()));
    ring.read(sink.data(), sink.data(), LiveRing::capacity);
    const auto across = numbered(5, 100), acrossRight = numbered(5, 100, -1);
    ring.write(across.data(), acrossRight.data(), 100);
    std::vector<float> outL(100), outR(100);
    EXPECT_EQ(ring.read(outL.data(), outR.data(), 0), 0);
    ASSERT_EQ(ring.read(outL.data(), outR.data(), 100), 100);
    EXPECT_EQ(outL, across);
    EXPECT_EQ(outR, acrossRight);
}

TEST(LiveRingTest, TurningOnDiscardsWhatWasUnread) {
    LiveRing ring;
    const auto block = numbered(0, 1000);
    ring.write(block.data(), block.data(), 1000);
    ring.setOn(true);
    EXPECT_EQ(ring.unread(), 0);
    ring.write(block.data(), block.data(), 1000);
    ring.write(block.data(), block.data(), LiveRing::capacity);  // dropped
    EXPECT_EQ(ring.lost(), LiveRing::capacity);
    ring.setOn(true);  // already on: nothing discarded
    EXPECT_EQ(ring.unread(), 1000);
    EXPECT_EQ(ring.lost(), LiveRing::capacity);
    ring.setOn(false);
    ring.setOn(true);
    EXPECT_EQ(ring.unread(), 0);
    EXPECT_EQ(ring.lost(), 0);
}

TEST(LiveRingTest, AWriterAndAReaderThreadLoseAndReorderNothing) {
    LiveRing ring;
    ring.setOn(true);
    constexpr int64_t total = 3'000'000;
    std::thread writer([&] {
        std::vector<float> left(997), right(997);
        for (int64_t sent = 0; sent < total;) {
            const int64_t n = std::min<int64_t>(1 + sent % 997, total - sent);
            // The reader's pace decides: wait for room rather than drop.
            while (ring.unread() + n > LiveRing::capacity) std::this_thread::yield();
            for (int64_t i = 0; i < n; ++i) {
                left[static_cast<std::size_t>(i)] = static_cast<float>((sent + i) % 16'000'000);
                right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
            }
            ring.write(left.data(), right.data(), n);
            sent += n;
        }
    });
    std::vector<float> left(4096), right(4096);
    int64_t received = 0;
    bool inOrder = true;
    while (received < total) {
        const int64_t n = ring.read(left.data(), right.data(), 1 + received % 4096);
        for (int64_t i = 0; i < n && inOrder; ++i) {
            const auto expected = static_cast<float>((received + i) % 16'000'000);
            inOrder = left[static_cast<std::size_t>(i)] == expected && right[static_cast<std::size_t>(i)] == -expected;
        }
        received += n;
        if (n == 0) std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, total);
    EXPECT_EQ(ring.lost(), 0);
}
