#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tavrel {

// Stereo frames from the render thread to one reader: a single-producer,
// single-consumer ring whose writer never blocks and never writes part of a
// block. The counters only grow; a frame's slot is its number mod capacity.
class LiveRing {
public:
    static constexpr int64_t capacity = 131072;

    LiveRing();
    LiveRing(const LiveRing&) = delete;
    LiveRing& operator=(const LiveRing&) = delete;

    bool on() const { return on_.load(); }
    // Turning it on discards what was unread and clears `lost`; the reader
    // does it before it starts reading.
    void setOn(bool on);

    // Appends the block whole, or drops it whole and counts it in `lost`.
    void write(const float* left, const float* right, int64_t count);
    // Copies up to `max` frames out; how many.
    int64_t read(float* left, float* right, int64_t max);
    int64_t lost() const { return lost_.load(); }
    int64_t unread() const { return head_.load() - tail_.load(); }

private:
    std::atomic<bool> on_{false};
    std::unique_ptr<float[]> left_;
    std::unique_ptr<float[]> right_;
    std::atomic<int64_t> head_{0};
    std::atomic<int64_t> tail_{0};
    std::atomic<int64_t> lost_{0};
};

}  // namespace tavrel
