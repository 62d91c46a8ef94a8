// The regions of the simulated Logic: each held row has a lane beside it (a
// layout area described like the row) whose children are the regions on the
// track; selecting regions by click, by selecting their tracks, or with
// Select All; and the tracks area's own menus (Edit, Functions, View).

#include "Platform/SimulatedLogic/LogicHost.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kMenuButtonWidth = 64;
constexpr double kMenuItemHeight = 20;
constexpr double kMenuWidth = 240;

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

std::string laneDescription(const Track& track, int number) {
    if (track.description) return *track.description;
    return track.name.empty() ? fmt::format("Track {}", number)
                              : fmt::format("Track {} \u201C{}\u201D", number, track.name);
}

std::string regionDescription(const Region& region) { return region.muted ? region.name + ", muted" : region.name; }

}  // namespace

// --- Lanes and regions ---------------------------------------------------------

MemoryAXNode::Ptr Host::makeRegionNode(int trackId, int regionId) {
    auto node = make("AXLayoutItem");
    node->set("AXSelected", false);
    std::weak_ptr<Host> weak = weak_from_this();
    node->onSet("AXSelected", [weak, trackId, regionId](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        if (auto* track = host->model.find(trackId)) {
            auto it = std::ranges::find(track->regions, regionId, &Region::id);
            if (it != track->regions.end()) {
                it->selected = *on;
                // A region that takes its neighbour along.
                if (*on && it->selectsNext && std::next(it) != track->regions.end()) std::next(it)->selected = true;
            }
        }
        host->refresh();
        return AXError::success;
    });
    node->settable("AXSelected", regionSelectionSettable);
    return node;
}

void Host::refreshLanes(const Geometry& g) {
    if (!arrange) return;
    arrange->frame(g.arrange);
    // The tracks area's menu buttons sit along the top of the track list.
    double x = g.toolbar.minX() + 8;
    for (const std::string title : {"Edit", "Functions", "View"}) {
        auto it = areaButtons.find(title);
        if (it == areaButtons.end()) continue;
        it->second->frame({{x, g.toolbar.minY() + 4}, {kMenuButtonWidth, 18}});
        x += kMenuButtonWidth + 4;
    }

    // Lanes go with their rows; the rest keep their elements.
    std::map<int, LaneNodes> held;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const int id = g.shown[i].id;
        if (auto it = lanes.find(id); it != lanes.end()) {
            held.emplace(id, std::move(it->second));
            lanes.erase(it);
        }
    }
    for (auto& [id, nodes] : lanes) nodes.lane->destroy();
    lanes.clear();

    std::size_t position = 0;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const auto& shown = g.shown[i];
        const auto* track = model.find(shown.id);
        auto& nodes = held[shown.id];
        if (!nodes.lane) nodes.lane = make("AXLayoutArea");
        const auto lane = laneRect(g.row(i), g.arrange);
        nodes.lane->set("AXDescription", laneDescription(*track, shown.number)).frame(lane);
        arrange->insertChild(position++, nodes.lane);

        std::map<int, MemoryAXNode::Ptr> regionNodes;
        std::size_t at = 0;
        for (const auto& region : track->regions) {
            auto found = nodes.regions.find(region.id);
            MemoryAXNode::Ptr node;
            if (found != nodes.regions.end()) {
                node = found->second;
                nodes.regions.erase(found);
            } else {
                node = makeRegionNode(track->id, region.id);
            }
            node->set("AXDescription", regionDescription(region))
                .set("AXSelected", region.selected)
                .frame(regionRect(lane, region));
            node->settable("AXSelected", regionSelectionSettable);
            nodes.lane->insertChild(at++, node);
            regionNodes.emplace(region.id, node);
        }
        for (auto& [id, gone] : nodes.regions) gone->destroy();
        nodes.regions = std::move(regionNodes);
    }
    lanes = std::move(held);
}

void Host::followTrackSelection() {
    using Follow = SimulatedLogic::RegionsFollow;
    if (regionsFollow == Follow::never) return;
    for (int id : model.order()) {
        auto* track = model.find(id);
        for (auto& region : track->regions)
            if (track->selected || regionsFollow == Follow::exactly) region.selected = track->selected;
    }
}

void Host::selectAllRegions() {
    Lock lock(mutex);
    for (int id : model.order())
        for (auto& region : model.find(id)->regions) region.selected = true;
    refresh();
}

void Host::deselectAllRegions() {
    Lock lock(mutex);
    for (int id : model.order())
        for (auto& region : model.find(id)->regions) region.selected = false;
    refresh();
}

void Host::clickRegions(ScreenPoint point, uint64_t flags) {
    const auto g = geometry();
    if (!g.arrange.contains(point)) return;
    Track* hitTrack = nullptr;
    Region* hit = nullptr;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const auto lane = laneRect(g.row(i), g.arrange);
        if (!lane.contains(point)) continue;
        auto* track = model.find(g.shown[i].id);
        // Later regions lie on top of earlier ones.
        for (auto& region : track->regions)
            if (regionRect(lane, region).contains(point)) {
                hitTrack = track;
                hit = &region;
            }
    }
    if (hit && (flags & ModifierFlag::shift)) {
        hit->selected = !hit->selected;
    } else {
        for (int id : model.order()) {
            auto* track = model.find(id);
            for (auto& region : track->regions) region.selected = &region == hit;
            // A region clicked makes its track the selected one.
            if (hit) track->selected = track == hitTrack;
        }
    }
    refresh();
}

// --- Menus the host opens under its controls -------------------------------------

MemoryAXNode::Ptr Host::makeMenu(const std::vector<MenuEntry>& entries, ScreenPoint at, const std::string& owner) {
    auto menu = make("AXMenu");
    std::weak_ptr<Host> weak = weak_from_this();
    menu->onAction("AXCancel", [weak, owner]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        Lock lock(host->mutex);
        host->closeOpenMenu(owner);
        return AXError::success;
    });
    double y = at.y;
    for (const auto& entry : entries) {
        auto item = menu->addChild(make("AXMenuItem"));
        const bool separator = entry.title.empty();
        item->set("AXTitle", entry.title)
            .set("AXEnabled", entry.enabled && !separator)
            .set("AXSelected", false)
            .frame({{at.x, y}, {kMenuWidth, kMenuItemHeight}});
        if (!entry.submenu.empty()) {
            item->addChild(makeMenu(entry.submenu, {at.x + kMenuWidth, y}, owner));
            item->onAction("AXPress");  // opens the submenu, which is always there
        } else {
            std::weak_ptr<MemoryAXNode> weakItem = item;
            item->onAction("AXPress", [weak, weakItem, owner, press = entry.onPress]() -> AXError {
                auto host = weak.lock();
                auto node = weakItem.lock();
                if (!host || !node) return AXError::invalidUIElement;
                if (!node->getAs<bool>("AXEnabled").value_or(false)) return AXError::cannotComplete;
                {
                    // A pick closes the menu first; the command acts after.
                    Lock lock(host->mutex);
                    host->closeOpenMenu(owner);
                }
                return press ? press() : AXError::success;
            });
        }
        y += kMenuItemHeight;
    }
    menu->frame({at, {kMenuWidth, y - at.y}});
    return menu;
}

MemoryAXNode::Ptr Host::openMenuOf(const std::string& owner) const {
    for (const auto& open : openMenus)
        if (open.owner == owner && open.menu->isValid()) return open.menu;
    return nullptr;
}

void Host::closeOpenMenu(const std::string& owner) {
    auto it = std::ranges::find(openMenus, owner, &OpenMenu::owner);
    if (it == openMenus.end()) return;
    auto menu = it->menu;
    openMenus.erase(it);
    if (!menu->isValid()) return;
    menu->post("AXMenuClosed");
    menu->destroy();
}

// --- The tracks area's menus -----------------------------------------------------

void Host::buildAreaMenus() {
    std::weak_ptr<Host> weak = weak_from_this();
    auto add = [&](const std::string& title, bool shown) {
        if (!shown) return;
        auto button = toolbar->addChild(make("AXMenuButton"));
        button->set("AXTitle", title).set("AXEnabled", true);
        button->onAction("AXPress", [weak, title]() -> AXError {
            auto host = weak.lock();
            return host ? host->openAreaMenu(title, false) : AXError::invalidUIElement;
        });
        button->onAction("AXShowMenu", [weak, title]() -> AXError {
            auto host = weak.lock();
            return host ? host->openAreaMenu(title, true) : AXError::invalidUIElement;
        });
        button->onAction("AXCancel", [weak, title]() -> AXError {
            auto host = weak.lock();
            if (!host) return AXError::invalidUIElement;
            Lock lock(host->mutex);
            host->closeOpenMenu("area:" + title);
            return AXError::success;
        });
        areaButtons[title] = button;
    };
    add("Edit", areaSpec.edit);
    add("Functions", areaSpec.functions);
    add("View", areaSpec.view);
}

AXError Host::openAreaMenu(const std::string& title, bool showMenu) {
    MemoryAXNode::Ptr menu;
    {
        Lock lock(mutex);
        auto button = areaButtons.contains(title) ? areaButtons.at(title) : nullptr;
        if (!button || !button->isValid()) return AXError::invalidUIElement;
        const std::string owner = "area:" + title;
        if (openMenuOf(owner)) {
            // Pressing the button of an open menu shuts it.
            if (!showMenu) closeOpenMenu(owner);
            return AXError::success;
        }
        if (!showMenu && !areaSpec.pressOpens) return AXError::success;
        // One menu at a time.
        while (!openMenus.empty()) closeOpenMenu(openMenus.front().owner);

        std::weak_ptr<Host> weak = weak_from_this();
        auto command = [weak](auto action) {
            return [weak, action]() -> AXError {
                auto host = weak.lock();
                return host ? action(*host) : AXError::invalidUIElement;
            };
        };
        std::vector<MenuEntry> entries;
        if (title == "Edit") {
            std::vector<MenuEntry> kinds;
            for (std::string kind : {"Audio", "Instrument", "Unused"})
                kinds.push_back({kind, command([kind](Host& host) { return host.pressSelectTracks(kind); })});
            entries = {{"Undo", command([](Host& host) { return host.undo(); })},
                       {"Redo", command([](Host& host) { return host.redo(); })},
                       {""},
                       {"Select",
                        {},
                        {{"All", command([](Host& host) {
                              host.selectAllRegions();
                              return AXError::success;
                          })},
                         {"All Following"},
                         {"Muted Regions"}}},
                       {"Select Tracks", {}, std::move(kinds)},
                       {"Split",
                        {},
                        {{"Regions at Playhead", command([](Host& host) { return host.splitAtPlayhead(); }), {},
                          canSplit()}}}};
        } else if (title == "Functions") {
            auto regionCommand = [&](bool colour) {
                return command([colour](Host& host) { return host.pressRegionCommand(colour); });
            };
            if (!areaSpec.colourCommand.empty()) entries.push_back({areaSpec.colourCommand, regionCommand(true)});
            if (!areaSpec.nameCommand.empty()) entries.push_back({areaSpec.nameCommand, regionCommand(false)});
            if (silenceSpec && silenceSpec->place == SimulatedLogic::RemoveSilence::Place::tracksArea)
                entries.push_back({silenceSpec->title, command([](Host& host) { return host.pressRemoveSilence(); }),
                                   {}, audioRegionSelected()});
            entries.push_back({""});
            entries.push_back({"Quantize", {}, {{"Quantize Selected Events"}}});
        } else {
            entries = {{"Show Inspector"}, {"Waveform Zoom"}};
        }
        const auto at = button->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
        menu = makeMenu(entries, {at.x, at.y + 18}, owner);
        (areaSpec.underApplication ? app : button)->addChild(menu);
        openMenus.push_back({menu, owner});
        refresh();
    }
    menu->post("AXMenuOpened");
    return AXError::success;
}

}  // namespace tavrel::platform::simlogic
