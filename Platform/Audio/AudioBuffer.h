#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrel::platform {

// Audio in the processing format: 32-bit float samples, one contiguous
// array per channel, room for `capacity` frames of which the first
// `frameLength` hold audio.
class AudioBuffer {
public:
    // None when the sizes are not positive or the memory cannot be had.
    static std::optional<AudioBuffer> make(int channels, int64_t capacity);

    int channels() const { return channels_; }
    int64_t capacity() const { return capacity_; }
    int64_t frameLength() const { return frameLength_; }
    // Clamped to 0...capacity.
    void setFrameLength(int64_t frames);

    float* channel(int index) { return samples_.data() + index * capacity_; }
    const float* channel(int index) const { return samples_.data() + index * capacity_; }

    // Zeroes the first `frames` frames of every channel and makes that the
    // frame length.
    void silence(int64_t frames);

private:
    AudioBuffer(int channels, int64_t capacity);

    int channels_ = 0;
    int64_t capacity_ = 0;
    int64_t frameLength_ = 0;
    std::vector<float> samples_;
};

}  // namespace tavrel::platform
