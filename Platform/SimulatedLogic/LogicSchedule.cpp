// Things the simulated Logic does some time after it was asked: scheduled
// changes, coming forward, and keeping the workspace's view of it in step.
//
// Changes are jobs on the process's manual clock, which runs them when a
// sleep reaches their time; every accessibility call charges one, even of
// no time, so a change that has come due shows on the next call. The
// workspace has no notification for activations, so while one is attached
// the host looks at its activations on every sleep.

#include "Platform/SimulatedLogic/LogicHost.h"

#include "Platform/Session/UserSession.h"

#include <stdexcept>

namespace tavrel::platform::simlogic {

namespace {

// Screen-lock retries while the Mac is locked.
constexpr Seconds kLockedRetry{0.1};

SchedulingClock& manualClock() {
    auto* manual = schedulingClock();
    if (!manual)
        throw std::logic_error(
            "SimulatedLogic: changes that take time run on a scheduling clock; install a ScopedManualClock first");
    return *manual;
}

}  // namespace

void Host::after(Seconds delay, std::function<void()> change) {
    Lock lock(mutex);
    if (gone) return;
    std::weak_ptr<Host> weak = weak_from_this();
    manualClock().schedule(delay, [weak, at = epoch, change = std::move(change)] {
        auto host = weak.lock();
        if (!host) return;
        {
            Lock check(host->mutex);
            if (host->gone || host->epoch != at) return;
        }
        change();
    });
}

void Host::watchWorkspace() {
    if (!workspace || !installed || gone || watchJob) return;
    auto& manual = manualClock();
    std::weak_ptr<Host> weak = weak_from_this();
    watchJob = manual.onEverySleep([weak] {
        auto host = weak.lock();
        if (!host) return;
        // Another thread busy with Logic: the next sleep looks again.
        Lock lock(host->mutex, std::try_to_lock);
        if (lock.owns_lock()) host->noticeActivations();
    });
    watchedClock = &manual;
}

void Host::unwatchWorkspace() {
    // A clock replaced meanwhile lives on in the service slot's keeping.
    if (watchedClock && watchJob) watchedClock->cancel(watchJob);
    watchedClock = nullptr;
    watchJob = 0;
}

void Host::requestActivation() {
    if (activationPending || !activationDelay || gone) return;
    if (activationDelay->count() <= 0 && !userSession().isScreenLocked()) {
        frontmost = true;
        refresh();
        return;
    }
    activationPending = true;
    std::weak_ptr<Host> weak = weak_from_this();
    after(*activationDelay, [weak] {
        if (auto host = weak.lock()) host->finishActivation();
    });
}

void Host::finishActivation() {
    // Asked before taking the lock: the session has a lock of its own.
    const bool locked = userSession().isScreenLocked();
    Lock lock(mutex);
    if (!activationPending) return;
    if (locked) {
        std::weak_ptr<Host> weak = weak_from_this();
        after(kLockedRetry, [weak] {
            if (auto host = weak.lock()) host->finishActivation();
        });
        return;
    }
    activationPending = false;
    frontmost = true;
    refresh();
}

void Host::noticeActivations() {
    if (!workspace) return;
    const auto activations = workspace->activations();
    if (activations.size() == seenActivations) return;
    for (std::size_t i = seenActivations; i < activations.size(); ++i) {
        if (activations[i] == pid) {
            requestActivation();
        } else {
            frontmost = false;
            activationPending = false;
        }
    }
    seenActivations = activations.size();
    // The workspace marks Logic active at once; it is active once in front.
    refresh();
}

void Host::syncWorkspace() {
    if (!workspace || !installed) return;
    auto entry = identity;
    entry.pid = pid;
    entry.active = frontmost;
    if (auto current = workspace->application(pid); current && *current == entry) return;
    workspace->add(entry);
}

}  // namespace tavrel::platform::simlogic
