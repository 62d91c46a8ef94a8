// The plug-in windows the simulated mixer's insert slots open and close.

#include "Platform/SimulatedLogic/LogicMixerWindows.h"

#include "Platform/SimulatedLogic/LogicInspector.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

constexpr ScreenSize kWindowSize{480, 360};

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

const SimulatedMixerWindows::Plugin* pluginShown(const MixerWindowState& state, const std::string& shown) {
    for (const auto& plugin : state.plugins)
        if (plugin.shown == shown) return &plugin;
    return nullptr;
}

}  // namespace

// Forgets windows that were closed by their own close button.
void forgetClosedMixerWindows(Host& host, MixerWindowState& state) {
    for (auto it = state.open.begin(); it != state.open.end();) {
        if (!host.findDialog(it->second)) {
            std::erase(state.order, it->second);
            it = state.open.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

int openWindow(Host& host, MixerWindowState& state, const SimulatedMixerWindows::Plugin& plugin) {
    const std::string title = plugin.fullName.empty() ? plugin.shown : plugin.fullName;
    SimulatedLogic::DialogSpec spec;
    spec.kind = SimulatedLogic::DialogSpec::Kind::dialog;
    spec.title = title;
    const int id = host.openDialog(spec);
    auto& dialog = host.dialogs.at(id);
    const auto at = dialog.origin;
    dialog.node->frame({at, kWindowSize});
    std::weak_ptr<Host> weak = host.weak_from_this();
    auto close = dialog.node->addChild(make("AXButton"));
    close->set("AXDescription", "close").frame({{at.x + 8, at.y + 4}, {14, 14}});
    close->onAction("AXPress", [weak, id]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        Host::Lock lock(h->mutex);
        if (!h->findDialog(id)) return AXError::invalidUIElement;
        ++mixerWindowState(*h).closings;
        h->closeDialog(id);
        forgetClosedMixerWindows(*h, mixerWindowState(*h));
        return AXError::success;
    });
    auto name = dialog.node->addChild(make("AXStaticText"));
    name->set("AXValue", title).frame({{at.x + 380, at.y + 32}, {90, 16}});
    auto face = plugin.face;
    if (face.name.empty()) face.name = plugin.shown;
    addPluginViews(host, id, face);
    ++state.openings;
    return id;
}

}  // namespace

MixerWindowState& mixerWindowState(Host& host) {
    if (!host.mixerWindows) host.mixerWindows = std::make_shared<MixerWindowState>();
    return *host.mixerWindows;
}

AXError pressMixerSlotOpen(Host& host, int stripKey, std::size_t slot) {
    Host::Lock lock(host.mutex);
    auto& state = mixerWindowState(host);
    ++state.presses;
    forgetClosedMixerWindows(host, state);
    const auto key = std::pair{stripKey, slot};
    if (const auto it = state.open.find(key); it != state.open.end()) {
        ++state.closings;
        host.closeDialog(it->second);
        forgetClosedMixerWindows(host, state);
        return AXError::success;
    }
    std::string shown;
    for (const auto& strip : host.stripList())
        if (strip.key == stripKey && slot < strip.inserts.size()) shown = strip.inserts[slot];
    const auto* plugin = pluginShown(state, shown);
    if (!plugin || !plugin->opens) return AXError::success;
    const int id = openWindow(host, state, *plugin);
    state.open[key] = id;
    state.order.insert(state.order.begin(), id);
    host.refresh();
    return AXError::success;
}

}  // namespace tavrel::platform::simlogic

namespace tavrel::platform {

using simlogic::Host;
using simlogic::mixerWindowState;
using simlogic::forgetClosedMixerWindows;

void SimulatedMixerWindows::addPlugin(Plugin plugin) {
    auto host = host_.lock();
    if (!host) return;
    Host::Lock lock(host->mutex);
    auto& plugins = mixerWindowState(*host).plugins;
    std::erase_if(plugins, [&](const Plugin& known) { return known.shown == plugin.shown; });
    plugins.push_back(std::move(plugin));
}

bool SimulatedMixerWindows::pressOpen(std::size_t strip, std::size_t slot) {
    auto host = host_.lock();
    if (!host) return false;
    int key = 0;
    {
        Host::Lock lock(host->mutex);
        const auto strips = host->stripList();
        if (strip >= strips.size()) return false;
        key = strips[strip].key;
        const auto nodes = host->stripNodes.find(key);
        if (nodes == host->stripNodes.end() || slot >= nodes->second.slots.size()) return false;
    }
    return simlogic::pressMixerSlotOpen(*host, key, slot) == AXError::success;
}

std::vector<std::string> SimulatedMixerWindows::openWindows() const {
    auto host = host_.lock();
    if (!host) return {};
    Host::Lock lock(host->mutex);
    auto& state = mixerWindowState(*host);
    forgetClosedMixerWindows(*host, state);
    std::vector<std::string> titles;
    for (int id : state.order)
        if (const auto* dialog = host->findDialog(id)) titles.push_back(dialog->spec.title);
    return titles;
}

int SimulatedMixerWindows::openPresses() const {
    auto host = host_.lock();
    if (!host) return 0;
    Host::Lock lock(host->mutex);
    return mixerWindowState(*host).presses;
}

int SimulatedMixerWindows::openings() const {
    auto host = host_.lock();
    if (!host) return 0;
    Host::Lock lock(host->mutex);
    return mixerWindowState(*host).openings;
}

int SimulatedMixerWindows::closings() const {
    auto host = host_.lock();
    if (!host) return 0;
    Host::Lock lock(host->mutex);
    return mixerWindowState(*host).closings;
}

SimulatedMixerWindows SimulatedLogic::mixerWindows() { return SimulatedMixerWindows(host_); }

}  // namespace tavrel::platform
