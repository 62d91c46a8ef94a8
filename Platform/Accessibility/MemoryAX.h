#pragma once

// An accessibility service held in memory, for tests and simulated hosts.
//
// A simulated application is a tree of MemoryAXNode objects under an
// application root. Callers reach it only through AXElement references made
// by the system (application(pid)), by a node (element()) or read from
// attributes; every reference is a new object with its own messaging
// time-out, the way the host interface hands out element references.
//
//   auto ax = std::make_shared<MemoryAXSystem>();
//   auto app = ax->addApplication(42);
//   auto window = app->addChild(MemoryAXNode::make("AXWindow"));
//   window->set("AXTitle", "Song").frame({{0, 0}, {800, 600}});
//   auto button = window->addChild(MemoryAXNode::make("AXButton"));
//   button->onAction("AXPress", [&] { window->destroy(); return AXError::success; });
//
// Time: every call through a reference charges the node's cost plus the
// system's per-call cost to platform::clock(). A call whose cost exceeds the
// reference's messaging time-out charges only the time-out and answers
// cannotComplete (an action or a set still takes effect: the application got
// the message but answered too late).

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform {

class MemoryAXSystem;

namespace detail {
struct MemoryAXState;
struct MemoryAXReleased;
class MemoryAXReference;
}  // namespace detail

class MemoryAXNode : public std::enable_shared_from_this<MemoryAXNode> {
public:
    using Ptr = std::shared_ptr<MemoryAXNode>;
    // Runs on the caller's thread without any lock held, so it may change
    // the tree, post notifications or charge time.
    using ActionHandler = std::function<AXError()>;
    // Called before a settable attribute takes a new value; anything but
    // success refuses the value.
    using SetHandler = std::function<AXError(const AXValue& value)>;

    struct PerformedAction {
        std::string action;
        float messagingTimeout = 0;  // of the reference used; 0 is the default
        bool operator==(const PerformedAction&) const = default;
    };

    // A node with "AXRole" and an empty "AXChildren".
    static Ptr make(std::string role);

    MemoryAXNode(const MemoryAXNode&) = delete;
    MemoryAXNode& operator=(const MemoryAXNode&) = delete;

    // --- Building (chainable) -------------------------------------------
    // Stores a value; a new attribute goes to the end of attributeNames.
    // Setting "AXChildren" or "AXParent" replaces the value kept from the tree.
    MemoryAXNode& set(std::string_view attribute, AXValue value);
    // Marks an attribute settable (listing it, with no value, if it is new).
    MemoryAXNode& settable(std::string_view attribute, bool isSettable = true);
    // Reading the attribute fails with `error` (success clears it). The
    // attribute stays listed.
    MemoryAXNode& failRead(std::string_view attribute, AXError error);
    // The attribute is no longer supported.
    MemoryAXNode& remove(std::string_view attribute);
    // Sets "AXPosition" and "AXSize".
    MemoryAXNode& frame(AXRect rect);
    // Adds (or replaces) an action; with no handler performing it succeeds.
    MemoryAXNode& onAction(std::string_view action, ActionHandler handler = {});
    MemoryAXNode& removeAction(std::string_view action);
    // Makes the attribute settable and calls `handler` on every set.
    MemoryAXNode& onSet(std::string_view attribute, SetHandler handler);
    // Time charged to the clock by every call on this node.
    MemoryAXNode& callCost(Seconds cost);

    // Appends a child (taking it from a former parent) and gives it back.
    Ptr addChild(Ptr child);
    Ptr insertChild(std::size_t index, Ptr child);
    void removeFromParent();
    // Every later call on this node or any node below answers invalidUIElement.
    void invalidate();
    // Both: the element disappears, as a closed menu or window does. The
    // subtree's handlers and children are let go (once the handler running
    // on this thread, if any, returns), so a handler that holds its own node
    // or an ancestor does not keep the subtree alive.
    void destroy();

    // Queues a notification on this node for the observers of its
    // application; false when the node belongs to no application.
    bool post(std::string_view notification);

    // --- Inspecting (no cost, not counted) --------------------------------
    AXElement element();
    Ptr ptr() { return shared_from_this(); }
    std::string role() const;
    std::optional<AXValue> get(std::string_view attribute) const;
    template <class T>
    std::optional<T> getAs(std::string_view attribute) const {
        auto value = get(attribute);
        if (!value || !value->is<T>()) return std::nullopt;
        return *value->as<T>();
    }
    Ptr parent() const;
    std::vector<Ptr> children() const;
    bool isValid() const;
    // The process id of the application the node belongs to.
    std::optional<int32_t> applicationPid() const;

    // Calls that reached this node through any reference.
    int callCount() const;
    int actionCount(std::string_view action) const;
    std::vector<PerformedAction> performedActions() const;
    // Values accepted for the attribute.
    int setCount(std::string_view attribute) const;
    // Every messaging time-out set through a reference to this node, in order.
    std::vector<float> messagingTimeouts() const;
    std::optional<float> lastMessagingTimeout() const;

    explicit MemoryAXNode(std::string role);  // use make()

private:
    friend class MemoryAXSystem;
    friend class detail::MemoryAXReference;
    friend struct detail::MemoryAXReleased;

    struct Attribute {
        std::string name;
        std::optional<AXValue> value;
        bool fromTree = false;  // AXChildren / AXParent computed from the tree
        bool settable = false;
        AXError readError = AXError::success;
        SetHandler onSet;
    };
    struct Action {
        std::string name;
        ActionHandler handler;
    };

    Attribute* find(std::string_view attribute);
    const Attribute* find(std::string_view attribute) const;
    Attribute& entry(std::string_view attribute);
    std::shared_ptr<detail::MemoryAXState> stateLocked() const;
    const MemoryAXNode* rootLocked() const;
    void invalidateLocked();
    void detachLocked();
    // Moves the handlers and children of this subtree into `out`, to be
    // released with no lock held.
    void releaseLocked(detail::MemoryAXReleased& out);

    std::vector<Attribute> attributes_;
    std::vector<Action> actions_;
    std::vector<Ptr> children_;
    std::weak_ptr<MemoryAXNode> parent_;
    // Set on application roots only.
    std::weak_ptr<detail::MemoryAXState> system_;
    std::optional<int32_t> pid_;
    bool valid_ = true;
    Seconds cost_{0};

    int calls_ = 0;
    std::vector<PerformedAction> performed_;
    std::vector<std::pair<std::string, int>> setCounts_;
    std::vector<float> timeouts_;
};

class MemoryAXSystem final : public AXSystem {
public:
    // Decides which node is at a point, asked with the application root (or
    // null for the system-wide element); null means nothing there.
    using HitTest = std::function<MemoryAXNode::Ptr(const MemoryAXNode::Ptr& application, AXPoint point)>;

    // Trusted, no applications, a default messaging time-out of 6 seconds.
    MemoryAXSystem();
    ~MemoryAXSystem() override;

    // The root ("AXApplication") of the process; an existing one is kept.
    MemoryAXNode::Ptr addApplication(int32_t pid);
    MemoryAXNode::Ptr applicationNode(int32_t pid) const;
    // The process quits: its whole tree becomes invalid and is let go as by
    // destroy(). The system going away does the same for every application.
    void removeApplication(int32_t pid);

    // Untrusted, every call answers apiDisabled.
    void setTrusted(bool trusted);
    // Charged to the clock by every call through any element.
    void setCallCost(Seconds cost);
    // The time-out of references that have none of their own (0).
    void setDefaultMessagingTimeout(float seconds);
    // Replaces the frame-based hit test; an empty function restores it.
    void setHitTest(HitTest hitTest);

    // Queues a notification on the node for the observers that registered
    // it on the node or on its application element; delivered by runLoopSlice.
    void post(const MemoryAXNode::Ptr& node, std::string_view notification);

    // Notifications queued and not yet delivered (all threads).
    std::size_t pendingNotifications() const;
    // Live (element, notification) registrations of all observers.
    std::size_t registrationCount() const;
    // Calls made through all elements of this system.
    int callCount() const;

    AXElement application(int32_t pid) override;
    AXResult<AXElement> elementAtPosition(const AXElement& application, float x, float y) override;
    bool isProcessTrusted() override;
    AXResult<std::unique_ptr<AXObserver>> makeObserver(int32_t pid, AXObserver::Callback callback) override;
    // Delivers what is queued for observers made on this thread; with nothing
    // queued it charges `duration` to the clock first and then delivers
    // whatever arrived meanwhile.
    void runLoopSlice(Seconds duration) override;

private:
    std::shared_ptr<detail::MemoryAXState> state_;
};

// Installs a fresh MemoryAXSystem as the process-wide accessibility service
// for one scope and resets the service after.
class ScopedMemoryAccessibility {
public:
    ScopedMemoryAccessibility();
    ~ScopedMemoryAccessibility();
    ScopedMemoryAccessibility(const ScopedMemoryAccessibility&) = delete;
    ScopedMemoryAccessibility& operator=(const ScopedMemoryAccessibility&) = delete;
    MemoryAXSystem& operator*() const { return *system_; }
    MemoryAXSystem* operator->() const { return system_.get(); }
    const std::shared_ptr<MemoryAXSystem>& shared() const { return system_; }

private:
    std::shared_ptr<MemoryAXSystem> system_;
};

}  // namespace tavrel::platform
