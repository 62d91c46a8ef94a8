#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioNode.h"
#include "QVXCore/Monitor/LiveRing.h"
#include "QVXCore/Monitor/MonitorChain.h"

#include <memory>
#include <optional>

namespace tavrel {

// The monitor as a node of the audio engine: passes its input through the
// monitoring chain, in place, and copies each processed block into its live
// ring while a listener wants audio. Stereo 32-bit float at 48 kHz unless
// made otherwise; at most 4096 frames a render.
class MonitorAudioUnit final : public platform::AudioNode {
public:
    static constexpr int maximumFramesToRender = 4096;

    explicit MonitorAudioUnit(double sampleRate = 48000, int channels = 2);

    double outputRate() const override { return sampleRate_; }
    int outputChannels() const override { return channels_; }
    platform::AudioStatus allocateRenderResources(int maximumFrames) override;
    void deallocateRenderResources() override;
    platform::AudioStatus render(const platform::RenderContext& when, int frames, platform::AudioChannels output,
                                 const platform::PullInput& input) override;

    // Main thread; handed to the running chain, where it glides in.
    MonitorChain::Channel channel() const { return channel_; }
    void setChannel(MonitorChain::Channel channel);
    int64_t soloMask() const { return soloMask_; }
    void setSoloMask(int64_t mask);

    // None before render resources were first made.
    std::shared_ptr<MonitorChain> chain() const { return chain_; }
    LiveRing& liveRing() { return *liveRing_; }

private:
    double sampleRate_;
    int channels_;
    MonitorChain::Channel channel_ = MonitorChain::Channel::stereo;
    int64_t soloMask_ = 0;
    std::unique_ptr<LiveRing> liveRing_;
    // Replaced only while resources are made, when nothing renders.
    std::shared_ptr<MonitorChain> chain_;
    std::optional<platform::AudioBuffer> input_;
};

}  // namespace tavrel
