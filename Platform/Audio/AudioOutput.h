#pragma once

#include "Platform/Audio/AudioEngine.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel::platform {

// An engine playing to an output device.
class AudioOutputSession {
public:
    virtual ~AudioOutputSession() = default;
    // No render runs after it returns; safe to call again.
    virtual void stop() = 0;
    // Seconds from the render of a frame to its being heard.
    virtual double latency() const = 0;
};

// Plays prepared engines on the output device. `changed` is called, on the
// output's own thread, when the device goes away, is replaced or changes
// its format; the session then renders no more.
class AudioOutput {
public:
    using ConfigurationChange = std::function<void()>;
    using Started = std::expected<std::unique_ptr<AudioOutputSession>, std::string>;

    virtual ~AudioOutput() = default;
    virtual Started start(AudioEngine& engine, ConfigurationChange changed) = 0;
};

// An output a test drives: engines render only when the test says so, at
// the injected clock's time.
class ManualAudioOutput final : public AudioOutput {
public:
    static constexpr int64_t blockFrames = 256;

    ManualAudioOutput();
    // Starting fails with this sentence while set; empty lets it start.
    void setFailure(std::string failure);
    void setLatency(double seconds);
    // Renders `frames` frames of every running session in blocks of 256;
    // each block's host time is the clock's now.
    void render(int64_t frames);
    // The device changed: every running session stops and is told.
    void changeConfiguration();
    std::size_t running() const;

    Started start(AudioEngine& engine, ConfigurationChange changed) override;

private:
    struct Shared;
    class Session;
    std::shared_ptr<Shared> shared_;
};

// The sound server's output (PulseAudio, or PipeWire's PulseAudio service).
// The engine renders on a thread of its own into a ring made up front and
// sleeps on an eventfd while the ring is full; the server's write callback
// only copies out of the ring. Neither locks nor allocates while playing.
class PulseAudioOutput final : public AudioOutput {
public:
    struct Options {
        int blockFrames = 256;
        // The ring between the render thread and the server, in frames.
        int64_t ringFrames = 2048;
        // What the server keeps queued ahead of the device, in frames.
        int64_t serverFrames = 2048;
        // Bounds connecting, on platform::clock().
        double wait = 2.0;
        // The sink to play to; the server's default when empty.
        std::string device;
    };
    PulseAudioOutput() = default;
    explicit PulseAudioOutput(Options options) : options_(std::move(options)) {}
    Started start(AudioEngine& engine, ConfigurationChange changed) override;

private:
    Options options_;
};

// The process-wide output. Until one is installed, the sound server's.
AudioOutput& audioOutput();
void setAudioOutput(std::shared_ptr<AudioOutput> replacement);
void resetAudioOutput();

}  // namespace tavrel::platform
