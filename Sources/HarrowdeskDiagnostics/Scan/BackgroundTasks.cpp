#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"

#include <mutex>
#include <thread>

namespace tavrel::app::BackgroundTasks {

namespace {
std::mutex gMutex;
Runner gRunner;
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
    std::thread(std::move(work)).detach();
}

void setRunner(Runner runner) {
    std::lock_guard lock(gMutex);
    gRunner = std::move(runner);
}

void runInPlace() {
    setRunner([](std::function<void()> work) { work(); });
}

}  // namespace tavrel::app::BackgroundTasks
