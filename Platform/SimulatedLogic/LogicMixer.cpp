// Logic's mixer in the simulated main window: shown and hidden by the
// control bar's Mixer button, one channel strip for every track and then
// for every channel of no track, moved sideways by the scroll wheel, each
// strip with its insert slots and their plug-in menus. Also Track › Delete
// Track.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicMixerWindows.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kSlotTop = 40;  // the first insert slot, below the strip's top
constexpr double kSlotPitch = 22;
constexpr double kSlotHeight = 20;
constexpr double kListWidth = 16;  // the slot's menu arrow at its right end
// What a slot reads until its strip has loaded.
constexpr std::string_view kUnloaded = "audio plug-in";

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

ScreenRect slotRect(const ScreenRect& strip, std::size_t slot) {
    return {{strip.minX() + 4, strip.minY() + kSlotTop + static_cast<double>(slot) * kSlotPitch},
            {std::max(1.0, strip.size.width - 8), kSlotHeight}};
}

void paint(WindowImage& image, const ScreenRect& rect, const ScreenRect& clip, uint32_t rgb) {
    const double left = std::max(rect.minX(), clip.minX()), right = std::min(rect.maxX(), clip.maxX());
    const double top = std::max(rect.minY(), clip.minY()), bottom = std::min(rect.maxY(), clip.maxY());
    if (right <= left || bottom <= top) return;
    image.fill({{left, top}, {right - left, bottom - top}}, static_cast<uint8_t>(rgb >> 16),
               static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

}  // namespace

std::vector<Host::StripInfo> Host::stripList() const {
    std::vector<StripInfo> out;
    for (int id : model.order()) {
        const auto* track = model.find(id);
        out.push_back({id, track->name, track->inserts});
    }
    for (std::size_t i = 0; i < model.channels.size(); ++i)
        out.push_back({-static_cast<int>(i) - 1, model.channels[i].name, model.channels[i].inserts});
    return out;
}

ScreenRect Host::stripRect(const Geometry& g, std::size_t index) const {
    const auto mixer = g.mixer.value_or(ScreenRect{});
    const double width = std::max(1.0, mixerSpec.stripWidth);
    return {{mixer.minX() + static_cast<double>(index) * width - mixerLeft, mixer.minY()}, {width, mixer.size.height}};
}

AXError Host::pressMixerButton() {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    if (mixerSpec.shown) {
        showMixer(false);
        return AXError::success;
    }
    if (mixerPending) return AXError::success;
    if (mixerSpec.showDelay.count() <= 0) {
        showMixer(true);
        return AXError::success;
    }
    mixerPending = true;
    std::weak_ptr<Host> weak = weak_from_this();
    after(mixerSpec.showDelay, [weak] {
        if (auto host = weak.lock()) host->showMixer(true);
    });
    return AXError::success;
}

void Host::showMixer(bool shown) {
    Lock lock(mutex);
    mixerPending = false;
    mixerSpec.shown = shown;
    if (!shown) {
        closeOpenMenu("slot");
        if (mixerArea) mixerArea->destroy();
        mixerArea = nullptr;
        stripNodes.clear();
    }
    refresh();
}

bool Host::scrollMixer(double delta) {
    Lock lock(mutex);
    const auto g = geometry();
    if (!g.mixer) return false;
    const double content = static_cast<double>(stripList().size()) * std::max(1.0, mixerSpec.stripWidth);
    const double wanted = std::clamp(mixerLeft - delta, 0.0, std::max(0.0, content - g.mixer->size.width));
    if (wanted == mixerLeft) return false;
    mixerLeft = wanted;
    refresh();
    return true;
}

void Host::refreshMixer(const Geometry& g) {
    if (!g.mixer) {
        if (mixerArea) mixerArea->destroy();
        mixerArea = nullptr;
        stripNodes.clear();
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    if (!mixerArea || !mixerArea->isValid()) {
        mixerArea = make("AXLayoutArea");
        mixerArea->set("AXDescription", "Mixer");
        const auto kids = window->children();
        const auto at = static_cast<std::size_t>(std::ranges::find(kids, arrange) - kids.begin()) + 1;
        window->insertChild(std::min(at, kids.size()), mixerArea);
        stripNodes.clear();
    }
    const auto strips = stripList();
    const double content = static_cast<double>(strips.size()) * std::max(1.0, mixerSpec.stripWidth);
    mixerLeft = std::clamp(mixerLeft, 0.0, std::max(0.0, content - g.mixer->size.width));
    mixerArea->frame(*g.mixer);

    std::map<int, StripNodes> kept;
    std::size_t position = 0;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const auto& info = strips[i];
        auto it = stripNodes.find(info.key);
        StripNodes nodes;
        if (it != stripNodes.end()) {
            nodes = std::move(it->second);
            stripNodes.erase(it);
        } else {
            nodes.strip = make("AXLayoutItem");
            nodes.mute = nodes.strip->addChild(make("AXCheckBox"));
            nodes.mute->set("AXDescription", "Mute").set("AXValue", 0);
            nodes.volume = nodes.strip->addChild(make("AXSlider"));
            nodes.volume->set("AXDescription", "Volume").set("AXValue", 0.0);
        }
        const auto frame = stripRect(g, i);
        // A strip loads its plug-ins once it has come into view.
        const bool inView = frame.maxX() > g.mixer->minX() && frame.minX() < g.mixer->maxX();
        const int key = info.key;
        if (inView && !loadedStrips.contains(key) && !loadingStrips.contains(key)) {
            if (mixerSpec.loadDelay.count() <= 0) {
                loadedStrips.insert(key);
            } else {
                loadingStrips.insert(key);
                after(mixerSpec.loadDelay, [weak, key] {
                    auto host = weak.lock();
                    if (!host) return;
                    Lock relock(host->mutex);
                    host->loadingStrips.erase(key);
                    host->loadedStrips.insert(key);
                    host->refresh();
                });
            }
        }
        const bool loaded = loadedStrips.contains(key);
        nodes.strip->set("AXDescription", info.name).frame(frame);
        nodes.mute->frame({{frame.minX() + 4, frame.minY() + 8}, {18, 18}});
        nodes.volume->frame({{frame.minX() + 4, frame.maxY() - 90}, {frame.size.width - 8, 80}});

        while (nodes.slots.size() > info.inserts.size()) {
            nodes.slots.back()->destroy();
            nodes.slots.pop_back();
        }
        while (nodes.slots.size() < info.inserts.size()) {
            const std::size_t slot = nodes.slots.size();
            auto group = nodes.strip->addChild(make("AXGroup"));
            auto open = group->addChild(make("AXButton"));
            open->set("AXDescription", "open");
            open->onAction("AXPress", [weak, key, slot]() -> AXError {
                auto host = weak.lock();
                return host ? pressMixerSlotOpen(*host, key, slot) : AXError::invalidUIElement;
            });
            auto list = group->addChild(make("AXButton"));
            list->set("AXDescription", "list");
            list->onAction("AXPress", [weak, key, slot]() -> AXError {
                auto host = weak.lock();
                return host ? host->openSlotMenu(key, slot) : AXError::invalidUIElement;
            });
            nodes.slots.push_back(group);
        }
        for (std::size_t k = 0; k < nodes.slots.size(); ++k) {
            const auto rect = slotRect(frame, k);
            auto kids = nodes.slots[k]->children();
            nodes.slots[k]->set("AXDescription", loaded ? info.inserts[k] : std::string(kUnloaded)).frame(rect);
            kids.at(0)->frame({rect.origin, {std::max(1.0, rect.size.width - kListWidth), rect.size.height}});
            kids.at(1)->frame({{rect.maxX() - kListWidth, rect.minY()}, {kListWidth, rect.size.height}});
        }
        mixerArea->insertChild(position++, nodes.strip);
        kept.emplace(key, std::move(nodes));
    }
    for (auto& [key, gone] : stripNodes) gone.strip->destroy();
    stripNodes = std::move(kept);
}

AXError Host::openSlotMenu(int key, std::size_t slot) {
    MemoryAXNode::Ptr menu;
    {
        Lock lock(mutex);
        if (!mixerSpec.menusOpen) return AXError::success;
        auto strip = stripNodes.find(key);
        if (strip == stripNodes.end() || slot >= strip->second.slots.size()) return AXError::invalidUIElement;
        while (!openMenus.empty()) closeOpenMenu(openMenus.front().owner);

        std::weak_ptr<Host> weak = weak_from_this();
        auto choose = [weak, key, slot](std::optional<std::string> plugin) {
            return [weak, key, slot, plugin]() -> AXError {
                if (auto host = weak.lock()) host->chooseForSlot(key, slot, plugin);
                return AXError::success;
            };
        };
        std::vector<MenuEntry> entries;
        if (!mixerSpec.noPlugIn.empty()) entries.push_back({mixerSpec.noPlugIn, choose(std::nullopt)});
        entries.push_back({""});
        const std::pair<std::string, std::vector<std::string>> groups[] = {
            {"EQ", {"Channel EQ", "Linear Phase EQ"}},
            {"Dynamics", {"Compressor", "Limiter"}},
            {"Reverb", {"ChromaVerb", "Space Designer"}},
        };
        for (const auto& [group, plugins] : groups) {
            MenuEntry holder{group};
            for (const auto& plugin : plugins) holder.submenu.push_back({plugin, choose(plugin)});
            entries.push_back(std::move(holder));
        }
        const auto at = strip->second.slots[slot]->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
        menu = makeMenu(entries, {at.x, at.y + kSlotHeight}, "slot");
        app->addChild(menu);
        openMenus.push_back({menu, "slot"});
        refresh();
    }
    menu->post("AXMenuOpened");
    return AXError::success;
}

void Host::chooseForSlot(int key, std::size_t slot, std::optional<std::string> plugin) {
    std::weak_ptr<Host> weak = weak_from_this();
    auto apply = [weak, key, slot, plugin] {
        auto host = weak.lock();
        if (!host) return;
        Lock lock(host->mutex);
        auto* session = &host->model;
        auto insertsOf = [session, key]() -> std::vector<std::string>* {
            if (key > 0) {
                auto* track = session->find(key);
                return track ? &track->inserts : nullptr;
            }
            const auto index = static_cast<std::size_t>(-key - 1);
            return index < session->channels.size() ? &session->channels[index].inserts : nullptr;
        };
        auto* inserts = insertsOf();
        if (!inserts || slot >= inserts->size()) return;
        const auto before = *inserts;
        if (plugin)
            (*inserts)[slot] = *plugin;
        else
            inserts->erase(inserts->begin() + static_cast<std::ptrdiff_t>(slot));
        const auto now = *inserts;
        session->pushUndo({LogicModel::pluginAction,
                           [insertsOf, before] {
                               if (auto* list = insertsOf()) *list = before;
                           },
                           [insertsOf, now] {
                               if (auto* list = insertsOf()) *list = now;
                           }});
        host->edited = true;
        host->refresh();
    };
    Lock lock(mutex);
    if (mixerSpec.removalDelay.count() > 0)
        after(mixerSpec.removalDelay, apply);
    else
        apply();
}

AXError Host::deleteSelectedTracks() {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    std::vector<int> chosen;
    for (int id : model.order())
        if (model.find(id)->selected) chosen.push_back(id);
    if (chosen.empty()) return AXError::cannotComplete;
    std::weak_ptr<Host> weak = weak_from_this();
    auto apply = [weak, chosen] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        auto* session = &host->model;
        auto before = session->table();
        bool any = false;
        for (int id : chosen) any = session->remove(id) || any;
        if (!any) return;
        auto remaining = session->table();
        session->pushUndo({LogicModel::deleteAction, [session, before] { session->restore(before); },
                           [session, remaining] { session->restore(remaining); }});
        host->edited = true;
        host->refresh();
    };
    if (deleteDelay.count() > 0)
        after(deleteDelay, apply);
    else
        apply();
    return AXError::success;
}

void Host::renderMixer(WindowImage& image, const Geometry& g) const {
    if (!g.mixer) return;
    const auto mixer = *g.mixer;
    paint(image, mixer, mixer, 0x1A1A1A);
    const auto strips = stripList();
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const auto frame = stripRect(g, i);
        paint(image, {frame.origin, {frame.size.width - 1, frame.size.height}}, mixer, 0x313131);
        const bool loaded = loadedStrips.contains(strips[i].key);
        for (std::size_t k = 0; k < strips[i].inserts.size(); ++k)
            paint(image, slotRect(frame, k), mixer, loaded ? 0x3F6FA8 : 0x4A4A4A);
    }
}

}  // namespace tavrel::platform::simlogic
