#pragma once

// Hand-built Logic windows and dialogs in the in-memory accessibility
// service, on a manual clock that can change the tree at a given time (a
// dialog that closes late, a menu that takes a while to fill).

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

// A manual clock that runs scheduled changes once time reaches them. Time
// moves only through sleep(), which is also how the accessibility service
// charges its calls.
class TimelineClock final : public platform::Clock {
public:
    platform::WallTime now() const override { return inner_.now(); }
    platform::MonoTime monotonicNow() const override { return inner_.monotonicNow(); }

    void sleep(platform::Seconds duration) override {
        inner_.sleep(duration);
        runDue();
    }

    // Runs `change` the first time the clock reaches now + `after`.
    void at(double after, std::function<void()> change) {
        std::lock_guard lock(mutex_);
        pending_.push_back({inner_.deadlineAfter(platform::Seconds(after)), std::move(change)});
    }

    // Seconds slept since the clock was made.
    double elapsed() const { return inner_.slept().count(); }

private:
    void runDue() {
        std::vector<std::pair<platform::MonoTime, std::function<void()>>> due;
        {
            std::lock_guard lock(mutex_);
            const auto now = inner_.monotonicNow();
            auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                               [&](const auto& entry) { return entry.first > now; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
            pending_.erase(split, pending_.end());
        }
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [when, change] : due) change();
    }

    platform::ManualClock inner_;
    std::mutex mutex_;
    std::vector<std::pair<platform::MonoTime, std::function<void()>>> pending_;
};

class ScopedTimelineClock {
public:
    ScopedTimelineClock() : clock_(std::make_shared<TimelineClock>()) { platform::setClock(clock_); }
    ~ScopedTimelineClock() { platform::resetClock(); }
    ScopedTimelineClock(const ScopedTimelineClock&) = delete;
    ScopedTimelineClock& operator=(const ScopedTimelineClock&) = delete;
    TimelineClock* operator->() const { return clock_.get(); }
    TimelineClock& operator*() const { return *clock_; }

private:
    std::shared_ptr<TimelineClock> clock_;
};

// One Logic process with windows built by hand. AXWindows follows the
// application's window children whenever they change through here.
class DialogTrees {
public:
    using Node = platform::MemoryAXNode::Ptr;
    static constexpr int32_t pid = 4711;

    DialogTrees() { syncWindows(); }

    Node window(std::optional<std::string> subrole = std::nullopt, std::optional<std::string> title = std::nullopt) {
        auto node = app->addChild(platform::MemoryAXNode::make("AXWindow"));
        if (subrole) node->set("AXSubrole", *subrole);
        if (title) node->set("AXTitle", *title);
        syncWindows();
        return node;
    }

    static Node add(const Node& parent, const std::string& role, std::optional<std::string> title = std::nullopt) {
        auto node = parent->addChild(platform::MemoryAXNode::make(role));
        if (title) node->set("AXTitle", *title);
        return node;
    }

    // A press handler that closes `node` (a window or a sheet).
    platform::MemoryAXNode::ActionHandler closes(const Node& node) {
        return [this, node] {
            close(node);
            return platform::AXError::success;
        };
    }

    void close(const Node& node) {
        node->destroy();
        syncWindows();
    }

    void syncWindows() {
        std::vector<platform::AXElement> windows;
        for (const auto& child : app->children()) {
            if (child->role() == "AXWindow") windows.push_back(child->element());
        }
        app->set("AXWindows", std::move(windows));
    }

    ScopedTimelineClock clock;
    platform::ScopedMemoryAccessibility ax;
    Node app = ax->addApplication(pid);
};

}  // namespace tavrel::test
