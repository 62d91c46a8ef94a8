#include "Platform/Audio/AudioBuffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace tavrel::platform {

namespace {
// A bound well above any real use (about 8 GB of samples) that keeps
// channels × capacity far from overflowing.
constexpr int64_t kMaxSamples = int64_t(1) << 31;
constexpr int kMaxChannels = 1024;
}  // namespace

AudioBuffer::AudioBuffer(int channels, int64_t capacity)
    : channels_(channels), capacity_(capacity), samples_(static_cast<std::size_t>(channels * capacity), 0.0f) {}

std::optional<AudioBuffer> AudioBuffer::make(int channels, int64_t capacity) {
    if (channels < 1 || channels > kMaxChannels || capacity < 1) return std::nullopt;
    if (capacity > kMaxSamples / channels) return std::nullopt;
    try {
        return AudioBuffer(channels, capacity);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

void AudioBuffer::setFrameLength(int64_t frames) { frameLength_ = std::clamp<int64_t>(frames, 0, capacity_); }

void AudioBuffer::silence(int64_t frames) {
    setFrameLength(frames);
    for (int c = 0; c < channels_; ++c) std::fill_n(channel(c), frameLength_, 0.0f);
}

}  // namespace tavrel::platform
