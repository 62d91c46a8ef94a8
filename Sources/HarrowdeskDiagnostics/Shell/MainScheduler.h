#pragma once

#include "Platform/System/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>

// Delayed jobs of the main thread (the 0.3-second quit check, the
// 2.2-second reveal, ...) on the injected clock. The application wakes it
// with a timer of its event loop; tests move a manual clock and call runDue.
namespace tavrel::app::MainScheduler {

using JobId = std::uint64_t;

// Runs `job` on the main thread once `delay` has passed on the clock.
JobId after(platform::Seconds delay, std::function<void()> job);
// Forgets a job that has not run; whether it did.
bool cancel(JobId id);
// Runs every job whose time has come, in due order (ties in the order
// scheduled), including those the jobs schedule for now; how many ran.
std::size_t runDue();
std::size_t pendingJobs();
// Time until the next job, none when nothing waits.
std::optional<platform::Seconds> untilNext();
// Called with the time until the next job whenever it may have moved
// earlier; the event loop sets its timer to it and then calls runDue.
void bind(std::function<void(platform::Seconds)> wake);
void resetForTests();

}  // namespace tavrel::app::MainScheduler
