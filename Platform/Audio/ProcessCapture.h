#pragma once

#include "Platform/Audio/SoundingProcesses.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrel::platform {

// Records what other programs play, without muting them. Blocks come as
// interleaved 32-bit float on the capture's own thread.
class ProcessCapture {
public:
    using Handler = std::function<void(const float* interleaved, int channels, int64_t frames)>;

    class Session {
    public:
        virtual ~Session() = default;
        virtual double sampleRate() const = 0;
        // No block is handed over after it returns; safe to call again.
        virtual void stop() = 0;
    };

    virtual ~ProcessCapture() = default;
    // None when the programs have nothing to record or anything fails.
    virtual std::unique_ptr<Session> start(const std::vector<AudioProcess>& processes, Handler handler) = 0;
};

// A capture a test drives: it hands over the blocks the test gives.
class ScriptedProcessCapture final : public ProcessCapture {
public:
    void setSampleRate(double rate);
    // Starting fails while set.
    void setFailing(bool failing);
    // Hands the block to the running session's handler, on this thread;
    // false when none runs.
    bool deliver(const std::vector<float>& interleaved, int channels);
    std::vector<AudioProcess> startedWith() const;

    ScriptedProcessCapture();
    std::unique_ptr<Session> start(const std::vector<AudioProcess>& processes, Handler handler) override;

private:
    struct Shared;
    class ScriptedSession;
    std::shared_ptr<Shared> shared_;
};

// The sound server's monitor of the sink the programs play to, limited to
// their playback stream (PulseAudio, or PipeWire's PulseAudio service).
// Programs are matched by process id; the first one's first playing stream
// is recorded, as stereo 32-bit float at the sink's rate.
class PulseProcessCapture final : public ProcessCapture {
public:
    // `wait` bounds starting, on platform::clock().
    explicit PulseProcessCapture(double wait = 2.0) : wait_(wait) {}
    std::unique_ptr<Session> start(const std::vector<AudioProcess>& processes, Handler handler) override;

private:
    double wait_;
};

// The process-wide capture. Until one is installed, the sound server's.
ProcessCapture& processCapture();
void setProcessCapture(std::shared_ptr<ProcessCapture> replacement);
void resetProcessCapture();

}  // namespace tavrel::platform
