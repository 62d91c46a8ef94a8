#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;

// What ran, and the time each job read while it ran.
struct Log {
    ManualClock& clock;
    std::vector<std::string> entries;
    ManualClock::Job note(std::string name) {
        return [this, name] { entries.push_back(name + "@" + std::to_string(clock.elapsed().count())); };
    }
};

TEST(ManualClockJobs, RunInDueOrderAtTheirOwnTimeWhenASleepReachesThem) {
    ManualClock clock;
    Log log{clock, {}};
    const auto start = clock.monotonicNow();
    clock.schedule(Seconds(1.5), log.note("c"));
    clock.schedule(1s, log.note("a"));
    clock.at(start + 1s, log.note("b"));  // the same time, scheduled later
    clock.schedule(3s, log.note("late"));

    clock.sleep(0.9s);
    EXPECT_TRUE(log.entries.empty());
    clock.sleep(1.1s);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"a@1.000000", "b@1.000000", "c@1.500000"}));
    EXPECT_EQ(clock.elapsed(), 2s) << "the sleep ends where it was going";
    EXPECT_EQ(clock.pendingJobs(), 1u);

    // advance() runs them too, without counting as slept.
    clock.advance(1s);
    EXPECT_EQ(log.entries.back(), "late@3.000000");
    EXPECT_EQ(clock.slept(), 2s);
    EXPECT_EQ(clock.monotonicNow() - start, 3s);
}

TEST(ManualClockJobs, AZeroSleepRunsWhatIsAlreadyDue) {
    ManualClock clock;
    int runs = 0;
    clock.schedule(0s, [&] { ++runs; });
    clock.at(clock.monotonicNow() - 5s, [&] { ++runs; });  // in the past: time does not go back
    clock.schedule(-1s, [&] { ++runs; });
    EXPECT_EQ(runs, 0) << "nothing runs on scheduling";
    clock.sleep(0s);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(clock.elapsed(), 0s);
    clock.sleep(-1s);
    EXPECT_EQ(clock.elapsed(), 0s);
}

TEST(ManualClockJobs, RepeatedPollsLandExactlyOnTheDueTime) {
    ScopedManualClock clock;
    int polls = 0;
    bool done = false;
    clock->schedule(0.6s, [&] { done = true; });
    while (!done) {
        ++polls;
        platform::clock().sleep(Seconds(0.15));
    }
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(clock->elapsed(), 600ms);
}

TEST(ManualClockJobs, JobsMayScheduleMoreAndUseTheClock) {
    ManualClock clock;
    Log log{clock, {}};
    clock.schedule(1s, [&] {
        log.entries.push_back("first");
        clock.schedule(0.5s, log.note("within"));  // due before the sleep ends: runs in it
        clock.schedule(5s, log.note("beyond"));
        // A job that takes time moves the clock on, without running others inside it.
        clock.sleep(0.25s);
        log.entries.push_back("slept to " + std::to_string(clock.elapsed().count()));
    });
    clock.sleep(2s);
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"first", "slept to 1.250000", "within@1.500000"}));
    EXPECT_EQ(clock.pendingJobs(), 1u);
}

TEST(ManualClockJobs, CancelDropAndEverySleepJobs) {
    ManualClock clock;
    int a = 0, b = 0, watched = 0;
    const auto first = clock.schedule(1s, [&] { ++a; });
    clock.schedule(1s, [&] { ++b; });
    const auto watcher = clock.onEverySleep([&] { ++watched; });
    EXPECT_TRUE(clock.cancel(first));
    EXPECT_FALSE(clock.cancel(first));
    clock.sleep(1s);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);

    clock.schedule(1s, [&] { ++a; });
    clock.dropPending();
    EXPECT_EQ(clock.pendingJobs(), 0u);
    clock.sleep(0s);
    clock.advance(2s);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(watched, 3) << "every sleep and advance, and dropping pending jobs keeps it";
    EXPECT_TRUE(clock.cancel(watcher));
    clock.sleep(1s);
    EXPECT_EQ(watched, 3);
}

TEST(ManualClockJobs, AThrowingJobLeavesTheClockUsable) {
    ManualClock clock;
    int later = 0;
    clock.schedule(1s, [] { throw std::runtime_error("boom"); });
    clock.schedule(2s, [&] { ++later; });
    EXPECT_THROW(clock.sleep(3s), std::runtime_error);
    EXPECT_EQ(clock.elapsed(), 3s);
    clock.sleep(0s);
    EXPECT_EQ(later, 1);
}

TEST(ManualClockJobs, ASleepOnAnotherThreadWhileAJobRunsOnlyMovesTime) {
    ManualClock clock;
    std::vector<std::string> ran;
    std::promise<void> otherSlept;
    clock.schedule(1s, [&] {
        ran.push_back("first");
        std::thread other([&] {
            clock.sleep(3s);  // must neither block nor run the next job itself
            otherSlept.set_value();
        });
        otherSlept.get_future().wait();
        other.join();
    });
    clock.schedule(2s, [&] { ran.push_back("second"); });
    clock.sleep(1s);
    // The thread running jobs picks up what fell due meanwhile.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(clock.elapsed(), 4s);
}

// Nothing here waits for real: every job is due when it is looked at.
TEST(RunningClock, RunsWhatIsDueOnAnySleepInOrderAndForgetsCancelledJobs) {
    RunningClock clock;
    std::vector<std::string> ran;
    std::mutex mutex;
    const auto note = [&](std::string what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            ran.push_back(what);
        };
    };
    clock.at(clock.monotonicNow() - 1s, note("past"));
    clock.schedule(-1s, note("negative"));
    const auto gone = clock.schedule(0s, note("cancelled"));
    EXPECT_TRUE(clock.cancel(gone));
    EXPECT_FALSE(clock.cancel(gone));
    const auto watcher = clock.onEverySleep(note("watch"));
    clock.schedule(3600s, note("later"));

    clock.sleep(0s);
    {
        std::lock_guard lock(mutex);
        // The timer thread may run what is due before the sleep does: only
        // the jobs' order between themselves is fixed.
        std::vector<std::string> jobs;
        std::ranges::copy_if(ran, std::back_inserter(jobs), [](const auto& what) { return what != "watch"; });
        EXPECT_EQ(jobs, (std::vector<std::string>{"past", "negative"}));
        EXPECT_EQ(std::ranges::count(ran, "watch"), 1);
    }
    EXPECT_EQ(clock.pendingJobs(), 1u);
    EXPECT_TRUE(clock.cancel(watcher));
    // A job may sleep and schedule: the clock's lock is not held.
    bool nested = false;
    clock.schedule(0s, [&] {
        clock.sleep(0s);
        clock.schedule(0s, [&] { nested = true; });
    });
    clock.sleep(0s);
    clock.sleep(0s);
    EXPECT_TRUE(nested);
}

TEST(RunningClock, IsTheProcessSchedulingClockWhenInstalled) {
    EXPECT_EQ(schedulingClock(), nullptr);  // the system clock schedules nothing
    auto running = std::make_shared<RunningClock>();
    setClock(running);
    EXPECT_EQ(schedulingClock(), running.get());
    resetClock();
    ScopedManualClock manual;
    EXPECT_EQ(schedulingClock(), manual.shared().get());
}

}  // namespace
}  // namespace tavrel::platform
