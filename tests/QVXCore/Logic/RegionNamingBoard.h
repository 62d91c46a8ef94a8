#pragma once

// A hand-built Logic main window for the region naming and colouring tests:
// a "Tracks header" group of rows, a tracks area whose lanes ("Track N
// “Name”") hold regions with a settable "AXSelected", the tracks area's
// menu buttons whose menus hold the region commands, and a picture of the
// window with each header's colour at its left end and each region painted
// in its own colour. The commands act on the selected regions, at once or a
// set time after the press.

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"

namespace tavrel::test {

class RegionNamingBoard {
public:
    using Node = platform::MemoryAXNode::Ptr;

    static constexpr int32_t pid = 4242;
    static constexpr double rowHeight = 40;
    static constexpr double rowsTop = 100;
    static constexpr double headerWidth = 300;
    static constexpr uint32_t background = 0x202020;

    static constexpr std::string_view nameCommand = "Name Regions by Track Name";
    static constexpr std::string_view colourCommand = "Color Regions by Track Color";

    struct Region {
        int64_t track = 0;
        Node node;
        uint32_t colour = 0;
        bool muted = false;
    };

    RegionNamingBoard() {
        TracksAreaMenus::resetForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        Verify::resetForTests();

        platform::setWindowServer(windows);
        windows->setPermission(true);
        windows->setScale(1);  // every read captures the window: keep it small
        app = ax->addApplication(pid);
        window = app->addChild(platform::MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks").frame(windowFrame);
        app->set("AXMainWindow", window->element());
        platform::WindowInfo info;
        info.ownerPid = pid;
        info.ownerName = "Logic Pro";
        info.title = "Song - Tracks";
        info.bounds = windowFrame;
        windowID = windows->addWindow(info);
        windows->setRenderer(windowID, [this](platform::WindowImage& image) { paint(image); });

        auto bar = window->addChild(platform::MemoryAXNode::make("AXGroup"));
        for (const auto* title : {"Functions", "Edit", "View"}) {
            auto button = bar->addChild(platform::MemoryAXNode::make("AXMenuButton"));
            button->set("AXTitle", title);
            button->onAction("AXPress", [this, button, title = std::string(title)] {
                openMenu(button, title);
                return platform::AXError::success;
            });
            buttons[title] = button;
        }
        menuItems["Functions"] = {"Color Regions by Track Color", "Name Regions by Track Name"};
        menuItems["Edit"] = {"Undo", "Select All"};
        menuItems["View"] = {"Show Inspector"};

        auto area = window->addChild(platform::MemoryAXNode::make("AXScrollArea"));
        header = area->addChild(platform::MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header").set("AXSelectedChildren", std::vector<platform::AXElement>{});
        lanes = area->addChild(platform::MemoryAXNode::make("AXGroup"));
    }

    ~RegionNamingBoard() {
        platform::resetWindowServer();
        TracksAreaMenus::resetForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        Verify::resetForTests();
    }

    RegionNamingBoard(const RegionNamingBoard&) = delete;
    RegionNamingBoard& operator=(const RegionNamingBoard&) = delete;

    // A header row and a lane for the track, one row below the last.
    void addTrack(int64_t number, std::string name, uint32_t colour) {
        const double top = rowsTop + rowHeight * static_cast<double>(tracks.size());
        const auto description = fmt::format("Track {} \u201C{}\u201D", number, name);
        auto row = header->addChild(platform::MemoryAXNode::make("AXLayoutItem"));
        row->set("AXDescription", description).frame({{0, top}, {headerWidth, rowHeight}});
        auto lane = lanes->addChild(platform::MemoryAXNode::make("AXLayoutArea"));
        lane->set("AXDescription", description)
            .frame({{headerWidth, top}, {windowFrame.size.width - headerWidth, rowHeight}});
        tracks[number] = Track{std::move(name), colour, row, lane, top};
    }

    // A region of the track at x (screen points), painted in its colour.
    Node addRegion(int64_t track, std::string name, uint32_t colour, double x, double width = 80, bool muted = false) {
        auto& owner = tracks.at(track);
        auto node = owner.lane->addChild(platform::MemoryAXNode::make("AXLayoutItem"));
        node->set("AXDescription", muted ? name + ", muted" : name)
            .set("AXSelected", false)
            .frame({{x, owner.top + 2}, {width, rowHeight - 4}});
        node->onSet("AXSelected", [this](const platform::AXValue&) {
            ++selectionWrites;
            if (onSelectionWrite) onSelectionWrite();
            return platform::AXError::success;
        });
        regions.push_back(Region{track, node, colour, muted});
        return node;
    }

    // --- What a test reads --------------------------------------------------
    std::vector<Region*> regionsOf(int64_t track) {
        std::vector<Region*> found;
        for (auto& region : regions)
            if (region.track == track) found.push_back(&region);
        return found;
    }
    static bool selected(const Region& region) { return region.node->getAs<bool>("AXSelected").value_or(false); }
    std::set<int64_t> tracksWithSelection() const {
        std::set<int64_t> found;
        for (const auto& region : regions)
            if (selected(region)) found.insert(region.track);
        return found;
    }
    std::vector<std::string> namesOf(int64_t track) {
        std::vector<std::string> names;
        for (auto* region : regionsOf(track)) names.push_back(*region->node->getAs<std::string>("AXDescription"));
        return names;
    }
    int menuOpenings() const {
        int count = 0;
        for (const auto& [title, button] : buttons) count += button->actionCount("AXPress");
        return count;
    }
    bool anyMenuOpen() const {
        for (const auto& [title, button] : buttons)
            for (const auto& child : button->children())
                if (child->role() == "AXMenu") return true;
        return false;
    }
    double elapsed() const { return clock->elapsed().count(); }
    // Seconds since the last press of a command.
    double sinceCommand() const { return elapsed() - lastCommandAt.value_or(0); }

    // --- The commands -------------------------------------------------------
    // What Logic does to the selected regions when a command is pressed;
    // tests may replace either (the track's name and colour by default).
    std::function<std::optional<std::string>(int64_t track)> nameFor = [this](int64_t track) {
        return std::optional<std::string>(tracks.at(track).name);
    };
    std::function<std::optional<uint32_t>(int64_t track)> colourFor = [this](int64_t track) {
        return std::optional<uint32_t>(tracks.at(track).colour);
    };
    // How long after the press the command shows.
    platform::Seconds commandDelay{0};
    // Called on every press of a command item, with its title.
    std::function<void(const std::string& title)> onCommand;
    std::function<void()> onSelectionWrite;

    void applyName() {
        for (auto& region : regions) {
            if (!selected(region)) continue;
            if (auto name = nameFor(region.track))
                region.node->set("AXDescription", region.muted ? *name + ", muted" : *name);
        }
    }
    void applyColour() {
        for (auto& region : regions)
            if (selected(region))
                if (auto colour = colourFor(region.track)) region.colour = *colour;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    platform::AXRect windowFrame{{0, 25}, {1000, 600}};
    uint32_t windowID = 0;
    Node app, window, header, lanes;
    std::map<std::string, Node> buttons;
    std::map<std::string, std::vector<std::string>> menuItems;
    std::map<std::string, int> commandPresses;
    int selectionWrites = 0;
    std::optional<double> lastCommandAt;
    // Tracks whose header colour the picture leaves out.
    std::set<int64_t> headerHidden;

    struct Track {
        std::string name;
        uint32_t colour = 0;
        Node row, lane;
        double top = 0;
    };
    std::map<int64_t, Track> tracks;
    std::vector<Region> regions;

private:
    static void fill(platform::WindowImage& image, const platform::ScreenRect& rect, uint32_t rgb) {
        image.fill(rect, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    }

    void paint(platform::WindowImage& image) {
        fill(image, image.frame, background);
        for (const auto& [number, track] : tracks)
            if (!headerHidden.contains(number)) fill(image, {{0, track.top}, {12, rowHeight}}, track.colour);
        for (const auto& region : regions) {
            const auto position = region.node->getAs<platform::AXPoint>("AXPosition");
            const auto size = region.node->getAs<platform::AXSize>("AXSize");
            if (!position || !size) continue;
            fill(image, {{position->x, position->y}, {size->width, size->height}}, region.colour);
        }
    }

    void openMenu(const Node& button, const std::string& title) {
        auto menu = button->addChild(platform::MemoryAXNode::make("AXMenu"));
        for (const auto& itemTitle : menuItems[title]) {
            auto item = menu->addChild(platform::MemoryAXNode::make("AXMenuItem"));
            item->set("AXTitle", itemTitle);
            item->onAction("AXPress", [this, menu, itemTitle] {
                menu->destroy();
                ++commandPresses[itemTitle];
                lastCommandAt = elapsed();
                if (onCommand) onCommand(itemTitle);
                const bool naming = itemTitle.find("Name Regions") != std::string::npos;
                const bool colouring = itemTitle.find("Color Regions") != std::string::npos;
                if (!naming && !colouring) return platform::AXError::success;
                auto apply = [this, naming] { naming ? applyName() : applyColour(); };
                if (commandDelay.count() > 0)
                    clock->schedule(commandDelay, apply);
                else
                    apply();
                return platform::AXError::success;
            });
        }
        menu->onAction("AXCancel", [menu] {
            menu->destroy();
            return platform::AXError::success;
        });
    }
};

}  // namespace tavrel::test
