#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrel::app::BackgroundTasks {

namespace {
std::mutex gMutex;
Runner gRunner;
std::condition_variable gEnded;
int gRunning = 0;  // tasks on threads of their own, guarded by gMutex
}  // namespace

void run(std::function<void()> work) {
    Runner runner;
    {
        std::lock_guard lock(gMutex);
        runner = gRunner;
    }
    if (runner) {
        runner(std::move(work));
        return;
    }
    {
        std::lock_guard lock(gMutex);
        ++gRunning;
    }
    std::thread([work = std::move(work)] {
        work();
        std::lock_guard lock(gMutex);
        --gRunning;
        gEnded.notify_all();
    }).detach();
}

bool waitForAll(std::chrono::milliseconds limit) {
    std::unique_lock lock(gMutex);
    return gEnded.wait_for(lock, limit, [] { return gRunning == 0; });
}

void setRunner(Runner runner) {
    std::lock_guard lock(gMutex);
    gRunner = std::move(runner);
}

void runInPlace() {
    setRunner([](std::function<void()> work) { work(); });
}

}  // namespace tavrel::app::BackgroundTasks
