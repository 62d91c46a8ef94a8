#include "Platform/System/Clock.h"

#include "Platform/System/ServiceSlot.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tavrel::platform {

namespace {

std::chrono::nanoseconds toNanos(Seconds d) {
    return d.count() > 0 ? std::chrono::round<std::chrono::nanoseconds>(d) : std::chrono::nanoseconds{0};
}

}  // namespace

WallTime SystemClock::now() const { return std::chrono::system_clock::now(); }
MonoTime SystemClock::monotonicNow() const { return std::chrono::steady_clock::now(); }
void SystemClock::sleep(Seconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

ManualClock::ManualClock(WallTime start) : wallStart_(start), monoStart_(std::chrono::hours{1}) {}

WallTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

MonoTime ManualClock::monotonicNow() const {
    std::lock_guard lock(mutex_);
    return monoStart_ + std::chrono::duration_cast<MonoTime::duration>(elapsed_);
}

void ManualClock::sleep(Seconds duration) {
    const auto step = toNanos(duration);
    {
        std::lock_guard lock(mutex_);
        if (duration.count() > 0) slept_ += duration;
    }
    move(step);
}

void ManualClock::advance(Seconds duration) { move(toNanos(duration)); }

Seconds ManualClock::slept() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

Seconds ManualClock::elapsed() const {
    std::lock_guard lock(mutex_);
    return elapsed_;
}

ManualClock::JobId ManualClock::schedule(Seconds after, Job job) {
    std::lock_guard lock(mutex_);
    const JobId id = nextId_++;
    jobs_.emplace(std::pair{elapsed_ + toNanos(after), id}, std::move(job));
    return id;
}

ManualClock::JobId ManualClock::at(MonoTime due, Job job) {
    std::lock_guard lock(mutex_);
    const JobId id = nextId_++;
    const auto offset = std::chrono::duration_cast<Nanos>(due - monoStart_);
    jobs_.emplace(std::pair{offset, id}, std::move(job));
    return id;
}

ManualClock::JobId ManualClock::onEverySleep(Job job) {
    std::lock_guard lock(mutex_);
    const JobId id = nextId_++;
    everySleep_.emplace(id, std::move(job));
    return id;
}

bool ManualClock::cancel(JobId id) {
    Job gone;  // destroyed after the lock is released: it may hold anything
    std::lock_guard lock(mutex_);
    if (auto it = everySleep_.find(id); it != everySleep_.end()) {
        gone = std::move(it->second);
        everySleep_.erase(it);
        return true;
    }
    auto it = std::ranges::find_if(jobs_, [id](const auto& entry) { return entry.first.second == id; });
    if (it == jobs_.end()) return false;
    gone = std::move(it->second);
    jobs_.erase(it);
    return true;
}

void ManualClock::dropPending() {
    std::map<std::pair<Nanos, JobId>, Job> gone;
    std::lock_guard lock(mutex_);
    gone.swap(jobs_);
}

std::size_t ManualClock::pendingJobs() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void ManualClock::move(Nanos step) {
    std::unique_lock lock(mutex_);
    const auto target = elapsed_ + step;
    if (running_) {
        // Nested in a job, or beside the thread running them.
        elapsed_ = std::max(elapsed_, target);
        return;
    }
    running_ = true;
    try {
        std::vector<Job> watchers;
        for (const auto& [id, job] : everySleep_) watchers.push_back(job);
        lock.unlock();
        for (auto& watcher : watchers) watcher();
        watchers.clear();
        lock.lock();
        for (;;) {
            // A job that slept moved time on; what fell due meanwhile runs too.
            const auto limit = std::max(target, elapsed_);
            auto next = jobs_.begin();
            if (next == jobs_.end() || next->first.first > limit) break;
            elapsed_ = std::max(elapsed_, next->first.first);
            auto job = std::move(next->second);
            jobs_.erase(next);
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        running_ = false;
        elapsed_ = std::max(elapsed_, target);
        throw;
    }
    elapsed_ = std::max(elapsed_, target);
    running_ = false;
}

namespace {

ServiceSlot<Clock>& slot() {
    static ServiceSlot<Clock> instance([] { return std::make_shared<SystemClock>(); });
    return instance;
}

}  // namespace

Clock& clock() { return slot().get(); }

void setClock(std::shared_ptr<Clock> replacement) { slot().set(std::move(replacement)); }

void resetClock() { slot().reset(); }

ScopedManualClock::ScopedManualClock() : clock_(std::make_shared<ManualClock>()) { setClock(clock_); }

ScopedManualClock::~ScopedManualClock() {
    resetClock();
    // The retired clock lives on; what its jobs hold need not.
    clock_->dropPending();
}

}  // namespace tavrel::platform
