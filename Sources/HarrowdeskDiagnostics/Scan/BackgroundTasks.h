#pragma once

#include <chrono>
#include <functional>

// Where the models' work on a DAW runs: a thread of its own in the
// application; tests run it in place and then drain the main queue, to
// which every result is posted.
namespace tavrel::app::BackgroundTasks {

using Runner = std::function<void(std::function<void()>)>;

void run(std::function<void()> work);
// Replaces the runner; nullptr goes back to a detached thread a task.
void setRunner(Runner runner);
// Runs each task at once on the caller's thread.
void runInPlace();
// Waits until every task started on a thread of its own has ended, at most
// `limit`: what a task still touches must outlive it, so the process waits
// for them before its statics go.
bool waitForAll(std::chrono::milliseconds limit);

}  // namespace tavrel::app::BackgroundTasks
