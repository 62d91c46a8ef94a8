// Things the simulated Logic does some time after it was asked: scheduled
// changes, coming forward, and keeping the workspace's view of it in step.
//
// The in-memory accessibility service has no hook for reads, so the host
// puts a thin clock in front of the process clock while it has changes
// waiting: every sleep on it (each accessibility call charges one) first
// runs what has come due. The clock it wraps stays in the service slot's
// keeping, so holding it by reference is safe.

#include "Platform/SimulatedLogic/LogicHost.h"

#include "Platform/Session/UserSession.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

// Screen-lock retries while the Mac is locked.
constexpr Seconds kLockedRetry{0.1};

thread_local bool runningDue = false;

class WatchingClock final : public Clock {
public:
    WatchingClock(Clock& inner, std::weak_ptr<Host> host) : inner_(inner), host_(std::move(host)) {}

    WallTime now() const override { return inner_.now(); }
    MonoTime monotonicNow() const override { return inner_.monotonicNow(); }
    void sleep(Seconds duration) override {
        inner_.sleep(duration);
        if (runningDue) return;
        if (auto host = host_.lock(); host && host->watching.load()) host->runDue();
    }

    Clock& inner() const { return inner_; }

private:
    Clock& inner_;
    std::weak_ptr<Host> host_;
};

}  // namespace

void Host::watchTheClock() {
    watching = true;
    if (watchClock && &clock() == watchClock.get()) return;
    watchClock = std::make_shared<WatchingClock>(clock(), weak_from_this());
    setClock(watchClock);
}

void Host::unwatchTheClock() {
    watching = false;
    if (!watchClock) return;
    // Only while nobody has put another clock in since.
    if (&clock() == watchClock.get()) {
        auto& inner = static_cast<WatchingClock&>(*watchClock).inner();
        setClock(std::shared_ptr<Clock>(&inner, [](Clock*) {}));
    }
    watchClock.reset();
}

void Host::after(Seconds delay, std::function<void()> change) {
    Lock lock(mutex);
    if (gone) return;
    scheduled.push_back({clock().deadlineAfter(delay), nextOrder++, std::move(change)});
    watchTheClock();
}

void Host::runDue() {
    std::vector<std::function<void()>> due;
    {
        Lock lock(mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        noticeActivations();
        const auto now = clock().monotonicNow();
        std::ranges::sort(scheduled, [](const Scheduled& a, const Scheduled& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        auto firstLater = std::ranges::find_if(scheduled, [&](const Scheduled& s) { return s.due > now; });
        for (auto it = scheduled.begin(); it != firstLater; ++it) due.push_back(std::move(it->change));
        scheduled.erase(scheduled.begin(), firstLater);
        watching = !scheduled.empty() || workspace != nullptr;
    }
    runningDue = true;
    for (auto& change : due) change();
    runningDue = false;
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
