#include "QVXCore/Export/KeepAwake.h"

#include "Platform/System/Clock.h"

#include <condition_variable>
#include <thread>

namespace tavrel {

using namespace platform;

// The repeating pulse while the display is held: a job on the scheduling
// clock (tests, the simulated studio), else a timer thread of its own. It
// uses only what it was made with, never the keep-awake's lock.
struct KeepAwake::Presence : std::enable_shared_from_this<Presence> {
    std::shared_ptr<PowerHold> hold;

    std::mutex mutex;
    bool running = true;
    std::optional<SchedulingClock::JobId> job;
    std::condition_variable_any wake;
    std::jthread timer;

    void pulse() {
        {
            std::lock_guard lock(mutex);
            if (!running) return;
        }
        // Re-asserts the hold; never posts or declares input, which would
        // reset the idle time a Logic schedule waits on.
        hold->reassert();
    }

    void start() {
        pulse();
        if (schedulingClock()) return arm();
        std::weak_ptr<Presence> weak = weak_from_this();
        timer = std::jthread([this, weak](std::stop_token stop) {
            std::mutex m;
            std::unique_lock lock(m);
            auto due = std::chrono::steady_clock::now();
            while (!stop.stop_requested()) {
                due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(pulseInterval));
                if (wake.wait_until(lock, stop, due, [] { return false; }) || stop.stop_requested()) return;
                if (auto self = weak.lock()) self->pulse();
            }
        });
    }

    void arm() {
        auto* scheduler = schedulingClock();
        std::weak_ptr<Presence> weak = weak_from_this();
        std::lock_guard lock(mutex);
        if (!running || !scheduler) return;
        job = scheduler->schedule(Seconds(pulseInterval), [weak] {
            if (auto self = weak.lock()) {
                self->pulse();
                self->arm();
            }
        });
    }

    void cancel() {
        {
            std::lock_guard lock(mutex);
            running = false;
            if (job)
                if (auto* scheduler = schedulingClock()) scheduler->cancel(*job);
            job.reset();
        }
        if (timer.joinable() && timer.get_id() != std::this_thread::get_id()) {
            timer.request_stop();
            timer.join();
        }
    }
};

KeepAwake& KeepAwake::shared() {
    static KeepAwake instance;
    return instance;
}

KeepAwake::KeepAwake(std::shared_ptr<Power> power) : power_(std::move(power)) {}

KeepAwake::~KeepAwake() { off(); }

void KeepAwake::stopPresence() {
    if (presence_) presence_->cancel();
    presence_.reset();
}

void KeepAwake::on(const std::string& reason, bool display) {
    std::lock_guard lock(lock_);
    if (token_) token_->release();
    Power& service = power_ ? *power_ : platform::power();
    token_ = service.hold(reason, display);
    displayOn_ = display;
    why_ = reason;
    stopPresence();
    if (!display) return;
    presence_ = std::make_shared<Presence>();
    presence_->hold = token_;
    presence_->start();
}

void KeepAwake::off() {
    std::lock_guard lock(lock_);
    if (token_) token_->release();
    token_.reset();
    why_.reset();
    displayOn_ = false;
    stopPresence();
}

bool KeepAwake::isOn() const {
    std::lock_guard lock(lock_);
    return token_ != nullptr;
}

bool KeepAwake::keepsDisplayOn() const {
    std::lock_guard lock(lock_);
    return token_ && displayOn_;
}

std::optional<std::string> KeepAwake::reason() const {
    std::lock_guard lock(lock_);
    return why_;
}

bool KeepAwake::isPulsing() const {
    std::lock_guard lock(lock_);
    return presence_ != nullptr;
}

bool KeepAwake::needsDisplayForDAW(std::optional<DAWKind> daw) {
    return daw && (*daw == DAWKind::logic || *daw == DAWKind::proTools);
}

bool KeepAwake::needsDisplayForRoute(ExportRoute route) { return route != ExportRoute::live && route != ExportRoute::liveSets; }

}  // namespace tavrel
