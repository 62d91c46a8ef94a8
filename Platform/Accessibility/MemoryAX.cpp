#include "Platform/Accessibility/MemoryAX.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tavrel::platform {

namespace {

// One lock for every tree and system: simulated applications are small and
// handlers may reach across trees. Recursive so that helpers can nest; it is
// never held while a handler or callback runs or the clock is charged.
std::recursive_mutex& treeMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr std::string_view kChildren = "AXChildren";
constexpr std::string_view kParent = "AXParent";

bool contains(const AXRect& r, AXPoint p) {
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

}  // namespace

namespace detail {

// What a released subtree let go of; destroyed with no lock held, since a
// handler's captures may end anything.
struct MemoryAXReleased {
    std::vector<MemoryAXNode::ActionHandler> actions;
    std::vector<MemoryAXNode::SetHandler> setters;
    std::vector<MemoryAXNode::Ptr> children;

    static void releaseNow(const MemoryAXNode::Ptr& node) {
        MemoryAXReleased released;
        Lock lock(treeMutex());
        node->releaseLocked(released);
        // The lock goes first, then what was released.
    }
};

}  // namespace detail

namespace {

// Handlers and callbacks running on this thread, and the nodes destroyed
// meanwhile. A handler may destroy its own node, so what the node holds is
// let go only once the outermost handler has returned.
thread_local int runningHandlers = 0;
thread_local std::vector<MemoryAXNode::Ptr> releaseWhenHandlersReturn;

// Lets go of a node's handlers and children, now or after the running handler.
void release(MemoryAXNode::Ptr node) {
    if (runningHandlers > 0)
        releaseWhenHandlersReturn.push_back(std::move(node));
    else
        detail::MemoryAXReleased::releaseNow(node);
}

// Marks a handler or callback running on this thread.
class HandlerScope {
public:
    HandlerScope() { ++runningHandlers; }
    ~HandlerScope() {
        if (--runningHandlers > 0) return;
        while (!releaseWhenHandlersReturn.empty()) {
            auto nodes = std::move(releaseWhenHandlersReturn);
            releaseWhenHandlersReturn.clear();
            for (const auto& node : nodes) detail::MemoryAXReleased::releaseNow(node);
        }
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

}  // namespace

namespace detail {

struct MemoryAXState {
    struct Queued {
        uint64_t sequence;
        MemoryAXNode::Ptr node;
        std::string notification;
    };
    struct Observer {
        int32_t pid = 0;
        std::thread::id thread;
        AXObserver::Callback callback;
        std::vector<std::pair<MemoryAXNode::Ptr, std::string>> registrations;
        std::vector<Queued> queue;
    };

    bool trusted = true;
    Seconds callCost{0};
    float defaultTimeout = 6;
    std::vector<std::pair<int32_t, MemoryAXNode::Ptr>> applications;  // in order of launch
    MemoryAXSystem::HitTest hitTest;
    int calls = 0;
    std::map<uint64_t, Observer> observers;
    uint64_t nextObserver = 1;
    uint64_t nextSequence = 1;

    MemoryAXNode::Ptr application(int32_t pid) const {
        for (const auto& [p, node] : applications)
            if (p == pid) return node;
        return nullptr;
    }

    void postLocked(const MemoryAXNode::Ptr& node, std::string_view notification) {
        const auto pid = node->applicationPid();
        if (!pid) return;
        const auto root = application(*pid);
        for (auto& [id, observer] : observers) {
            if (observer.pid != *pid) continue;
            const bool wanted = std::ranges::any_of(observer.registrations, [&](const auto& reg) {
                return reg.second == notification && (reg.first == node || (root && reg.first == root));
            });
            if (wanted) observer.queue.push_back({nextSequence++, node, std::string(notification)});
        }
    }
};

// One element reference handed to a caller.
class MemoryAXReference final : public AXElementBackend {
public:
    explicit MemoryAXReference(MemoryAXNode::Ptr target) : target_(std::move(target)) {}

    const MemoryAXNode::Ptr& target() const { return target_; }
    static std::shared_ptr<MemoryAXState> stateOf(const MemoryAXNode& node) { return node.stateLocked(); }

    static AXElement make(MemoryAXNode::Ptr node) {
        return AXElement(std::make_shared<MemoryAXReference>(std::move(node)));
    }

    AXResult<AXValue> copyAttribute(std::string_view attribute) override {
        bool late = false;
        if (auto error = enter(late); error != AXError::success) return std::unexpected(error);
        if (late) return std::unexpected(AXError::cannotComplete);
        Lock lock(treeMutex());
        const auto* attr = target_->find(attribute);
        if (!attr) return std::unexpected(AXError::attributeUnsupported);
        if (attr->readError != AXError::success) return std::unexpected(attr->readError);
        if (attr->fromTree) {
            if (attribute == kChildren) {
                std::vector<AXElement> children;
                for (const auto& child : target_->children_) children.push_back(make(child));
                return AXValue(std::move(children));
            }
            auto parent = target_->parent_.lock();
            if (!parent) return std::unexpected(AXError::noValue);
            return AXValue(make(parent));
        }
        if (!attr->value) return std::unexpected(AXError::noValue);
        return fresh(*attr->value);
    }

    AXResult<std::vector<std::string>> attributeNames() override {
        bool late = false;
        if (auto error = enter(late); error != AXError::success) return std::unexpected(error);
        if (late) return std::unexpected(AXError::cannotComplete);
        Lock lock(treeMutex());
        std::vector<std::string> names;
        for (const auto& attr : target_->attributes_) names.push_back(attr.name);
        return names;
    }

    AXResult<bool> isAttributeSettable(std::string_view attribute) override {
        bool late = false;
        if (auto error = enter(late); error != AXError::success) return std::unexpected(error);
        if (late) return std::unexpected(AXError::cannotComplete);
        Lock lock(treeMutex());
        const auto* attr = target_->find(attribute);
        return attr && attr->settable;
    }

    AXError setAttribute(std::string_view attribute, const AXValue& value) override {
        bool late = false;
        if (auto error = enter(late); error != AXError::success) return error;
        MemoryAXNode::SetHandler handler;
        {
            Lock lock(treeMutex());
            const auto* attr = target_->find(attribute);
            if (!attr || !attr->settable) return AXError::attributeUnsupported;
            // An application takes a value only of the attribute's own type.
            if (attr->value && attr->value->storage.index() != value.storage.index())
                return AXError::illegalArgument;
            handler = attr->onSet;
        }
        if (handler) {
            HandlerScope running;
            if (auto error = handler(value); error != AXError::success) return error;
        }
        {
            Lock lock(treeMutex());
            auto& attr = target_->entry(attribute);
            attr.value = value;
            attr.fromTree = false;
            auto it = std::ranges::find(target_->setCounts_, attribute, &std::pair<std::string, int>::first);
            if (it == target_->setCounts_.end())
                target_->setCounts_.emplace_back(std::string(attribute), 1);
            else
                ++it->second;
        }
        return late ? AXError::cannotComplete : AXError::success;
    }

    AXResult<std::vector<std::string>> actionNames() override {
        bool late = false;
        if (auto error = enter(late); error != AXError::success) return std::unexpected(error);
        if (late) return std::unexpected(AXError::cannotComplete);
        Lock lock(treeMutex());
        std::vector<std::string> names;
        for (const auto& action : target_->actions_) names.push_back(action.name);
        return names;
    }

    AXError performAction(std::string_view action) override {
        bool late = false;
        if (auto error = enter(late); error != AXError::success) return error;
        MemoryAXNode::ActionHandler handler;
        {
            Lock lock(treeMutex());
            auto it = std::ranges::find(target_->actions_, action, &MemoryAXNode::Action::name);
            if (it == target_->actions_.end()) return AXError::actionUnsupported;
            target_->performed_.push_back({std::string(action), timeout_});
            handler = it->handler;
        }
        AXError result = AXError::success;
        if (handler) {
            HandlerScope running;
            result = handler();
        }
        return late ? AXError::cannotComplete : result;
    }

    AXError setMessagingTimeout(float seconds) override {
        if (!(seconds >= 0)) return AXError::illegalArgument;
        Lock lock(treeMutex());
        timeout_ = seconds;
        target_->timeouts_.push_back(seconds);
        return AXError::success;
    }

    AXResult<int32_t> pid() override {
        Lock lock(treeMutex());
        auto pid = target_->valid_ ? target_->applicationPid() : std::nullopt;
        if (!pid) return std::unexpected(AXError::invalidUIElement);
        return *pid;
    }

    bool isEqual(const AXElementBackend& other) const override {
        const auto* ref = dynamic_cast<const MemoryAXReference*>(&other);
        return ref && ref->target_ == target_;
    }

    std::size_t hash() const override { return std::hash<const MemoryAXNode*>{}(target_.get()); }

private:
    // Counts the call, charges its time and says whether it gets through;
    // `late` when it outlasted the messaging time-out.
    AXError enter(bool& late) {
        Seconds cost{0};
        float timeout = 0;
        {
            Lock lock(treeMutex());
            ++target_->calls_;
            auto state = target_->stateLocked();
            float fallback = 6;
            if (state) {
                ++state->calls;
                if (!state->trusted) return AXError::apiDisabled;
                cost += state->callCost;
                fallback = state->defaultTimeout;
            }
            if (!target_->valid_) return AXError::invalidUIElement;
            cost += target_->cost_;
            timeout = timeout_ > 0 ? timeout_ : fallback;
        }
        if (cost.count() > timeout) {
            late = true;
            clock().sleep(Seconds{timeout});
        } else {
            clock().sleep(cost);
        }
        return AXError::success;
    }

    // Elements read from attributes are new references, as the host gives them.
    static AXValue fresh(const AXValue& value) {
        auto refresh = [](const AXElement& e) -> AXElement {
            if (auto* ref = dynamic_cast<MemoryAXReference*>(e.backend())) return make(ref->target_);
            return e;
        };
        if (auto* e = value.as<AXElement>()) return refresh(*e);
        if (auto* list = value.as<std::vector<AXElement>>()) {
            std::vector<AXElement> out;
            out.reserve(list->size());
            for (const auto& e : *list) out.push_back(refresh(e));
            return out;
        }
        return value;
    }

    MemoryAXNode::Ptr target_;
    float timeout_ = 0;
};

}  // namespace detail

using detail::MemoryAXReference;
using detail::MemoryAXState;

// --- MemoryAXNode ---------------------------------------------------------

MemoryAXNode::MemoryAXNode(std::string role) {
    entry("AXRole").value = AXValue(std::move(role));
    entry(kChildren).fromTree = true;
}

MemoryAXNode::Ptr MemoryAXNode::make(std::string role) { return std::make_shared<MemoryAXNode>(std::move(role)); }

MemoryAXNode::Attribute* MemoryAXNode::find(std::string_view attribute) {
    auto it = std::ranges::find(attributes_, attribute, &Attribute::name);
    return it == attributes_.end() ? nullptr : &*it;
}

const MemoryAXNode::Attribute* MemoryAXNode::find(std::string_view attribute) const {
    auto it = std::ranges::find(attributes_, attribute, &Attribute::name);
    return it == attributes_.end() ? nullptr : &*it;
}

MemoryAXNode::Attribute& MemoryAXNode::entry(std::string_view attribute) {
    if (auto* attr = find(attribute)) return *attr;
    auto& attr = attributes_.emplace_back();
    attr.name = attribute;
    return attr;
}

const MemoryAXNode* MemoryAXNode::rootLocked() const {
    const MemoryAXNode* node = this;
    while (auto parent = node->parent_.lock()) node = parent.get();
    return node;
}

std::shared_ptr<MemoryAXState> MemoryAXNode::stateLocked() const { return rootLocked()->system_.lock(); }

MemoryAXNode& MemoryAXNode::set(std::string_view attribute, AXValue value) {
    Lock lock(treeMutex());
    auto& attr = entry(attribute);
    attr.value = std::move(value);
    attr.fromTree = false;
    return *this;
}

MemoryAXNode& MemoryAXNode::settable(std::string_view attribute, bool isSettable) {
    Lock lock(treeMutex());
    entry(attribute).settable = isSettable;
    return *this;
}

MemoryAXNode& MemoryAXNode::failRead(std::string_view attribute, AXError error) {
    Lock lock(treeMutex());
    entry(attribute).readError = error;
    return *this;
}

MemoryAXNode& MemoryAXNode::remove(std::string_view attribute) {
    Lock lock(treeMutex());
    std::erase_if(attributes_, [&](const Attribute& a) { return a.name == attribute; });
    return *this;
}

MemoryAXNode& MemoryAXNode::frame(AXRect rect) {
    set("AXPosition", rect.origin);
    return set("AXSize", rect.size);
}

MemoryAXNode& MemoryAXNode::onAction(std::string_view action, ActionHandler handler) {
    Lock lock(treeMutex());
    auto it = std::ranges::find(actions_, action, &Action::name);
    if (it == actions_.end())
        actions_.push_back({std::string(action), std::move(handler)});
    else
        it->handler = std::move(handler);
    return *this;
}

MemoryAXNode& MemoryAXNode::removeAction(std::string_view action) {
    Lock lock(treeMutex());
    std::erase_if(actions_, [&](const Action& a) { return a.name == action; });
    return *this;
}

MemoryAXNode& MemoryAXNode::onSet(std::string_view attribute, SetHandler handler) {
    Lock lock(treeMutex());
    auto& attr = entry(attribute);
    attr.settable = true;
    attr.onSet = std::move(handler);
    return *this;
}

MemoryAXNode& MemoryAXNode::callCost(Seconds cost) {
    Lock lock(treeMutex());
    cost_ = cost;
    return *this;
}

MemoryAXNode::Ptr MemoryAXNode::addChild(Ptr child) {
    Lock lock(treeMutex());
    return insertChild(children_.size(), std::move(child));
}

MemoryAXNode::Ptr MemoryAXNode::insertChild(std::size_t index, Ptr child) {
    if (!child) return child;
    Lock lock(treeMutex());
    child->detachLocked();
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parent_ = weak_from_this();
    auto& parentAttr = child->entry(kParent);
    if (!parentAttr.value) parentAttr.fromTree = true;
    return child;
}

void MemoryAXNode::detachLocked() {
    if (auto parent = parent_.lock()) std::erase_if(parent->children_, [&](const Ptr& c) { return c.get() == this; });
    parent_.reset();
}

void MemoryAXNode::removeFromParent() {
    Lock lock(treeMutex());
    detachLocked();
}

void MemoryAXNode::invalidateLocked() {
    valid_ = false;
    for (const auto& child : children_) child->invalidateLocked();
}

void MemoryAXNode::invalidate() {
    Lock lock(treeMutex());
    invalidateLocked();
}

void MemoryAXNode::destroy() {
    {
        Lock lock(treeMutex());
        invalidateLocked();
        detachLocked();
    }
    release(shared_from_this());
}

void MemoryAXNode::releaseLocked(detail::MemoryAXReleased& out) {
    for (auto& action : actions_)
        if (action.handler) out.actions.push_back(std::exchange(action.handler, {}));
    for (auto& attr : attributes_)
        if (attr.onSet) out.setters.push_back(std::exchange(attr.onSet, {}));
    for (const auto& child : children_) {
        child->releaseLocked(out);
        child->parent_.reset();
    }
    std::ranges::move(children_, std::back_inserter(out.children));
    children_.clear();
}

bool MemoryAXNode::post(std::string_view notification) {
    Lock lock(treeMutex());
    auto state = stateLocked();
    if (!state) return false;
    state->postLocked(shared_from_this(), notification);
    return true;
}

AXElement MemoryAXNode::element() { return MemoryAXReference::make(shared_from_this()); }

std::string MemoryAXNode::role() const {
    auto value = getAs<std::string>("AXRole");
    return value.value_or(std::string());
}

std::optional<AXValue> MemoryAXNode::get(std::string_view attribute) const {
    Lock lock(treeMutex());
    const auto* attr = find(attribute);
    if (!attr) return std::nullopt;
    if (attr->fromTree) {
        if (attribute == kChildren) {
            std::vector<AXElement> children;
            for (const auto& child : children_) children.push_back(MemoryAXReference::make(child));
            return AXValue(std::move(children));
        }
        if (auto parent = parent_.lock()) return AXValue(MemoryAXReference::make(parent));
        return std::nullopt;
    }
    return attr->value;
}

MemoryAXNode::Ptr MemoryAXNode::parent() const {
    Lock lock(treeMutex());
    return parent_.lock();
}

std::vector<MemoryAXNode::Ptr> MemoryAXNode::children() const {
    Lock lock(treeMutex());
    return children_;
}

bool MemoryAXNode::isValid() const {
    Lock lock(treeMutex());
    return valid_;
}

std::optional<int32_t> MemoryAXNode::applicationPid() const {
    Lock lock(treeMutex());
    return rootLocked()->pid_;
}

int MemoryAXNode::callCount() const {
    Lock lock(treeMutex());
    return calls_;
}

int MemoryAXNode::actionCount(std::string_view action) const {
    Lock lock(treeMutex());
    return static_cast<int>(std::ranges::count(performed_, action, &PerformedAction::action));
}

std::vector<MemoryAXNode::PerformedAction> MemoryAXNode::performedActions() const {
    Lock lock(treeMutex());
    return performed_;
}

int MemoryAXNode::setCount(std::string_view attribute) const {
    Lock lock(treeMutex());
    auto it = std::ranges::find(setCounts_, attribute, &std::pair<std::string, int>::first);
    return it == setCounts_.end() ? 0 : it->second;
}

std::vector<float> MemoryAXNode::messagingTimeouts() const {
    Lock lock(treeMutex());
    return timeouts_;
}

std::optional<float> MemoryAXNode::lastMessagingTimeout() const {
    Lock lock(treeMutex());
    if (timeouts_.empty()) return std::nullopt;
    return timeouts_.back();
}

// --- Observers --------------------------------------------------------------

namespace {

class MemoryAXObserver final : public AXObserver {
public:
    MemoryAXObserver(std::shared_ptr<MemoryAXState> state, uint64_t id) : state_(std::move(state)), id_(id) {}

    ~MemoryAXObserver() override {
        Lock lock(treeMutex());
        state_->observers.erase(id_);
    }

    AXError add(const AXElement& element, const std::string& notification) override {
        auto node = nodeOf(element);
        if (!node) return AXError::illegalArgument;
        Lock lock(treeMutex());
        if (!state_->trusted) return AXError::apiDisabled;
        if (!node->isValid()) return AXError::invalidUIElement;
        auto& observer = state_->observers.at(id_);
        if (MemoryAXReference::stateOf(*node) != state_ || node->applicationPid() != observer.pid) return AXError::illegalArgument;
        auto& regs = observer.registrations;
        if (std::ranges::find(regs, std::pair{node, notification}) != regs.end())
            return AXError::notificationAlreadyRegistered;
        regs.emplace_back(node, notification);
        return AXError::success;
    }

    AXError remove(const AXElement& element, const std::string& notification) override {
        auto node = nodeOf(element);
        if (!node) return AXError::illegalArgument;
        Lock lock(treeMutex());
        auto& regs = state_->observers.at(id_).registrations;
        auto it = std::ranges::find(regs, std::pair{node, notification});
        if (it == regs.end()) return AXError::notificationNotRegistered;
        regs.erase(it);
        return AXError::success;
    }

private:
    static MemoryAXNode::Ptr nodeOf(const AXElement& element) {
        auto* ref = dynamic_cast<MemoryAXReference*>(element.backend());
        return ref ? ref->target() : nullptr;
    }

    std::shared_ptr<MemoryAXState> state_;
    uint64_t id_;
};

}  // namespace

// --- MemoryAXSystem -----------------------------------------------------------

MemoryAXSystem::MemoryAXSystem() : state_(std::make_shared<MemoryAXState>()) {}

MemoryAXSystem::~MemoryAXSystem() {
    std::vector<std::pair<int32_t, MemoryAXNode::Ptr>> applications;
    {
        Lock lock(treeMutex());
        // Applications outlive no system: their elements answer invalidUIElement.
        for (auto& [pid, root] : state_->applications) root->invalidateLocked();
        applications = std::move(state_->applications);
        state_->applications.clear();
    }
    for (auto& [pid, root] : applications) release(root);
}

MemoryAXNode::Ptr MemoryAXSystem::addApplication(int32_t pid) {
    Lock lock(treeMutex());
    if (auto existing = state_->application(pid)) return existing;
    auto root = MemoryAXNode::make("AXApplication");
    root->pid_ = pid;
    root->system_ = state_;
    state_->applications.emplace_back(pid, root);
    return root;
}

MemoryAXNode::Ptr MemoryAXSystem::applicationNode(int32_t pid) const {
    Lock lock(treeMutex());
    return state_->application(pid);
}

void MemoryAXSystem::removeApplication(int32_t pid) {
    MemoryAXNode::Ptr root;
    {
        Lock lock(treeMutex());
        auto& apps = state_->applications;
        auto it = std::ranges::find(apps, pid, &std::pair<int32_t, MemoryAXNode::Ptr>::first);
        if (it == apps.end()) return;
        root = it->second;
        root->invalidateLocked();
        apps.erase(it);
    }
    release(std::move(root));
}

void MemoryAXSystem::setTrusted(bool trusted) {
    Lock lock(treeMutex());
    state_->trusted = trusted;
}

void MemoryAXSystem::setCallCost(Seconds cost) {
    Lock lock(treeMutex());
    state_->callCost = cost;
}

void MemoryAXSystem::setDefaultMessagingTimeout(float seconds) {
    Lock lock(treeMutex());
    state_->defaultTimeout = seconds;
}

void MemoryAXSystem::setHitTest(HitTest hitTest) {
    Lock lock(treeMutex());
    state_->hitTest = std::move(hitTest);
}

void MemoryAXSystem::post(const MemoryAXNode::Ptr& node, std::string_view notification) {
    if (!node) return;
    Lock lock(treeMutex());
    // Only nodes of this system's applications reach its observers.
    if (node->stateLocked() != state_) return;
    state_->postLocked(node, notification);
}

std::size_t MemoryAXSystem::pendingNotifications() const {
    Lock lock(treeMutex());
    std::size_t n = 0;
    for (const auto& [id, observer] : state_->observers) n += observer.queue.size();
    return n;
}

std::size_t MemoryAXSystem::registrationCount() const {
    Lock lock(treeMutex());
    std::size_t n = 0;
    for (const auto& [id, observer] : state_->observers) n += observer.registrations.size();
    return n;
}

int MemoryAXSystem::callCount() const {
    Lock lock(treeMutex());
    return state_->calls;
}

AXElement MemoryAXSystem::application(int32_t pid) {
    Lock lock(treeMutex());
    if (auto root = state_->application(pid)) return root->element();
    // A process with no accessible application: an element that is already gone.
    auto gone = MemoryAXNode::make("AXApplication");
    gone->valid_ = false;
    return gone->element();
}

AXResult<AXElement> MemoryAXSystem::elementAtPosition(const AXElement& application, float x, float y) {
    MemoryAXNode::Ptr scope;
    HitTest hitTest;
    std::vector<MemoryAXNode::Ptr> roots;
    Seconds cost{0};
    {
        Lock lock(treeMutex());
        ++state_->calls;
        if (!state_->trusted) return std::unexpected(AXError::apiDisabled);
        if (application) {
            auto* ref = dynamic_cast<MemoryAXReference*>(application.backend());
            if (!ref) return std::unexpected(AXError::illegalArgument);
            scope = ref->target();
            if (!scope->valid_) return std::unexpected(AXError::invalidUIElement);
            roots.push_back(scope);
        } else {
            // The application launched last is taken as the frontmost.
            for (auto it = state_->applications.rbegin(); it != state_->applications.rend(); ++it)
                roots.push_back(it->second);
        }
        hitTest = state_->hitTest;
        cost = state_->callCost;
    }
    clock().sleep(cost);

    const AXPoint point{x, y};
    if (hitTest) {
        HandlerScope running;
        auto hit = hitTest(scope, point);
        if (!hit) return std::unexpected(AXError::noValue);
        return hit->element();
    }

    Lock lock(treeMutex());
    // Deepest node whose frame holds the point; later siblings are drawn on top.
    std::function<MemoryAXNode::Ptr(const MemoryAXNode::Ptr&)> hit = [&](const MemoryAXNode::Ptr& node) {
        if (!node->valid_) return MemoryAXNode::Ptr();
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
            if (auto found = hit(*it)) return found;
        auto position = node->getAs<AXPoint>("AXPosition");
        auto size = node->getAs<AXSize>("AXSize");
        if (position && size && contains(AXRect{*position, *size}, point)) return node;
        return MemoryAXNode::Ptr();
    };
    for (const auto& root : roots)
        if (auto found = hit(root)) return found->element();
    return std::unexpected(AXError::noValue);
}

bool MemoryAXSystem::isProcessTrusted() {
    Lock lock(treeMutex());
    return state_->trusted;
}

AXResult<std::unique_ptr<AXObserver>> MemoryAXSystem::makeObserver(int32_t pid, AXObserver::Callback callback) {
    if (pid <= 0 || !callback) return std::unexpected(AXError::illegalArgument);
    Lock lock(treeMutex());
    if (!state_->trusted) return std::unexpected(AXError::apiDisabled);
    const uint64_t id = state_->nextObserver++;
    auto& observer = state_->observers[id];
    observer.pid = pid;
    observer.thread = std::this_thread::get_id();
    observer.callback = std::move(callback);
    return std::make_unique<MemoryAXObserver>(state_, id);
}

void MemoryAXSystem::runLoopSlice(Seconds duration) {
    const auto thread = std::this_thread::get_id();
    struct Delivery {
        uint64_t observer;
        MemoryAXState::Queued item;
    };
    auto take = [&] {
        std::vector<Delivery> out;
        Lock lock(treeMutex());
        for (auto& [id, observer] : state_->observers) {
            if (observer.thread != thread) continue;
            for (auto& item : observer.queue) out.push_back({id, std::move(item)});
            observer.queue.clear();
        }
        std::ranges::sort(out, {}, [](const Delivery& d) { return d.item.sequence; });
        return out;
    };
    auto deliver = [&](std::vector<Delivery> batch) {
        for (auto& d : batch) {
            AXObserver::Callback callback;
            {
                Lock lock(treeMutex());
                auto it = state_->observers.find(d.observer);
                if (it == state_->observers.end()) continue;  // removed by an earlier callback
                callback = it->second.callback;
            }
            HandlerScope running;
            callback(MemoryAXReference::make(d.item.node), d.item.notification);
        }
    };

    auto batch = take();
    if (batch.empty()) {
        clock().sleep(duration);
        batch = take();
    }
    deliver(std::move(batch));
}

ScopedMemoryAccessibility::ScopedMemoryAccessibility() : system_(std::make_shared<MemoryAXSystem>()) {
    setAccessibility(system_);
}

ScopedMemoryAccessibility::~ScopedMemoryAccessibility() { resetAccessibility(); }

}  // namespace tavrel::platform
