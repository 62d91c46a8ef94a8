#include "Platform/Audio/AudioEngine.h"

#include "Platform/Audio/AudioMixerNode.h"

#include <algorithm>
#include <cstring>

namespace tavrel::platform {

// Renders one node for whoever pulls it: the node's own input goes with it,
// and channels the puller left without memory get the puller's.
struct AudioEngine::Puller {
    AudioNode* source = nullptr;
    PullInput sourceInput;
    std::optional<AudioBuffer> scratch;
};

AudioStatus AudioEngine::pullThunk(void* context, const RenderContext& when, int frames, AudioChannels into) {
    auto& puller = *static_cast<Puller*>(context);
    if (!puller.scratch || frames > puller.scratch->capacity()) return audioNoConnection;
    const int channels = std::min<int>(static_cast<int>(into.size()), puller.scratch->channels());
    for (int c = 0; c < channels; ++c)
        if (!into[c].data) into[c].data = puller.scratch->channel(c);
    const AudioStatus status = puller.source->render(when, frames, into, puller.sourceInput);
    if (status == audioNoError) puller.source->noteRendered(when.sampleTime);
    return status;
}

AudioEngine::AudioEngine(double sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(std::clamp(channels, 1, maximumChannels)) {
    mainMixer_ = std::make_shared<AudioMixerNode>(sampleRate_, channels_);
    nodes_.push_back(mainMixer_);
    output_ = mainMixer_.get();
}

AudioEngine::~AudioEngine() { release(); }

bool AudioEngine::attached(const AudioNode* node) const {
    return std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.get() == node; });
}

void AudioEngine::attach(std::shared_ptr<AudioNode> node) {
    if (!node || prepared_ || attached(node.get())) return;
    nodes_.push_back(std::move(node));
}

bool AudioEngine::connect(AudioNode& source, AudioNode& destination, float volume) {
    if (prepared_ || &source == &destination || !attached(&source) || !attached(&destination)) return false;
    const auto count = std::count_if(edges_.begin(), edges_.end(), [&](const Edge& e) { return e.destination == &destination; });
    if (count >= destination.maximumInputs() || !destination.acceptsInput(source)) return false;
    // A node feeds one place: the graph is a tree pulled from its output.
    if (std::any_of(edges_.begin(), edges_.end(), [&](const Edge& e) { return e.source == &source; })) return false;
    edges_.push_back({&source, &destination});
    if (auto* mixer = dynamic_cast<AudioMixerNode*>(&destination)) mixer->setVolume(source, volume);
    return true;
}

bool AudioEngine::setOutputNode(AudioNode& node) {
    if (prepared_ || !attached(&node) || node.outputRate() != sampleRate_ || node.outputChannels() != channels_)
        return false;
    output_ = &node;
    return true;
}

PullInput AudioEngine::inputOf(const AudioNode* node) const {
    for (const auto& puller : pullers_)
        for (const auto& edge : edges_)
            if (edge.destination == node && edge.source == puller->source) return {&pullThunk, puller.get()};
    return {};
}

AudioStatus AudioEngine::prepare(int maximumFrames) {
    release();
    if (maximumFrames <= 0) return audioNoConnection;
    maximumFrames_ = maximumFrames;
    for (const auto& edge : edges_) {
        auto puller = std::make_unique<Puller>();
        puller->source = edge.source;
        // Room for what a converting mixer may ask of a faster input.
        const double ratio = std::max(1.0, edge.source->outputRate() / sampleRate_);
        puller->scratch = AudioBuffer::make(edge.source->outputChannels(), static_cast<int64_t>(maximumFrames * ratio) + 16);
        if (!puller->scratch) return audioNoConnection;
        pullers_.push_back(std::move(puller));
    }
    for (auto& puller : pullers_) puller->sourceInput = inputOf(puller->source);
    for (const auto& node : nodes_) {
        std::vector<AudioInput> inputs;
        for (const auto& puller : pullers_)
            for (const auto& edge : edges_)
                if (edge.destination == node.get() && edge.source == puller->source)
                    inputs.push_back({puller->source, {&pullThunk, puller.get()}});
        node->connectInputs(inputs);
    }
    outputInput_ = inputOf(output_);
    for (const auto& node : nodes_) {
        if (const AudioStatus status = node->allocateRenderResources(maximumFrames); status != audioNoError) {
            for (const auto& n : nodes_) n->deallocateRenderResources();
            pullers_.clear();
            return status;
        }
    }
    prepared_ = true;
    return audioNoError;
}

void AudioEngine::release() {
    if (!prepared_) return;
    prepared_ = false;
    for (const auto& node : nodes_) node->deallocateRenderResources();
    pullers_.clear();
    outputInput_ = {};
}

AudioStatus AudioEngine::render(int frames, float* const* channels, MonoTime hostTime) {
    if (!prepared_ || frames <= 0 || frames > maximumFrames_) return audioNoConnection;
    const int64_t start = sampleTime_.load(std::memory_order_relaxed);
    for (int c = 0; c < channels_; ++c) outputChannels_[static_cast<std::size_t>(c)] = {channels[c], 0};
    const AudioStatus status = output_->render({start, hostTime}, frames,
                                               {outputChannels_.data(), static_cast<std::size_t>(channels_)}, outputInput_);
    if (status == audioNoError) {
        // A node that answered with memory of its own is copied out.
        for (int c = 0; c < channels_; ++c) {
            const float* data = outputChannels_[static_cast<std::size_t>(c)].data;
            if (data && data != channels[c]) std::memcpy(channels[c], data, static_cast<std::size_t>(frames) * sizeof(float));
        }
        output_->noteRendered(start);
    }
    sampleTime_.store(start + frames, std::memory_order_release);
    return status;
}

AudioStatus OfflineSink::render(AudioBuffer& into, int64_t frames) {
    if (into.channels() != engine_.channels() || frames > into.capacity() || frames < 0) return audioNoConnection;
    const MonoTime host = clock().monotonicNow();
    float* channels[AudioEngine::maximumChannels];
    for (int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<int64_t>(engine_.maximumFrames(), frames - done));
        if (n <= 0) return audioNoConnection;
        for (int c = 0; c < into.channels(); ++c) channels[c] = into.channel(c) + done;
        const auto offset = std::chrono::duration_cast<MonoTime::duration>(Seconds(static_cast<double>(done) / engine_.sampleRate()));
        if (const AudioStatus status = engine_.render(n, channels, host + offset); status != audioNoError) return status;
        done += n;
    }
    into.setFrameLength(frames);
    return audioNoError;
}

}  // namespace tavrel::platform
