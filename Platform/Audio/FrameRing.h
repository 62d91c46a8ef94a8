#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavrel::platform {

// Interleaved frames from one writer thread to one reader thread, without
// locks; all memory is made up front, so neither side allocates.
class FrameRing {
public:
    // Room for at least `frames` frames (rounded up to a power of two).
    FrameRing(int channels, int64_t frames) : channels_(std::max(channels, 1)) {
        capacity_ = 1;
        while (capacity_ < frames) capacity_ <<= 1;
        samples_.assign(static_cast<std::size_t>(capacity_ * channels_), 0.0f);
    }

    int channels() const { return channels_; }
    int64_t capacity() const { return capacity_; }
    // Writer's view: frames that can be written now.
    int64_t space() const {
        return capacity_ - (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
    }
    // Reader's view: frames that can be read now.
    int64_t available() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
    }

    // Writes up to `frames` frames of deinterleaved channels; how many fit.
    int64_t write(const float* const* channels, int64_t frames) {
        const int64_t at = write_.load(std::memory_order_relaxed);
        const int64_t n = std::min(frames, capacity_ - (at - read_.load(std::memory_order_acquire)));
        for (int64_t i = 0; i < n; ++i) {
            float* frame = &samples_[static_cast<std::size_t>(((at + i) & (capacity_ - 1)) * channels_)];
            for (int c = 0; c < channels_; ++c) frame[c] = channels[c][i];
        }
        write_.store(at + n, std::memory_order_release);
        return n;
    }

    // Reads up to `frames` interleaved frames into `into`; how many there were.
    int64_t read(float* into, int64_t frames) {
        const int64_t at = read_.load(std::memory_order_relaxed);
        const int64_t n = std::min(frames, write_.load(std::memory_order_acquire) - at);
        int64_t done = 0;
        while (done < n) {
            const int64_t index = (at + done) & (capacity_ - 1);
            const int64_t run = std::min(n - done, capacity_ - index);
            std::memcpy(into + done * channels_, &samples_[static_cast<std::size_t>(index * channels_)],
                        static_cast<std::size_t>(run * channels_) * sizeof(float));
            done += run;
        }
        read_.store(at + n, std::memory_order_release);
        return n;
    }

private:
    int channels_;
    int64_t capacity_ = 1;
    std::vector<float> samples_;
    alignas(64) std::atomic<int64_t> write_{0};
    alignas(64) std::atomic<int64_t> read_{0};
};

}  // namespace tavrel::platform
