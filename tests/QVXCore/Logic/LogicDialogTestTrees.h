#pragma once

// Hand-built Logic windows and dialogs in the in-memory accessibility
// service, on a manual clock that can change the tree at a given time (a
// dialog that closes late, a menu that takes a while to fill).

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

// The process clock for the dialog tests: a manual clock on which a test
// schedules changes some time from now. Time moves only through sleep(),
// which is also how the accessibility service charges its calls.
class ScopedTimelineClock {
public:
    class Timeline {
    public:
        explicit Timeline(platform::ManualClock& clock) : clock_(clock) {}
        // Runs `change` the first time the clock reaches now + `after`.
        void at(double after, std::function<void()> change) const {
            clock_.schedule(platform::Seconds(after), std::move(change));
        }
        // Seconds slept since the clock was made.
        double elapsed() const { return clock_.slept().count(); }

    private:
        platform::ManualClock& clock_;
    };

    ScopedTimelineClock() = default;
    ScopedTimelineClock(const ScopedTimelineClock&) = delete;
    ScopedTimelineClock& operator=(const ScopedTimelineClock&) = delete;
    const Timeline* operator->() const { return &timeline_; }
    platform::ManualClock& operator*() const { return *clock_; }

private:
    platform::ScopedManualClock clock_;
    Timeline timeline_{*clock_};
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
