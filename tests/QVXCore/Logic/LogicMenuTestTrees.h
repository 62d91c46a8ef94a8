#pragma once

// Hand-built Logic menu bars on the in-memory accessibility service, and a
// manual clock with changes scripted at given moments, for the menu tests.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Logic/LogicLocale.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrel::test {

inline std::filesystem::path logicFixtures() {
    return std::filesystem::path(TAVREL_SOURCE_DIR) / "tests" / "QVXCore" / "Logic" / "fixtures";
}

// The process clock for the menu tests: a manual clock on which a test
// scripts changes at moments counted from the clock's start, so that an item
// can appear or a title change after a delay.
class ScopedScriptedMenuClock {
public:
    class Script {
    public:
        explicit Script(platform::ManualClock& clock) : clock_(clock), start_(clock.monotonicNow()) {}
        // Runs `change` during the first sleep that reaches `seconds` from the start.
        void at(double seconds, std::function<void()> change) const {
            clock_.at(start_ + std::chrono::round<std::chrono::nanoseconds>(platform::Seconds(seconds)),
                      std::move(change));
        }
        double elapsed() const { return clock_.elapsed().count(); }

    private:
        platform::ManualClock& clock_;
        platform::MonoTime start_;
    };

    ScopedScriptedMenuClock() = default;
    ScopedScriptedMenuClock(const ScopedScriptedMenuClock&) = delete;
    ScopedScriptedMenuClock& operator=(const ScopedScriptedMenuClock&) = delete;
    const Script* operator->() const { return &script_; }

private:
    platform::ScopedManualClock clock_;
    Script script_{*clock_};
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
