#include "QVXCore/Monitor/MonitorAudioUnit.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

using namespace platform;

MonitorAudioUnit::MonitorAudioUnit(double sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(std::clamp(channels, 1, 8)), liveRing_(std::make_unique<LiveRing>()) {}

AudioStatus MonitorAudioUnit::allocateRenderResources(int) {
    if (!chain_ || chain_->sampleRate() != sampleRate_) {
        auto chain = std::make_shared<MonitorChain>(sampleRate_);
        chain->setChannel(channel_);
        chain->setSoloMask(soloMask_);
        chain->snap();
        chain_ = std::move(chain);
    }
    input_ = AudioBuffer::make(channels_, maximumFramesToRender);
    return input_ ? audioNoError : audioNoConnection;
}

void MonitorAudioUnit::deallocateRenderResources() { input_.reset(); }

void MonitorAudioUnit::setChannel(MonitorChain::Channel channel) {
    channel_ = channel;
    if (chain_) chain_->setChannel(channel);
}

void MonitorAudioUnit::setSoloMask(int64_t mask) {
    soloMask_ = mask;
    if (chain_) chain_->setSoloMask(mask);
}

AudioStatus MonitorAudioUnit::render(const RenderContext& when, int frames, AudioChannels output, const PullInput& pull) {
    if (!pull || !input_ || input_->capacity() < frames || frames < 0) return audioNoConnection;
    input_->setFrameLength(frames);
    const auto bytes = static_cast<int64_t>(frames) * 4;
    AudioChannel in[8];
    const int inputs = input_->channels();
    for (int c = 0; c < inputs; ++c) in[c] = {input_->channel(c), bytes};
    if (const AudioStatus status = pull(when, frames, {in, static_cast<std::size_t>(inputs)}); status != audioNoError)
        return status;

    for (std::size_t i = 0; i < output.size(); ++i) {
        const AudioChannel& source = in[std::min<int>(static_cast<int>(i), inputs - 1)];
        if (!output[i].data) output[i].data = source.data;
        else if (source.data && output[i].data != source.data)
            std::memcpy(output[i].data, source.data, static_cast<std::size_t>(bytes));
        output[i].bytes = bytes;
    }
    MonitorChain* chain = chain_.get();
    if (!chain || output.empty() || !output[0].data) return audioNoError;
    float* left = output[0].data;
    float* right = output.size() >= 2 && output[1].data ? output[1].data : left;
    chain->process(left, right, frames);
    if (liveRing_->on()) liveRing_->write(left, right, frames);
    return audioNoError;
}

}  // namespace tavrel
