#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/ProcessCapture.h"
#include "QVXCore/Support/SerialQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Captures what another program (a DAW) plays, without muting it, and hands
// each block as a stereo buffer to its owner on the queue
// "brisolt.process-tap", remembering when it last heard sound.
class ProcessTap {
public:
    using OnBuffer = std::function<void(const platform::AudioBuffer&)>;

    // The audio programs matching the identifier, else the process id;
    // those playing first, the system's order kept otherwise.
    static std::vector<platform::AudioProcess> processes(const std::optional<std::string>& bundleID,
                                                         std::optional<int32_t> pid);
    // Starts capturing; none when the list is empty or anything fails.
    static std::unique_ptr<ProcessTap> make(const std::vector<platform::AudioProcess>& processes, OnBuffer onBuffer);

    ~ProcessTap();
    ProcessTap(const ProcessTap&) = delete;
    ProcessTap& operator=(const ProcessTap&) = delete;

    // Ends the capture; safe to call again.
    void stop();
    double sampleRate() const { return state_->sampleRate.load(); }
    // Seconds since 2001-01-01 when a block last held sound; 0 until then.
    double lastSound() const { return state_->lastSound.load(); }
    // Waits until the blocks handed over so far have been delivered.
    void flush();

private:
    struct State {
        std::atomic<double> sampleRate{0};
        std::atomic<double> lastSound{0};
        std::atomic<bool> running{true};
    };
    ProcessTap();
    void deliver(const float* interleaved, int channels, int64_t frames);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    OnBuffer onBuffer_;
    std::unique_ptr<platform::ProcessCapture::Session> session_;
    SerialQueue queue_{"brisolt.process-tap"};
};

}  // namespace tavrel
