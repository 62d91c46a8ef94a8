#include "Platform/SimulatedLive/SimulatedLiveSettings.h"

#include <fmt/format.h>

#include <mutex>

namespace tavrel::platform {

struct SimulatedLiveSettings::Impl : std::enable_shared_from_this<Impl> {
    SimulatedLive& live;
    Options options;
    mutable std::mutex mutex;
    MemoryAXNode::Ptr app, window;

    Impl(SimulatedLive& l, Options o) : live(l), options(std::move(o)) {}

    void listWindows() {
        std::vector<AXElement> list;
        for (const auto& child : app->children())
            if (child->role() == "AXWindow" && child->isValid()) list.push_back(child->element());
        app->set("AXWindows", list);
    }

    MemoryAXNode::Ptr menu(std::size_t at, std::string title) {
        MemoryAXNode::Ptr bar;
        for (const auto& child : app->children())
            if (child->role() == "AXMenuBar") bar = child;
        if (!bar) {
            bar = app->addChild(MemoryAXNode::make("AXMenuBar"));
            app->set("AXMenuBar", bar->element());
        }
        auto item = bar->insertChild(at, MemoryAXNode::make("AXMenuBarItem"));
        item->set("AXTitle", std::move(title));
        return item->addChild(MemoryAXNode::make("AXMenu"));
    }

    void open() {
        std::lock_guard lock(mutex);
        if (window && window->isValid()) return;
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", std::string("Settings")).set("AXSubrole", std::string("AXStandardWindow"));
        std::weak_ptr<Impl> weak = weak_from_this();
        auto close = window->addChild(MemoryAXNode::make("AXButton"));
        close->set("AXSubrole", std::string("AXCloseButton"));
        close->onAction("AXPress", [weak] {
            if (auto self = weak.lock()) self->close();
            return AXError::success;
        });
        window->set("AXCloseButton", close->element());
        auto tabs = window->addChild(MemoryAXNode::make("AXTabGroup"));
        for (const auto* title : {"Display & Input", "Theme & Colors", "Audio", "Link, Tempo & MIDI"}) {
            auto tab = tabs->addChild(MemoryAXNode::make("AXRadioButton"));
            tab->set("AXTitle", std::string(title));
            const bool midi = std::string_view(title) == "Link, Tempo & MIDI";
            tab->onAction("AXPress", [weak, midi] {
                if (auto self = weak.lock(); self && midi) self->showSlots();
                return AXError::success;
            });
        }
        listWindows();
    }

    void close() {
        std::lock_guard lock(mutex);
        if (!window) return;
        window->destroy();
        window.reset();
        listWindows();
    }

    void showSlots() {
        std::lock_guard lock(mutex);
        if (!window) return;
        for (const auto& child : window->children())
            if (child->role() == "AXGroup") return;
        auto group = window->addChild(MemoryAXNode::make("AXGroup"));
        group->set("AXDescription", std::string("Control Surface"));
        std::weak_ptr<Impl> weak = weak_from_this();
        for (std::size_t i = 0; i < options.slots.size(); ++i) {
            const int slot = static_cast<int>(i) + 1;
            auto popUp = group->addChild(MemoryAXNode::make("AXPopUpButton"));
            popUp->set("AXDescription", fmt::format("Remote Script {} Type", slot))
                .set("AXValue", options.slots[i])
                .set("AXEnabled", true);
            // The slot's ports, which hold no surface.
            group->addChild(MemoryAXNode::make("AXPopUpButton"))
                ->set("AXDescription", fmt::format("Remote Script {} Input", slot))
                .set("AXValue", std::string("None"));
            std::weak_ptr<MemoryAXNode> weakPopUp = popUp;
            popUp->onAction("AXPress", [weak, weakPopUp, slot] {
                auto self = weak.lock();
                auto p = weakPopUp.lock();
                if (!self || !p) return AXError::invalidUIElement;
                self->openMenu(p, slot);
                return AXError::success;
            });
        }
    }

    void openMenu(const MemoryAXNode::Ptr& popUp, int slot) {
        for (const auto& child : popUp->children())
            if (child->role() == "AXMenu") return;
        auto items = options.surfaces;
        items.insert(items.begin(), "None");
        auto list = popUp->addChild(MemoryAXNode::make("AXMenu"));
        std::weak_ptr<MemoryAXNode> weakMenu = list, weakPopUp = popUp;
        std::weak_ptr<Impl> weak = weak_from_this();
        for (const auto& title : items) {
            auto item = list->addChild(MemoryAXNode::make("AXMenuItem"));
            item->set("AXTitle", title);
            item->onAction("AXPress", [weak, weakMenu, weakPopUp, slot, title] {
                if (auto m = weakMenu.lock()) m->destroy();
                auto self = weak.lock();
                auto p = weakPopUp.lock();
                if (!self || !p) return AXError::invalidUIElement;
                p->set("AXValue", title);
                std::function<void(int, const std::string&)> chosen;
                {
                    std::lock_guard lock(self->mutex);
                    self->options.slots[static_cast<std::size_t>(slot - 1)] = title;
                    chosen = self->options.chosen;
                }
                if (chosen) chosen(slot, title);
                return AXError::success;
            });
        }
        list->onAction("AXCancel", [weakMenu] {
            if (auto m = weakMenu.lock()) m->destroy();
            return AXError::success;
        });
    }
};

SimulatedLiveSettings::SimulatedLiveSettings(SimulatedLive& live, Options options)
    : impl_(std::make_shared<Impl>(live, std::move(options))) {}

SimulatedLiveSettings::~SimulatedLiveSettings() = default;

void SimulatedLiveSettings::install() {
    auto& i = *impl_;
    i.app = i.live.applicationNode();
    i.menu(0, "Apple");
    auto live = i.menu(1, "Live");
    live->addChild(MemoryAXNode::make("AXMenuItem"))->set("AXTitle", std::string("About Live"));
    auto settings = live->addChild(MemoryAXNode::make("AXMenuItem"));
    settings->set("AXTitle", std::string("Settings…"));
    std::weak_ptr<Impl> weak = impl_;
    settings->onAction("AXPress", [weak] {
        if (auto self = weak.lock()) self->open();
        return AXError::success;
    });
}

bool SimulatedLiveSettings::isOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->window && impl_->window->isValid();
}

std::vector<std::string> SimulatedLiveSettings::slots() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->options.slots;
}

}  // namespace tavrel::platform
