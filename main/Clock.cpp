#include "main/Clock.h"

#include <atomic>
#include <thread>

namespace tavrel::uninstaller {

void SystemClock::sleep(Seconds duration) {
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(duration));
}

namespace {
SystemClock systemClock;
std::atomic<Clock*> current{nullptr};
}  // namespace

Clock& clock() {
    Clock* c = current.load();
    return c ? *c : systemClock;
}

Clock* setClock(Clock* replacement) { return current.exchange(replacement); }

}  // namespace tavrel::uninstaller
