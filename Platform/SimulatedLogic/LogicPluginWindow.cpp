// The simulated plug-in window's View pop-up and its Controls view.

#include "Platform/SimulatedLogic/LogicInspector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::platform::simlogic {

namespace {

using Plugin = SimulatedInspector::MenuPlugin;
using Control = Plugin::Control;

constexpr double kRowPitch = 30;
constexpr double kLabelWidth = 100;
constexpr double kLabelHeight = 16;
constexpr double kControlPitch = 130;

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

// One control of an open window: its knobs, its node and what it stands at.
struct LiveControl {
    Control spec;
    std::shared_ptr<PluginControlState> state;
    std::weak_ptr<MemoryAXNode> node;
};
using LivePtr = std::shared_ptr<LiveControl>;

double landed(const Control& c, double wanted) {
    double v = c.snap > 0 ? std::round(wanted / c.snap) * c.snap : wanted;
    if (c.wraps && v > c.max.value_or(c.hiddenMax)) return c.min;
    if (c.wraps && v < c.min) return c.max.value_or(c.hiddenMax);
    return std::clamp(v, c.min, c.max.value_or(c.hiddenMax));
}

// Shows a new value on the control's node (the host's lock held).
void show(const LivePtr& live, double value) {
    auto node = live->node.lock();
    if (!node) return;
    auto& state = live->state->state;
    if (state.value != value) ++state.moves;
    state.value = value;
    node->set("AXValue", value);
    if (!live->spec.readable) node->failRead("AXValue", AXError::noValue);
    if (live->spec.display) node->set("AXValueDescription", live->spec.display(value));
}

void showChoice(const LivePtr& live, const std::string& item) {
    auto node = live->node.lock();
    if (!node) return;
    if (live->state->state.chosen != item) ++live->state->state.moves;
    live->state->state.chosen = item;
    node->set("AXValue", item);
}

// Runs `change` under the host's lock, now or after the control's delay.
void land(const std::weak_ptr<Host>& weak, Seconds late, std::function<void()> change) {
    auto host = weak.lock();
    if (!host) return;
    auto locked = [weak, change] {
        auto h = weak.lock();
        if (!h) return;
        Host::Lock lock(h->mutex);
        change();
    };
    if (late.count() > 0)
        host->after(late, locked);
    else
        locked();
}

// A menu of items as the pop-up's child; a pick closes it and calls `picked`.
void openMenuUnder(const std::weak_ptr<MemoryAXNode>& weakPopUp, const std::vector<std::string>& items,
                   const std::function<void(const std::string&)>& picked) {
    auto popUp = weakPopUp.lock();
    if (!popUp) return;
    for (const auto& child : popUp->children())
        if (child->role() == "AXMenu") return;
    auto menu = popUp->addChild(make("AXMenu"));
    std::weak_ptr<MemoryAXNode> weakMenu = menu;
    const auto close = [weakMenu] {
        if (auto m = weakMenu.lock()) {
            m->post("AXMenuClosed");
            m->destroy();
        }
    };
    menu->onAction("AXCancel", [close] {
        close();
        return AXError::success;
    });
    const auto origin = popUp->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
    double y = origin.y + 22;
    for (const auto& title : items) {
        auto item = menu->addChild(make("AXMenuItem"));
        item->set("AXTitle", title).set("AXEnabled", true).frame({{origin.x, y}, {160, 20}});
        y += 20;
        item->onAction("AXPress", [close, picked, title] {
            close();
            picked(title);
            return AXError::success;
        });
    }
    menu->post("AXMenuOpened");
}

MemoryAXNode::Ptr buildSlider(Host& host, const LivePtr& live) {
    const auto& c = live->spec;
    auto node = make("AXSlider");
    live->node = node;
    node->set("AXValue", c.value).set("AXMinValue", c.min).set("AXEnabled", true);
    if (c.max) node->set("AXMaxValue", *c.max);
    if (c.display) node->set("AXValueDescription", c.display(c.value));
    if (!c.readable) node->failRead("AXValue", AXError::noValue);
    std::weak_ptr<Host> weak = host.weak_from_this();
    const auto moveTo = [weak, live](double wanted) {
        const double value = landed(live->spec, wanted);
        land(weak, live->spec.late, [live, value] { show(live, value); });
    };
    if (c.writable)
        node->onSet("AXValue", [weak, live, moveTo](const AXValue& value) -> AXError {
            const auto* wanted = value.as<double>();
            if (!wanted) return AXError::illegalArgument;
            const double v = landed(live->spec, *wanted);
            if (v == *wanted && live->spec.late.count() <= 0 && live->spec.readable) {
                // Taken as written: the value is stored after this answer.
                if (auto h = weak.lock()) {
                    Host::Lock lock(h->mutex);
                    auto& state = live->state->state;
                    if (state.value != v) ++state.moves;
                    state.value = v;
                    if (live->spec.display)
                        if (auto n = live->node.lock()) n->set("AXValueDescription", live->spec.display(v));
                }
                return AXError::success;
            }
            // Lands elsewhere or later than asked: Logic answers before it shows.
            moveTo(*wanted);
            return AXError::cannotComplete;
        });
    for (const auto& [action, sign] : {std::pair{"AXIncrement", 1.0}, std::pair{"AXDecrement", -1.0}}) {
        const double by = sign;
        node->onAction(action, [weak, live, moveTo, by]() -> AXError {
            if (live->spec.increment == 0) return AXError::success;
            double now = 0;
            if (auto h = weak.lock()) {
                Host::Lock lock(h->mutex);
                now = live->state->state.value;
            }
            moveTo(now + by * live->spec.increment);
            return AXError::success;
        });
    }
    return node;
}

MemoryAXNode::Ptr buildCheckBox(Host& host, const LivePtr& live) {
    auto node = make("AXCheckBox");
    live->node = node;
    node->set("AXValue", live->spec.value).set("AXEnabled", true);
    if (!live->spec.readable) node->failRead("AXValue", AXError::noValue);
    std::weak_ptr<Host> weak = host.weak_from_this();
    node->onAction("AXPress", [weak, live]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        double next = 0;
        {
            Host::Lock lock(h->mutex);
            ++live->state->state.presses;
            if (!live->spec.switches) return AXError::success;
            next = live->state->state.value > 0.5 ? 0 : 1;
        }
        land(weak, live->spec.late, [live, next] { show(live, next); });
        return AXError::success;
    });
    return node;
}

MemoryAXNode::Ptr buildPopUp(Host& host, const LivePtr& live) {
    auto node = make("AXPopUpButton");
    live->node = node;
    node->set("AXValue", live->spec.chosen).set("AXEnabled", true);
    std::weak_ptr<Host> weak = host.weak_from_this();
    std::weak_ptr<MemoryAXNode> weakNode = node;
    node->onAction("AXPress", [weak, live, weakNode]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        {
            Host::Lock lock(h->mutex);
            ++live->state->state.presses;
        }
        auto picked = [weak, live](const std::string& pick) {
            const auto wrong = live->spec.landsOn.find(pick);
            const std::string item = wrong == live->spec.landsOn.end() ? pick : wrong->second;
            std::string before;
            if (auto h = weak.lock()) {
                Host::Lock lock(h->mutex);
                before = live->state->state.chosen;
            }
            land(weak, live->spec.late, [live, item] { showChoice(live, item); });
            if (live->spec.revertsAfter.count() > 0) {
                land(weak, live->spec.late + live->spec.revertsAfter, [live, before] { showChoice(live, before); });
            }
        };
        auto open = [weakNode, items = live->spec.items, picked] { openMenuUnder(weakNode, items, picked); };
        if (live->spec.menuDelay.count() > 0)
            h->after(live->spec.menuDelay, open);
        else
            open();
        return AXError::success;
    });
    return node;
}

// The Controls view: a scroll area of label rows.
MemoryAXNode::Ptr buildControls(Host& host, const MemoryAXNode::Ptr& window, ScreenPoint at, const Plugin& plugin) {
    auto& state = inspectorState(host);
    auto area = window->addChild(make("AXScrollArea"));
    area->set("AXDescription", "Controls")
        .frame({{at.x + 10, at.y + 60}, {600, 20 + kRowPitch * static_cast<double>(plugin.controls.size())}});
    auto list = area->addChild(make("AXGroup"));
    list->frame({{at.x + 10, at.y + 60}, {600, 20 + kRowPitch * static_cast<double>(plugin.controls.size())}});
    double top = at.y + 70;
    for (const auto& row : plugin.controls) {
        auto label = list->addChild(make("AXStaticText"));
        const ScreenRect labelFrame{{at.x + 20, top}, {kLabelWidth, kLabelHeight}};
        label->set("AXValue", row.label).frame(labelFrame);
        const double mid = top + kLabelHeight / 2;
        for (std::size_t k = 0; k < row.controls.size(); ++k) {
            auto live = std::make_shared<LiveControl>();
            live->spec = row.controls[k];
            live->state = std::make_shared<PluginControlState>(
                PluginControlState{plugin.name, row.label, static_cast<int>(k),
                                   {live->spec.value, live->spec.chosen, 0, 0}});
            state.controlStates.insert(state.controlStates.begin(), live->state);
            MemoryAXNode::Ptr node;
            double height = 16;
            switch (live->spec.kind) {
            case Control::Kind::slider: node = buildSlider(host, live); break;
            case Control::Kind::checkBox:
                node = buildCheckBox(host, live);
                height = 14;
                break;
            case Control::Kind::popUp: node = buildPopUp(host, live); break;
            }
            const double left = labelFrame.maxX() + 8 + kControlPitch * static_cast<double>(k) + live->spec.dx;
            node->frame({{left, mid + live->spec.dy - height / 2}, {120, height}});
            list->addChild(node);
        }
        top += kRowPitch;
    }
    return area;
}

// The plug-in's own editor: a picture and a scroll area without labels.
MemoryAXNode::Ptr buildEditor(const MemoryAXNode::Ptr& window, ScreenPoint at, const Plugin& plugin) {
    auto editor = window->addChild(make("AXGroup"));
    editor->set("AXDescription", "editor").frame({{at.x + 10, at.y + 60}, {600, 300}});
    auto area = editor->addChild(make("AXScrollArea"));
    area->frame({{at.x + 10, at.y + 60}, {600, 300}});
    auto title = area->addChild(make("AXStaticText"));
    // Inside the face, below the reach of the window's header controls.
    title->set("AXValue", plugin.name).frame({{at.x + 20, at.y + 110}, {200, 16}});
    return editor;
}

}  // namespace

void addPluginViews(Host& host, int dialogId, const Plugin& plugin) {
    auto* dialog = host.findDialog(dialogId);
    if (!dialog) return;
    const auto window = dialog->node;
    const auto at = dialog->origin;
    std::weak_ptr<Host> weak = host.weak_from_this();
    std::weak_ptr<MemoryAXNode> weakWindow = window;

    // What the window shows below its header, rebuilt on each switch.
    auto content = std::make_shared<std::weak_ptr<MemoryAXNode>>();
    const auto showView = [weak, weakWindow, content, at, plugin](const std::string& view) {
        auto h = weak.lock();
        auto w = weakWindow.lock();
        if (!h || !w) return;
        if (auto old = content->lock()) old->destroy();
        *content = view == "Controls" ? buildControls(*h, w, at, plugin) : buildEditor(w, at, plugin);
        h->refresh();
    };
    showView(plugin.view);
    if (plugin.views.empty()) return;

    auto button = window->addChild(make("AXPopUpButton"));
    button->set("AXDescription", "view")
        .set("AXHelp", "View pop-up menu: choose how the plug-in shows")
        .set("AXTitle", plugin.view)
        .set("AXValue", plugin.view)
        .frame({{at.x + 240, at.y + 30}, {120, 22}});
    std::weak_ptr<MemoryAXNode> weakButton = button;
    button->onAction("AXPress", [weak, weakButton, showView, plugin]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        {
            Host::Lock lock(h->mutex);
            ++inspectorState(*h).viewMenus;
        }
        openMenuUnder(weakButton, plugin.views, [weak, weakButton, showView, delay = plugin.viewDelay](const std::string& view) {
            land(weak, delay, [weakButton, showView, view] {
                if (auto b = weakButton.lock()) b->set("AXTitle", view).set("AXValue", view);
                showView(view);
            });
        });
        return AXError::success;
    });
}

}  // namespace tavrel::platform::simlogic
