#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tavrel::platform {

using Seconds = std::chrono::duration<double>;
using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;

// Every time-out, poll and retry asks this clock, so tests can run on a
// manual one and never wait for real.
class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    virtual MonoTime monotonicNow() const = 0;
    virtual void sleep(Seconds duration) = 0;

    // Seconds since the monotonic clock's epoch; handy for deadlines.
    MonoTime deadlineAfter(Seconds duration) const {
        return monotonicNow() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
    }
};

class SystemClock final : public Clock {
public:
    WallTime now() const override;
    MonoTime monotonicNow() const override;
    void sleep(Seconds duration) override;
};

// A clock that also runs jobs when their time comes: what simulated
// applications schedule their changes on. Jobs run outside every lock of
// the clock, so they may schedule further jobs or call into a simulator.
class SchedulingClock : public Clock {
public:
    using JobId = uint64_t;
    using Job = std::function<void()>;

    // Runs `job` once time reaches now + after (a negative delay counts as 0).
    virtual JobId schedule(Seconds after, Job job) = 0;
    // Runs `job` once time reaches `due`; a due time already passed runs on
    // the next sleep, even a zero one.
    virtual JobId at(MonoTime due, Job job) = 0;
    // Runs `job` at the start of every later sleep, before anything falls
    // due, until cancelled: for watching state that has no notification of
    // its own.
    virtual JobId onEverySleep(Job job) = 0;
    // Forgets a job (or an every-sleep job) that has not run; whether it did.
    virtual bool cancel(JobId id) = 0;
};

// The process clock when it schedules jobs; none otherwise.
SchedulingClock* schedulingClock();

// Real time, for simulated applications in a running program. A sleep runs
// the every-sleep jobs and what is already due, then waits for real; a
// timer thread runs each job when its time comes, whoever sleeps. Jobs run
// one at a time, in due order (ties in the order scheduled).
class RunningClock final : public SchedulingClock {
public:
    RunningClock();
    ~RunningClock() override;
    RunningClock(const RunningClock&) = delete;
    RunningClock& operator=(const RunningClock&) = delete;

    WallTime now() const override;
    MonoTime monotonicNow() const override;
    void sleep(Seconds duration) override;

    JobId schedule(Seconds after, Job job) override;
    JobId at(MonoTime due, Job job) override;
    JobId onEverySleep(Job job) override;
    bool cancel(JobId id) override;
    std::size_t pendingJobs() const;

private:
    // Runs the jobs due now unless another thread is running jobs.
    void runDue();
    void timerLoop(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool runner_ = false;       // some thread is running jobs
    std::thread::id runnerThread_;
    uint64_t generation_ = 0;  // moves on every change the timer must see
    JobId nextId_ = 1;
    std::map<std::pair<MonoTime, JobId>, Job> jobs_;
    std::map<JobId, Job> everySleep_;
    std::jthread timer_;  // last: started once everything above exists
};

// Time moves only when told to: sleep() and advance() move it at once, by
// whole nanoseconds (rounded, so that repeated polls land exactly on a
// deadline instead of a hair before it). Time never goes back.
//
// Jobs stand in for the world changing while code waits: a job runs when a
// sleep() or advance() reaches its due time, on the thread that moved the
// clock, in due order (ties in the order scheduled). A zero sleep runs what
// is already due. While a job runs, time reads its due time (or the time
// already reached, for a job scheduled in the past) and no lock of the clock
// is held, so it may schedule further jobs (those due by the end of the
// current sleep run in it) or call into a simulated application. Sleeps made
// while jobs are running (from a job, or from another thread meanwhile) only
// move time; the running thread picks up what falls due.
//
//   ScopedManualClock clock;
//   clock->schedule(Seconds(0.5), [&] { dialog->destroy(); });
//   ... code under test polls and sees the dialog go at 0.5 s ...
class ManualClock final : public SchedulingClock {
public:
    explicit ManualClock(WallTime start = WallTime{std::chrono::seconds{1'800'000'000}});
    WallTime now() const override;
    MonoTime monotonicNow() const override;
    void sleep(Seconds duration) override;
    void advance(Seconds duration);
    // Total time slept through sleep() (not advance()).
    Seconds slept() const;
    // Time moved since the clock was made, by sleeps and advances.
    Seconds elapsed() const;

    JobId schedule(Seconds after, Job job) override;
    JobId at(MonoTime due, Job job) override;
    // Every-sleep jobs run at the start of every later sleep() and advance()
    // (not those made while jobs run).
    JobId onEverySleep(Job job) override;
    bool cancel(JobId id) override;
    // Forgets every scheduled job not yet run; every-sleep jobs stay.
    void dropPending();
    std::size_t pendingJobs() const;

private:
    using Nanos = std::chrono::nanoseconds;
    void move(Nanos step);

    mutable std::mutex mutex_;
    WallTime wallStart_;
    MonoTime monoStart_;
    Nanos elapsed_{0};
    Seconds slept_{0};
    bool running_ = false;  // some thread is running jobs
    JobId nextId_ = 1;
    std::map<std::pair<Nanos, JobId>, Job> jobs_;  // by due time, then order
    std::map<JobId, Job> everySleep_;
};

// The process-wide clock. Defaults to the system clock.
Clock& clock();
void setClock(std::shared_ptr<Clock> replacement);
void resetClock();

// Installs a manual clock for one scope and restores the system clock after.
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& operator*() const { return *clock_; }
    ManualClock* operator->() const { return clock_.get(); }
    const std::shared_ptr<ManualClock>& shared() const { return clock_; }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace tavrel::platform
