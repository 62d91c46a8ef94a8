// Real time with jobs: what a simulated application schedules runs on the
// timer thread when due, or in a sleep that finds it due already.

#include "Platform/System/Clock.h"

#include <thread>
#include <vector>

namespace tavrel::platform {

SchedulingClock* schedulingClock() { return dynamic_cast<SchedulingClock*>(&clock()); }

RunningClock::RunningClock() : timer_([this](std::stop_token stop) { timerLoop(stop); }) {}

RunningClock::~RunningClock() {
    timer_.request_stop();
    if (timer_.joinable()) timer_.join();
}

WallTime RunningClock::now() const { return std::chrono::system_clock::now(); }
MonoTime RunningClock::monotonicNow() const { return std::chrono::steady_clock::now(); }

void RunningClock::sleep(Seconds duration) {
    std::vector<Job> watchers;
    {
        std::lock_guard lock(mutex_);
        if (!(runner_ && runnerThread_ == std::this_thread::get_id()))
            for (const auto& [id, job] : everySleep_) watchers.push_back(job);
    }
    for (auto& watcher : watchers) watcher();
    runDue();
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

RunningClock::JobId RunningClock::schedule(Seconds after, Job job) {
    const auto step = after.count() > 0 ? std::chrono::duration_cast<MonoTime::duration>(after) : MonoTime::duration{};
    return at(monotonicNow() + step, std::move(job));
}

RunningClock::JobId RunningClock::at(MonoTime due, Job job) {
    std::lock_guard lock(mutex_);
    const JobId id = nextId_++;
    jobs_.emplace(std::pair{due, id}, std::move(job));
    ++generation_;
    wake_.notify_all();
    return id;
}

RunningClock::JobId RunningClock::onEverySleep(Job job) {
    std::lock_guard lock(mutex_);
    const JobId id = nextId_++;
    everySleep_.emplace(id, std::move(job));
    return id;
}

bool RunningClock::cancel(JobId id) {
    Job gone;  // destroyed after the lock is released: it may hold anything
    std::lock_guard lock(mutex_);
    if (auto it = everySleep_.find(id); it != everySleep_.end()) {
        gone = std::move(it->second);
        everySleep_.erase(it);
        return true;
    }
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
        if (it->first.second == id) {
            gone = std::move(it->second);
            jobs_.erase(it);
            return true;
        }
    return false;
}

std::size_t RunningClock::pendingJobs() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void RunningClock::runDue() {
    std::unique_lock lock(mutex_);
    // A job that slept: the running loop goes on after it.
    if (runner_ && runnerThread_ == std::this_thread::get_id()) return;
    // Another thread runs them: what is due has run once it is done.
    while (runner_) wake_.wait(lock);
    runner_ = true;
    runnerThread_ = std::this_thread::get_id();
    for (;;) {
        auto next = jobs_.begin();
        if (next == jobs_.end() || next->first.first > monotonicNow()) break;
        auto job = std::move(next->second);
        jobs_.erase(next);
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job's failure is its own; the clock goes on.
        }
        job = nullptr;
        lock.lock();
    }
    runner_ = false;
    runnerThread_ = {};
    ++generation_;
    wake_.notify_all();
}

void RunningClock::timerLoop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        const auto seen = generation_;
        const auto changed = [&] { return generation_ != seen; };
        if (jobs_.empty() || runner_) {
            wake_.wait(lock, stop, changed);
            continue;
        }
        const auto due = jobs_.begin()->first.first;
        if (due > monotonicNow()) {
            wake_.wait_until(lock, stop, due, changed);
            continue;
        }
        lock.unlock();
        runDue();
        lock.lock();
    }
}

}  // namespace tavrel::platform
