#include "QVXCore/Monitor/ProcessTap.h"

#include "Platform/System/Clock.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

using namespace platform;

namespace {

// Seconds between 1970 and 2001-01-01.
constexpr double since1970To2001 = 978307200;

double absoluteNow() {
    return std::chrono::duration<double>(clock().now().time_since_epoch()).count() - since1970To2001;
}

}  // namespace

std::vector<AudioProcess> ProcessTap::processes(const std::optional<std::string>& bundleID, std::optional<int32_t> pid) {
    const auto listed = soundingProcesses().processList();
    if (!listed) return {};
    std::vector<AudioProcess> kept;
    for (const auto& process : *listed) {
        const bool byIdentifier = bundleID && process.bundleIdentifier == *bundleID;
        const bool byPid = pid && process.pid == *pid;
        if (byIdentifier || byPid) kept.push_back(process);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const AudioProcess& a, const AudioProcess& b) { return a.runningOutput > b.runningOutput; });
    return kept;
}

ProcessTap::ProcessTap() = default;

std::unique_ptr<ProcessTap> ProcessTap::make(const std::vector<AudioProcess>& processes, OnBuffer onBuffer) {
    if (processes.empty()) return nullptr;
    std::unique_ptr<ProcessTap> tap(new ProcessTap());
    tap->onBuffer_ = std::move(onBuffer);
    ProcessTap* self = tap.get();
    tap->session_ = processCapture().start(processes, [self](const float* interleaved, int channels, int64_t frames) {
        self->deliver(interleaved, channels, frames);
    });
    if (!tap->session_ || !(tap->session_->sampleRate() > 0)) {
        tap->stop();
        return nullptr;
    }
    tap->state_->sampleRate.store(tap->session_->sampleRate());
    return tap;
}

ProcessTap::~ProcessTap() {
    stop();
    queue_.sync([] {});
}

void ProcessTap::stop() {
    // The session hands nothing over once stopped, so `this` is no longer reached.
    if (session_) session_->stop();
    session_.reset();
    state_->running.store(false);
}

void ProcessTap::flush() { queue_.sync([] {}); }

void ProcessTap::deliver(const float* interleaved, int channels, int64_t frames) {
    const int ch = channels > 0 ? channels : 1;
    if (!interleaved || frames <= 0) return;
    std::vector<float> samples(interleaved, interleaved + frames * ch);
    queue_.async([this, samples = std::move(samples), ch, frames, state = std::weak_ptr<State>(state_)] {
        auto buffer = AudioBuffer::make(2, frames);
        if (!buffer) return;
        float* left = buffer->channel(0);
        float* right = buffer->channel(1);
        float peak = 0;
        for (int64_t i = 0; i < frames; ++i) {
            left[i] = samples[static_cast<std::size_t>(i * ch)];
            right[i] = ch > 1 ? samples[static_cast<std::size_t>(i * ch + 1)] : left[i];
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        buffer->setFrameLength(frames);
        const auto alive = state.lock();
        if (!alive) return;
        if (peak > 1e-6f && alive->running.load()) alive->lastSound.store(absoluteNow());
        if (onBuffer_) onBuffer_(*buffer);
    });
}

}  // namespace tavrel
