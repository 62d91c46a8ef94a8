#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <chrono>
#include <map>
#include <utility>

namespace tavrel::app::MainScheduler {

namespace {
struct Scheduler {
    JobId nextId = 1;
    std::map<std::pair<platform::MonoTime, JobId>, std::function<void()>> jobs;
    std::function<void(platform::Seconds)> wake;
};
Scheduler& scheduler() {
    static Scheduler s;
    return s;
}
}  // namespace

JobId after(platform::Seconds delay, std::function<void()> job) {
    auto& s = scheduler();
    const JobId id = s.nextId++;
    const auto due = platform::clock().deadlineAfter(delay < platform::Seconds(0) ? platform::Seconds(0) : delay);
    const bool first = s.jobs.empty() || due < s.jobs.begin()->first.first;
    s.jobs.emplace(std::pair{due, id}, std::move(job));
    if (first && s.wake) s.wake(*untilNext());
    return id;
}

bool cancel(JobId id) {
    auto& jobs = scheduler().jobs;
    for (auto it = jobs.begin(); it != jobs.end(); ++it)
        if (it->first.second == id) {
            jobs.erase(it);
            return true;
        }
    return false;
}

std::size_t runDue() {
    auto& s = scheduler();
    std::size_t ran = 0;
    while (!s.jobs.empty() && s.jobs.begin()->first.first <= platform::clock().monotonicNow()) {
        auto job = std::move(s.jobs.begin()->second);
        s.jobs.erase(s.jobs.begin());
        job();
        ++ran;
    }
    if (s.wake && !s.jobs.empty()) s.wake(*untilNext());
    return ran;
}

std::size_t pendingJobs() { return scheduler().jobs.size(); }

std::optional<platform::Seconds> untilNext() {
    auto& s = scheduler();
    if (s.jobs.empty()) return std::nullopt;
    const auto left = std::chrono::duration_cast<platform::Seconds>(s.jobs.begin()->first.first -
                                                                    platform::clock().monotonicNow());
    return left < platform::Seconds(0) ? platform::Seconds(0) : left;
}

void bind(std::function<void(platform::Seconds)> wake) {
    auto& s = scheduler();
    s.wake = std::move(wake);
    if (s.wake && !s.jobs.empty()) s.wake(*untilNext());
}

void resetForTests() {
    auto& s = scheduler();
    s.jobs.clear();
    s.wake = nullptr;
}

}  // namespace tavrel::app::MainScheduler
