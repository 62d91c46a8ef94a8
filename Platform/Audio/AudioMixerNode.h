#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioNode.h"

#include <memory>
#include <vector>

namespace tavrel::platform {

// Sums any number of inputs, each at its own volume, converting each
// input's rate (libsoxr) and channel count to the mixer's. Every input runs
// on a sample timeline of its own rate, counted from the first render.
class AudioMixerNode final : public AudioNode {
public:
    AudioMixerNode(double sampleRate, int channels);
    ~AudioMixerNode() override;

    double outputRate() const override { return rate_; }
    int outputChannels() const override { return channels_; }
    int maximumInputs() const override { return 1024; }
    bool acceptsInput(const AudioNode& source) const override;
    void connectInputs(std::span<const AudioInput> inputs) override;
    AudioStatus allocateRenderResources(int maximumFrames) override;
    void deallocateRenderResources() override;
    AudioStatus render(const RenderContext& when, int frames, AudioChannels output, const PullInput& input) override;

    // Any thread; takes effect from the next block. An input not connected
    // keeps the volume for when it is.
    void setVolume(const AudioNode& input, float volume);
    float volume(const AudioNode& input) const;

private:
    struct Input;
    Input* find(const AudioNode& source) const;

    double rate_;
    int channels_;
    int maximumFrames_ = 0;
    std::vector<std::unique_ptr<Input>> inputs_;
};

}  // namespace tavrel::platform
