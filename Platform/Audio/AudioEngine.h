#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioNode.h"

#include <array>
#include <memory>
#include <vector>

namespace tavrel::platform {

// The least audio engine: a pull graph on one sample timeline. Sources
// (players) feed mixers and effects; a sink pulls the output node, the
// main mixer unless told otherwise. The graph is built and prepared on the
// owner's thread and then rendered by one sink.
class AudioEngine {
public:
    static constexpr int maximumChannels = 8;

    explicit AudioEngine(double sampleRate = 48000, int channels = 2);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    double sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    class AudioMixerNode& mainMixer() { return *mainMixer_; }

    // The engine keeps attached nodes alive.
    void attach(std::shared_ptr<AudioNode> node);
    // Feeds `source` into `destination`, at `volume` when it is a mixer.
    // False when prepared, when either is not attached, when the
    // destination takes no (more) input or the formats do not meet.
    bool connect(AudioNode& source, AudioNode& destination, float volume = 1);
    // What the sink pulls; it must be attached and run at the engine's format.
    bool setOutputNode(AudioNode& node);
    AudioNode& outputNode() { return *output_; }

    // Makes every node's render resources; failure leaves nothing prepared.
    AudioStatus prepare(int maximumFrames = audioMaximumFrames);
    // Drops the render resources. Settings and the timeline stay.
    void release();
    bool isPrepared() const { return prepared_; }
    int maximumFrames() const { return maximumFrames_; }

    // The render thread's call: the next `frames` frames of the output
    // timeline into `channels` (one pointer a channel), whose first frame
    // the host plays at `hostTime`. Never locks or allocates.
    AudioStatus render(int frames, float* const* channels, MonoTime hostTime);
    // Output frames rendered so far.
    int64_t sampleTime() const { return sampleTime_.load(std::memory_order_acquire); }

private:
    struct Edge {
        AudioNode* source;
        AudioNode* destination;
    };
    struct Puller;
    static AudioStatus pullThunk(void* context, const RenderContext& when, int frames, AudioChannels into);
    PullInput inputOf(const AudioNode* node) const;
    bool attached(const AudioNode* node) const;

    double sampleRate_;
    int channels_;
    std::vector<std::shared_ptr<AudioNode>> nodes_;
    std::shared_ptr<AudioMixerNode> mainMixer_;
    AudioNode* output_ = nullptr;
    std::vector<Edge> edges_;
    std::vector<std::unique_ptr<Puller>> pullers_;
    PullInput outputInput_;
    bool prepared_ = false;
    int maximumFrames_ = 0;
    std::atomic<int64_t> sampleTime_{0};
    std::array<AudioChannel, maximumChannels> outputChannels_{};
};

// Renders an engine by hand, as fast as asked: the sink of tests and of
// bounces. Host time is the injected clock's at each call.
class OfflineSink {
public:
    explicit OfflineSink(AudioEngine& engine) : engine_(engine) {}
    // Renders `frames` frames into the start of `into` (the engine's channel
    // count) in blocks of the engine's maximum, and sets its frame length.
    AudioStatus render(AudioBuffer& into, int64_t frames);

private:
    AudioEngine& engine_;
};

}  // namespace tavrel::platform
