#pragma once

// Hand-built Logic menu bars on the in-memory accessibility service, and a
// clock that runs scripted changes at given moments, for the menu tests.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Logic/LogicLocale.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel::test {

inline std::filesystem::path logicFixtures() {
    return std::filesystem::path(TAVREL_SOURCE_DIR) / "tests" / "QVXCore" / "Logic" / "fixtures";
}

// A manual clock whose sleeps run the changes that fall due meanwhile, so a
// test can make an item appear or a title change after a delay.
class ScriptedMenuClock final : public platform::Clock {
public:
    platform::WallTime now() const override {
        std::lock_guard lock(mutex_);
        return start_ + std::chrono::duration_cast<platform::WallTime::duration>(elapsed_);
    }
    platform::MonoTime monotonicNow() const override {
        std::lock_guard lock(mutex_);
        return platform::MonoTime{} + std::chrono::duration_cast<platform::MonoTime::duration>(elapsed_);
    }
    void sleep(platform::Seconds duration) override {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex_);
            // Whole nanoseconds, rounded, so that repeated polls land exactly on
            // a deadline instead of a hair before it.
            elapsed_ += std::chrono::round<std::chrono::nanoseconds>(duration);
            auto it = std::stable_partition(changes_.begin(), changes_.end(),
                                            [&](const auto& change) { return change.first > elapsed_; });
            for (auto at = it; at != changes_.end(); ++at) due.push_back(std::move(at->second));
            changes_.erase(it, changes_.end());
        }
        for (auto& change : due) change();
    }
    // Runs `change` during the first sleep that reaches `at` (seconds from
    // the start).
    void at(double seconds, std::function<void()> change) {
        std::lock_guard lock(mutex_);
        changes_.emplace_back(std::chrono::round<std::chrono::nanoseconds>(platform::Seconds(seconds)), std::move(change));
    }
    double elapsed() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration<double>(elapsed_).count();
    }

private:
    mutable std::mutex mutex_;
    platform::WallTime start_{std::chrono::seconds{1'800'000'000}};
    std::chrono::nanoseconds elapsed_{0};
    std::vector<std::pair<std::chrono::nanoseconds, std::function<void()>>> changes_;
};

class ScopedScriptedMenuClock {
public:
    ScopedScriptedMenuClock() : clock_(std::make_shared<ScriptedMenuClock>()) { platform::setClock(clock_); }
    ~ScopedScriptedMenuClock() { platform::resetClock(); }
    ScopedScriptedMenuClock(const ScopedScriptedMenuClock&) = delete;
    ScopedScriptedMenuClock& operator=(const ScopedScriptedMenuClock&) = delete;
    ScriptedMenuClock* operator->() const { return clock_.get(); }

private:
    std::shared_ptr<ScriptedMenuClock> clock_;
};

// A running-applications list for one test, restored after.
class ScopedWorkspace {
public:
    ScopedWorkspace() : workspace_(std::make_shared<platform::MemoryWorkspace>()) { platform::setWorkspace(workspace_); }
    ~ScopedWorkspace() { platform::resetWorkspace(); }
    ScopedWorkspace(const ScopedWorkspace&) = delete;
    ScopedWorkspace& operator=(const ScopedWorkspace&) = delete;
    platform::MemoryWorkspace* operator->() const { return workspace_.get(); }
    platform::MemoryWorkspace& operator*() const { return *workspace_; }

    // Lists the process as a running Logic whose bundle is `bundle`.
    void addLogic(int32_t pid, std::optional<std::filesystem::path> bundle = logicFixtures() / "Logic.app") {
        platform::RunningApplication logic;
        logic.pid = pid;
        logic.bundleIdentifier = LogicLocale::logicBundleIdentifier;
        if (bundle) logic.bundlePath = bundle->string();
        logic.active = true;
        workspace_->add(logic);
    }

private:
    std::shared_ptr<platform::MemoryWorkspace> workspace_;
};

// An application with a menu bar: "AXMenuBarItem"s each holding an "AXMenu"
// of "AXMenuItem"s; an item holds an "AXMenu" of its own for a submenu.
class MenuTree {
public:
    using Node = platform::MemoryAXNode::Ptr;

    MenuTree(platform::MemoryAXSystem& ax, int32_t pid) : pid(pid), app(ax.addApplication(pid)) {
        bar = app->addChild(platform::MemoryAXNode::make("AXMenuBar"));
        app->set("AXMenuBar", bar->element());
    }

    Node top(const std::string& title) {
        auto item = bar->addChild(platform::MemoryAXNode::make("AXMenuBarItem"));
        item->set("AXTitle", title).set("AXEnabled", true);
        return item;
    }

    // An item in the menu of `owner` (a bar item or an item with a submenu).
    static Node item(const Node& owner, const std::string& title, bool enabled = true) {
        auto node = menuOf(owner)->addChild(platform::MemoryAXNode::make("AXMenuItem"));
        node->set("AXTitle", title).set("AXEnabled", enabled).onAction("AXPress");
        return node;
    }

    static Node menuOf(const Node& owner) {
        for (const auto& child : owner->children())
            if (child->role() == "AXMenu") return child;
        return owner->addChild(platform::MemoryAXNode::make("AXMenu"));
    }

    int32_t pid;
    Node app;
    Node bar;
};

}  // namespace tavrel::test
