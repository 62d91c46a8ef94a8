#include "QVXCore/Monitor/StemStream.h"

#include "QVXCore/Monitor/BoundedWorkers.h"

namespace tavrel {

using namespace platform;

std::shared_ptr<StemStream> StemStream::make(std::vector<Lane> lanes) {
    return std::shared_ptr<StemStream>(new StemStream(std::move(lanes)));
}

StemStream::StemStream(std::vector<Lane> lanes) : lanes_(std::move(lanes)) {}

StemStream::~StemStream() {
    {
        std::lock_guard lock(timerMutex_);
        running_ = false;
        if (job_)
            if (auto* scheduler = schedulingClock()) scheduler->cancel(*job_);
        job_.reset();
    }
    if (realTimer_.joinable()) {
        realTimer_.request_stop();
        realTimer_.join();
    }
}

void StemStream::start() {
    {
        std::lock_guard lock(timerMutex_);
        if (running_) return;
        running_ = true;
    }
    fire();
    if (schedulingClock()) return arm();
    // Real time: a timer thread of our own, woken early by stop.
    std::weak_ptr<StemStream> weak = weak_from_this();
    realTimer_ = std::jthread([this, weak](std::stop_token stop) {
        std::mutex mutex;
        std::unique_lock lock(mutex);
        auto due = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(interval));
            if (wake_.wait_until(lock, stop, due, [] { return false; }) || stop.stop_requested()) return;
            if (auto self = weak.lock()) self->fire();
        }
    });
}

void StemStream::arm() {
    auto* scheduler = schedulingClock();
    std::weak_ptr<StemStream> weak = weak_from_this();
    std::lock_guard lock(timerMutex_);
    if (!running_ || !scheduler) return;
    job_ = scheduler->schedule(Seconds(interval), [weak] {
        if (auto self = weak.lock()) {
            self->fire();
            self->arm();
        }
    });
}

void StemStream::fire() {
    {
        std::lock_guard lock(timerMutex_);
        if (!running_) return;
    }
    std::weak_ptr<StemStream> weak = weak_from_this();
    queue_.async([weak] {
        if (auto self = weak.lock()) {
            {
                std::lock_guard lock(self->timerMutex_);
                if (!self->running_) return;
            }
            self->tick();
        }
    });
}

void StemStream::stop() {
    {
        std::lock_guard lock(timerMutex_);
        running_ = false;
        if (job_)
            if (auto* scheduler = schedulingClock()) scheduler->cancel(*job_);
        job_.reset();
    }
    if (realTimer_.joinable()) {
        realTimer_.request_stop();
        realTimer_.join();
    }
    // A tick already running finishes before this returns.
    if (!queue_.isCurrent()) queue_.sync([] {});
}

int64_t StemStream::skipped() const {
    std::lock_guard lock(lock_);
    return skipped_;
}

void StemStream::tick() {
    forEachBounded(lanes_.size(), workers, [this](std::size_t i) { refill(lanes_[i]); });
}

void StemStream::refill(Lane& lane) {
    const int64_t length = lane.file->length();
    const auto chunk = static_cast<int64_t>(lane.rate);
    const auto horizon = static_cast<int64_t>(6 * lane.rate);
    const auto guard = static_cast<int64_t>(0.25 * lane.rate);
    for (;;) {
        if (lane.filePosition >= length) return;
        int64_t head = 0;
        const auto rendered = lane.player->lastRenderTime();
        const auto started = lane.player->startSampleTime();
        if (rendered && started && rendered->sampleRate > 0) {
            const int64_t playerTime = rendered->sampleTime - *started;
            head = playerTime >= 1 ? playerTime : 0;
        }
        if (lane.timeline >= head + horizon) return;
        if (head != 0 && lane.timeline < head + guard) {
            // Late: drop what can no longer be played in time.
            const int64_t gap = head + guard - lane.timeline;
            lane.timeline += gap;
            lane.filePosition += gap;
            {
                std::lock_guard lock(lock_);
                ++skipped_;
            }
            if (lane.filePosition >= length) return;
        }
        const int64_t frames = std::min(length - lane.filePosition, chunk);
        auto buffer = AudioBuffer::make(lane.file->channels(), frames);
        if (!buffer) return;
        const auto got = lane.file->read(lane.filePosition, *buffer, frames);
        if (!got || *got <= 0) return;  // the next tick tries again from here
        const int64_t length_ = buffer->frameLength();
        if (!lane.player->scheduleBuffer(std::make_shared<const AudioBuffer>(std::move(*buffer)), lane.timeline)) return;
        lane.filePosition += length_;
        lane.timeline += length_;
    }
}

}  // namespace tavrel
