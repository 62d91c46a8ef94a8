#include "Platform/SimulatedLogic/SimulatedMenuBar.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tavrel::platform {

// What the bar remembers of its nodes; shared with the actions of deferred
// menus, which may outlive the bar.
struct SimulatedMenuBar::State {
    struct Made {
        std::weak_ptr<MemoryAXNode> node;
        std::string title;
    };
    struct Deferred {
        std::weak_ptr<MemoryAXNode> menu;
        std::vector<MemoryAXNode::Ptr> held;  // the items while the menu is shut
        bool open = false;
    };

    mutable std::mutex mutex;
    Translator translator;
    std::map<const MemoryAXNode*, Made> made;
    std::vector<std::shared_ptr<Deferred>> deferred;

    std::string shown(const std::string& title) const { return translator ? translator(title) : title; }

    std::optional<std::string> madeTitle(const MemoryAXNode::Ptr& node) const {
        auto it = made.find(node.get());
        if (it == made.end() || it->second.node.lock() != node) return std::nullopt;
        return it->second.title;
    }

    void remember(const MemoryAXNode::Ptr& node, std::string title) {
        std::erase_if(made, [](const auto& entry) { return entry.second.node.expired(); });
        made[node.get()] = {node, std::move(title)};
    }

    std::shared_ptr<Deferred> deferredFor(const MemoryAXNode::Ptr& menu) const {
        for (const auto& d : deferred)
            if (d->menu.lock() == menu) return d;
        return nullptr;
    }

    // A child of the menu (or of the node) by the title it was made with,
    // else by the title it shows; the held items of a shut deferred menu
    // count as its children.
    MemoryAXNode::Ptr child(const MemoryAXNode::Ptr& parent, const std::string& title) const;
};

namespace {

using State = SimulatedMenuBar::State;

std::string titleOf(const MemoryAXNode::Ptr& node) { return node->getAs<std::string>("AXTitle").value_or(""); }

MemoryAXNode::Ptr childMenu(const MemoryAXNode::Ptr& node) {
    for (const auto& child : node->children())
        if (child->role() == "AXMenu") return child;
    return nullptr;
}


// What AXPress does on an item: nothing when disabled, open a submenu, or
// the item's command. The item is held weakly: the action lives on it.
void wire(const MemoryAXNode::Ptr& item, SimulatedMenuBar::Handler handler) {
    std::weak_ptr<MemoryAXNode> weak = item;
    item->onAction("AXPress", [weak, handler = std::move(handler)]() -> AXError {
        auto node = weak.lock();
        if (!node) return AXError::invalidUIElement;
        if (!node->getAs<bool>("AXEnabled").value_or(false)) return AXError::cannotComplete;
        if (childMenu(node)) return AXError::success;
        return handler ? handler() : AXError::success;
    });
}

// Opening and shutting a deferred menu. Notifications are posted while the
// menu is in the tree, so that observers of the application get them.
void openMenu(const std::weak_ptr<State>& weakState, const std::shared_ptr<State::Deferred>& deferred) {
    auto state = weakState.lock();
    auto menu = deferred->menu.lock();
    if (!state || !menu) return;
    {
        std::lock_guard lock(state->mutex);
        if (deferred->open) return;
        deferred->open = true;
        for (auto& held : deferred->held) menu->addChild(std::move(held));
        deferred->held.clear();
    }
    menu->post("AXMenuOpened");
}

void shutMenu(const std::weak_ptr<State>& weakState, const std::shared_ptr<State::Deferred>& deferred) {
    auto state = weakState.lock();
    auto menu = deferred->menu.lock();
    if (!state || !menu) return;
    {
        std::lock_guard lock(state->mutex);
        if (!deferred->open) return;
    }
    menu->post("AXMenuClosed");
    std::lock_guard lock(state->mutex);
    deferred->open = false;
    for (const auto& child : menu->children()) {
        child->removeFromParent();
        deferred->held.push_back(child);
    }
}

}  // namespace

MemoryAXNode::Ptr State::child(const MemoryAXNode::Ptr& parent, const std::string& title) const {
    if (!parent) return nullptr;
    auto children = parent->children();
    if (auto d = deferredFor(parent); d && !d->open) children.insert(children.end(), d->held.begin(), d->held.end());
    for (const auto& child : children)
        if (madeTitle(child) == title) return child;
    for (const auto& child : children)
        if (titleOf(child) == title) return child;
    return nullptr;
}

SimulatedMenuBar::SimulatedMenuBar(MemoryAXNode::Ptr bar) : bar_(std::move(bar)), state_(std::make_shared<State>()) {}

MemoryAXNode::Ptr SimulatedMenuBar::findMenu(const std::vector<std::string>& path) const {
    if (path.empty()) return nullptr;
    std::lock_guard lock(state_->mutex);
    auto holder = state_->child(bar_, path.front());
    for (std::size_t i = 1; holder && i < path.size(); ++i) holder = state_->child(childMenu(holder), path[i]);
    return holder ? childMenu(holder) : nullptr;
}

MemoryAXNode::Ptr SimulatedMenuBar::makeItem(std::string title, Handler handler, bool enabled) {
    auto item = MemoryAXNode::make("AXMenuItem");
    std::lock_guard lock(state_->mutex);
    item->set("AXTitle", state_->shown(title)).set("AXEnabled", enabled).set("AXSelected", false);
    item->set("AXMenuItemCmdChar", "").set("AXMenuItemCmdModifiers", 0).set("AXMenuItemMarkChar", "");
    state_->remember(item, std::move(title));
    wire(item, std::move(handler));
    return item;
}

MemoryAXNode::Ptr SimulatedMenuBar::menu(const std::vector<std::string>& path) {
    if (path.empty()) return nullptr;
    if (auto found = findMenu(path)) return found;
    MemoryAXNode::Ptr holder;
    {
        std::lock_guard lock(state_->mutex);
        holder = state_->child(bar_, path.front());
        if (!holder) {
            holder = bar_->addChild(MemoryAXNode::make("AXMenuBarItem"));
            holder->set("AXTitle", state_->shown(path.front())).set("AXEnabled", true).set("AXSelected", false);
            holder->onAction("AXPress").onAction("AXCancel");
            state_->remember(holder, path.front());
        }
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        auto menu = childMenu(holder);
        if (!menu) menu = holder->addChild(MemoryAXNode::make("AXMenu"));
        MemoryAXNode::Ptr next;
        {
            std::lock_guard lock(state_->mutex);
            next = state_->child(menu, path[i]);
        }
        if (!next) next = place({path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i)}, std::nullopt,
                                makeItem(path[i], {}, true));
        holder = next;
    }
    auto menu = childMenu(holder);
    if (!menu) menu = holder->addChild(MemoryAXNode::make("AXMenu"));
    return menu;
}

MemoryAXNode::Ptr SimulatedMenuBar::place(const std::vector<std::string>& menuPath, std::optional<std::size_t> index,
                                          MemoryAXNode::Ptr item) {
    auto target = menu(menuPath);
    std::lock_guard lock(state_->mutex);
    if (auto deferred = state_->deferredFor(target); deferred && !deferred->open) {
        auto& held = deferred->held;
        held.insert(held.begin() + static_cast<std::ptrdiff_t>(std::min(index.value_or(held.size()), held.size())),
                    item);
        return item;
    }
    return index ? target->insertChild(*index, std::move(item)) : target->addChild(std::move(item));
}

MemoryAXNode::Ptr SimulatedMenuBar::reuse(const std::vector<std::string>& menuPath, const std::string& title,
                                          Handler& handler, bool enabled) {
    if (title.empty()) return nullptr;
    auto target = menu(menuPath);
    MemoryAXNode::Ptr existing;
    {
        std::lock_guard lock(state_->mutex);
        existing = state_->child(target, title);
    }
    if (!existing || existing->role() != "AXMenuItem") return nullptr;
    if (handler) wire(existing, std::move(handler));
    setEnabled(existing, enabled);
    return existing;
}

MemoryAXNode::Ptr SimulatedMenuBar::addItem(const std::vector<std::string>& menuPath, std::string title,
                                            Handler handler, bool enabled) {
    if (auto existing = reuse(menuPath, title, handler, enabled)) return existing;
    return place(menuPath, std::nullopt, makeItem(std::move(title), std::move(handler), enabled));
}

MemoryAXNode::Ptr SimulatedMenuBar::appendItem(const std::vector<std::string>& menuPath, std::string title,
                                               Handler handler, bool enabled) {
    return place(menuPath, std::nullopt, makeItem(std::move(title), std::move(handler), enabled));
}

MemoryAXNode::Ptr SimulatedMenuBar::insertItem(const std::vector<std::string>& menuPath, std::size_t index,
                                               std::string title, Handler handler, bool enabled) {
    if (auto existing = reuse(menuPath, title, handler, enabled)) {
        existing->removeFromParent();
        return place(menuPath, index, existing);
    }
    return place(menuPath, index, makeItem(std::move(title), std::move(handler), enabled));
}

MemoryAXNode::Ptr SimulatedMenuBar::addSeparator(const std::vector<std::string>& menuPath) {
    return appendItem(menuPath, "", {}, false);
}

MemoryAXNode::Ptr SimulatedMenuBar::item(const std::vector<std::string>& path) const {
    if (path.size() < 2) return nullptr;
    auto menu = findMenu({path.begin(), path.end() - 1});
    std::lock_guard lock(state_->mutex);
    return state_->child(menu, path.back());
}

std::vector<MemoryAXNode::Ptr> SimulatedMenuBar::items(const std::vector<std::string>& menuPath) const {
    auto menu = findMenu(menuPath);
    if (!menu) return {};
    std::lock_guard lock(state_->mutex);
    if (auto deferred = state_->deferredFor(menu); deferred && !deferred->open) return deferred->held;
    return menu->children();
}

void SimulatedMenuBar::setTranslator(Translator translator) {
    std::lock_guard lock(state_->mutex);
    state_->translator = std::move(translator);
    for (const auto& [key, made] : state_->made)
        if (auto node = made.node.lock(); node && !made.title.empty()) node->set("AXTitle", state_->shown(made.title));
}

std::string SimulatedMenuBar::madeTitle(const MemoryAXNode::Ptr& item) const {
    if (!item) return {};
    std::lock_guard lock(state_->mutex);
    return state_->madeTitle(item).value_or(titleOf(item));
}

void SimulatedMenuBar::deferItems(const std::vector<std::string>& menuPath) {
    auto target = menu(menuPath);
    auto holder = target->parent();
    std::shared_ptr<State::Deferred> deferred;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->deferredFor(target)) return;
        deferred = std::make_shared<State::Deferred>();
        deferred->menu = target;
        for (const auto& child : target->children()) {
            child->removeFromParent();
            deferred->held.push_back(child);
        }
        state_->deferred.push_back(deferred);
    }
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<MemoryAXNode> weakHolder = holder;
    holder->onAction("AXPress", [weakState, weakHolder, deferred]() -> AXError {
        auto node = weakHolder.lock();
        if (!node) return AXError::invalidUIElement;
        if (node->role() == "AXMenuItem" && !node->getAs<bool>("AXEnabled").value_or(false))
            return AXError::cannotComplete;
        openMenu(weakState, deferred);
        return AXError::success;
    });
    auto shut = [weakState, deferred]() -> AXError {
        shutMenu(weakState, deferred);
        return AXError::success;
    };
    holder->onAction("AXCancel", shut);
    target->onAction("AXCancel", shut);
}

void SimulatedMenuBar::setEnabled(const MemoryAXNode::Ptr& item, bool enabled) {
    if (item) item->set("AXEnabled", enabled);
}

void SimulatedMenuBar::setTitle(const MemoryAXNode::Ptr& item, std::string title) {
    if (item) item->set("AXTitle", std::move(title));
}

void SimulatedMenuBar::setHandler(const MemoryAXNode::Ptr& item, Handler handler) {
    if (item) wire(item, std::move(handler));
}

void SimulatedMenuBar::failPress(const MemoryAXNode::Ptr& item, AXError error) {
    setHandler(item, [error] { return error; });
}

void SimulatedMenuBar::setShortcut(const MemoryAXNode::Ptr& item, std::string character, int modifiers,
                                   std::optional<int> glyph) {
    if (!item) return;
    item->set("AXMenuItemCmdChar", std::move(character)).set("AXMenuItemCmdModifiers", modifiers);
    if (glyph)
        item->set("AXMenuItemCmdGlyph", *glyph);
    else
        item->remove("AXMenuItemCmdGlyph");
}

void SimulatedMenuBar::setMarked(const MemoryAXNode::Ptr& item, bool marked) {
    if (item) item->set("AXMenuItemMarkChar", marked ? "\u2713" : "");
}

}  // namespace tavrel::platform
