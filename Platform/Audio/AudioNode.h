#pragma once

#include "Platform/System/Clock.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace tavrel::platform {

// What a render call answers: 0 is success.
using AudioStatus = int;
constexpr AudioStatus audioNoError = 0;
// A node asked to render without its input or pull buffer, or for more
// frames than it can hold.
constexpr AudioStatus audioNoConnection = -10876;
constexpr int audioMaximumFrames = 4096;

// One deinterleaved channel of a render call. A host that has no memory
// for a channel passes `data` null and the node points it at its own.
struct AudioChannel {
    float* data = nullptr;
    int64_t bytes = 0;
};
using AudioChannels = std::span<AudioChannel>;

// A moment on one node's sample timeline.
struct AudioTime {
    int64_t sampleTime = 0;
    double sampleRate = 0;
};

// Where a render call sits: the first frame on the node's own timeline and
// the host time at which the graph renders it.
struct RenderContext {
    int64_t sampleTime = 0;
    MonoTime hostTime{};
};

// Asks a node's input for `frames` frames into `into` (memory given or
// left null for the input to fill in). A plain function and a context, so
// calling it never allocates.
struct PullInput {
    AudioStatus (*function)(void* context, const RenderContext& when, int frames, AudioChannels into) = nullptr;
    void* context = nullptr;

    explicit operator bool() const { return function != nullptr; }
    AudioStatus operator()(const RenderContext& when, int frames, AudioChannels into) const {
        return function(context, when, frames, into);
    }
};

class AudioNode;

// One input of a node as the graph hands it over when it is prepared.
struct AudioInput {
    const AudioNode* source = nullptr;
    PullInput pull;
};

// A node of the pull graph. Render resources are made before rendering
// starts and dropped after it stops, on the owner's thread; `render` runs on
// the render thread and must neither lock nor allocate.
class AudioNode {
public:
    virtual ~AudioNode() = default;

    virtual double outputRate() const = 0;
    virtual int outputChannels() const = 0;
    // The format the node wants its input in; its output format by default.
    virtual double inputRate() const { return outputRate(); }
    virtual int inputChannels() const { return outputChannels(); }
    // How many inputs can be connected: none for sources, one for effects,
    // any number for mixers.
    virtual int maximumInputs() const { return 1; }
    // Whether an input of this format can be connected.
    virtual bool acceptsInput(const AudioNode& source) const {
        return source.outputRate() == inputRate() && source.outputChannels() == inputChannels();
    }
    // The graph hands a node its inputs, in the order they were connected,
    // before it allocates; a node of one input also gets it with each render.
    virtual void connectInputs(std::span<const AudioInput> /*inputs*/) {}

    virtual AudioStatus allocateRenderResources(int /*maximumFrames*/) { return audioNoError; }
    virtual void deallocateRenderResources() {}
    virtual AudioStatus render(const RenderContext& when, int frames, AudioChannels output, const PullInput& input) = 0;

    // The last rendered block's start on this node's timeline; none until
    // the graph first renders it.
    std::optional<AudioTime> lastRenderTime() const {
        const int64_t t = lastSampleTime_.load(std::memory_order_acquire);
        if (t == notRendered) return std::nullopt;
        return AudioTime{t, outputRate()};
    }
    void noteRendered(int64_t sampleTime) { lastSampleTime_.store(sampleTime, std::memory_order_release); }
    void forgetRenderTime() { lastSampleTime_.store(notRendered, std::memory_order_release); }

private:
    static constexpr int64_t notRendered = INT64_MIN;
    std::atomic<int64_t> lastSampleTime_{notRendered};
};

}  // namespace tavrel::platform
