#pragma once

// A hand-built Logic main window for the region tests: a tracks header of
// rows "Track N “Name”" beside lanes "Track N" holding regions, the tracks
// area's "Functions", "Edit" and "View" menu buttons, the menu bar's Edit >
// Select > Deselect All, and a window picture with each row in its track's
// colour and each region's colour along its top. Selecting tracks selects
// their regions, as Logic does; Color Regions by Track Color gives the
// selected regions their track's colour (after `commandDelay`).

#include "LogicMenuTestTrees.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::test {

class RegionsWindow {
public:
    using Node = platform::MemoryAXNode::Ptr;
    using AXValue = platform::AXValue;
    using AXError = platform::AXError;
    using ScreenRect = platform::ScreenRect;

    static constexpr double rowTop = 60;
    static constexpr double rowHeight = 30;
    static constexpr double headerWidth = 200;

    struct Region {
        Region(std::string name, double x, double width = 80, std::optional<uint32_t> colour = std::nullopt,
               bool muted = false, bool selected = false)
            : name(std::move(name)), x(x), width(width), colour(colour), muted(muted), selected(selected) {}
        std::string name;
        double x = 0;      // screen points
        double width = 80;
        std::optional<uint32_t> colour;  // the track's unless given
        bool muted = false;
        bool selected = false;
    };

    RegionsWindow(platform::MemoryAXSystem& ax, platform::MemoryWindowServer& server, int32_t pid)
        : pid(pid), menus(ax, pid), server_(server) {
        app = menus.app;
        app->set("AXFrontmost", true).settable("AXFrontmost");
        window = app->addChild(platform::MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks").frame({{0, 0}, {1000, 600}});
        app->set("AXMainWindow", window->element());

        header = window->addChild(platform::MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header").set("AXSelectedChildren", std::vector<platform::AXElement>{});
        header->onSet("AXSelectedChildren", [this](const AXValue& value) {
            const auto* chosen = value.as<std::vector<platform::AXElement>>();
            if (!chosen) return AXError::illegalArgument;
            if (refuseTrackSelection) return AXError::cannotComplete;
            std::set<int> numbers;
            for (const auto& [number, row] : rows_)
                if (std::ranges::find(*chosen, row->element()) != chosen->end()) numbers.insert(number);
            selectTracks(numbers);
            return AXError::success;
        });
        area = window->addChild(platform::MemoryAXNode::make("AXGroup"));
        area->set("AXDescription", "Tracks");

        auto buttons = window->addChild(platform::MemoryAXNode::make("AXGroup"));
        for (const char* title : {"Functions", "Edit", "View"}) {
            auto button = buttons->addChild(platform::MemoryAXNode::make("AXMenuButton"));
            button->set("AXTitle", title);
            // The handler belongs to the button: holding it would keep a
            // button taken out of the window alive for ever.
            button->onAction("AXPress", [this, pressed = button.get(), name = std::string(title)] {
                openMenu(pressed->ptr(), name);
                return AXError::success;
            });
            menuButtons[title] = button;
        }
        functionsItems = {"Quantize", "Color Regions by Track Color", "Name Regions by Track Name"};
        editItems = {"Undo", "Select"};

        auto edit = menus.top("Edit");
        auto select = MenuTree::item(edit, "Select");
        deselectAll = MenuTree::item(select, "Deselect All");
        deselectAll->onAction("AXPress", [this] {
            ++deselectAllPresses;
            selectTracks({});
            for (auto& [node, colour] : regionColours_) node->set("AXSelected", false);
            return AXError::success;
        });

        server_.setPermission(true);
        // One pixel a point keeps every capture cheap; the strips are whole points.
        server_.setScale(1);
        platform::WindowInfo info;
        info.ownerPid = pid;
        info.ownerName = "Logic Pro";
        info.title = "Song - Tracks";
        info.bounds = {{0, 0}, {1000, 600}};
        windowID = server_.addWindow(info);
        server_.setRenderer(windowID, [this](platform::WindowImage& image) { draw(image); });
    }

    ~RegionsWindow() { server_.removeWindow(windowID); }
    RegionsWindow(const RegionsWindow&) = delete;
    RegionsWindow& operator=(const RegionsWindow&) = delete;

    // --- The session ---------------------------------------------------------

    void addTrack(int number, const std::string& name, uint32_t colour) {
        tracks_[number] = Track{name, colour, {}};
        show(shownNumbers());
    }

    Node addRegion(int number, Region region) {
        auto node = platform::MemoryAXNode::make("AXLayoutItem");
        node->set("AXDescription", region.muted ? region.name + ", muted" : region.name)
            .set("AXSelected", region.selected);
        node->onSet("AXSelected", [this, region = node.get()](const AXValue& value) {
            if (stuckSelected.contains(region) && value.as<bool>() && !*value.as<bool>())
                return AXError::cannotComplete;
            ++regionSelectionWrites;
            return AXError::success;
        });
        regionColours_[node] = region.colour.value_or(tracks_.at(number).colour);
        regionX_[node] = {region.x, region.width};
        tracks_.at(number).regions.push_back(node);
        show(shownNumbers());
        return node;
    }

    // Which tracks' rows and lanes are on screen, top to bottom.
    void show(const std::vector<int>& numbers) {
        for (auto& [number, row] : rows_) row->destroy();
        for (auto& [number, lane] : lanes_) lane->removeFromParent();
        rows_.clear();
        shown_.clear();
        double y = rowTop;
        for (int number : numbers) {
            auto found = tracks_.find(number);
            if (found == tracks_.end()) continue;
            auto row = header->addChild(platform::MemoryAXNode::make("AXLayoutItem"));
            row->set("AXDescription", fmt::format("Track {} \u201C{}\u201D", number, found->second.name))
                .set("AXSelected", selectedTracks_.contains(number))
                .frame({{0, y}, {headerWidth, rowHeight}});
            rows_[number] = row;
            auto& lane = lanes_[number];
            if (!lane) {
                lane = platform::MemoryAXNode::make("AXLayoutArea");
                lane->set("AXDescription", fmt::format("Track {}", number));
            }
            area->addChild(lane);
            lane->frame({{headerWidth, y}, {800, rowHeight}});
            for (auto& regionNode : found->second.regions) {
                lane->addChild(regionNode);
                const auto [x, width] = regionX_.at(regionNode);
                regionNode->frame({{x, y + 1}, {width, rowHeight - 2}});
            }
            shown_.push_back(number);
            y += rowHeight;
        }
    }
    std::vector<int> shownNumbers() const {
        std::vector<int> numbers = shown_;
        for (const auto& [number, track] : tracks_)
            if (std::ranges::find(numbers, number) == numbers.end() && showAll) numbers.push_back(number);
        return numbers;
    }

    // Logic's own selection change: the tracks, and with them their regions
    // (plus those of `leakTrack`).
    void selectTracks(const std::set<int>& numbers) {
        selectedTracks_ = numbers;
        std::vector<platform::AXElement> chosen;
        for (auto& [number, row] : rows_) {
            row->set("AXSelected", numbers.contains(number));
            if (numbers.contains(number)) chosen.push_back(row->element());
        }
        header->set("AXSelectedChildren", chosen);
        if (!regionsFollowTracks) return;
        for (auto& [number, track] : tracks_) {
            const bool selected = numbers.contains(number) || (!numbers.empty() && leakTrack == number);
            for (auto& node : track.regions) node->set("AXSelected", selected);
        }
    }

    // Color Regions by Track Color, as Logic answers it.
    void colourSelectedRegions() {
        for (auto& [number, track] : tracks_)
            for (auto& node : track.regions)
                if (node->getAs<bool>("AXSelected") == true)
                    regionColours_[node] = colourCommandGives ? colourCommandGives(number, track.colour)
                                                              : track.colour;
    }

    void setRegionColour(const Node& node, uint32_t colour) { regionColours_[node] = colour; }
    uint32_t regionColour(const Node& node) const { return regionColours_.at(node); }
    void setTrackColour(int number, uint32_t colour) { tracks_.at(number).colour = colour; }
    std::set<int> selectedTracks() const { return selectedTracks_; }
    std::vector<Node> regionsOf(int number) const { return tracks_.at(number).regions; }
    bool anyRegionSelected() const {
        for (const auto& [node, colour] : regionColours_)
            if (node->getAs<bool>("AXSelected") == true) return true;
        return false;
    }
    bool anyMenuOpen() const {
        for (const auto& [title, button] : menuButtons)
            for (const auto& child : button->children())
                if (child->role() == "AXMenu") return true;
        return false;
    }

    // --- Knobs -----------------------------------------------------------------
    bool showAll = true;              // every track on screen (no paging)
    bool regionsFollowTracks = true;  // selecting tracks selects their regions
    std::optional<int> leakTrack;     // this track's regions get selected with any selection
    bool refuseTrackSelection = false;
    std::set<platform::MemoryAXNode*> stuckSelected;  // Logic keeps these selected
    std::set<platform::MemoryAXNode*> selectAllSkips;  // Select All leaves these out
    platform::Seconds commandDelay{0};
    // What the colour command gives a region of the track; the track's colour unless set.
    std::function<uint32_t(int number, uint32_t trackColour)> colourCommandGives;
    std::vector<std::string> functionsItems;
    std::vector<std::string> editItems;  // "Select" holds "All"
    // Called on every press of Color Regions by Track Color.
    std::function<void()> onColourCommand;

    // --- What happened ----------------------------------------------------------
    int colourCommandPresses = 0;
    int selectAllPresses = 0;
    int deselectAllPresses = 0;
    int regionSelectionWrites = 0;
    std::vector<std::string> menusOpened;

    int32_t pid;
    MenuTree menus;
    Node app, window, header, area, deselectAll;
    std::map<std::string, Node> menuButtons;
    uint32_t windowID = 0;

private:
    struct Track {
        std::string name;
        uint32_t colour = 0;
        std::vector<Node> regions;
    };

    static std::array<uint8_t, 3> rgb(uint32_t packed) {
        return {static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
    }

    void openMenu(const Node& button, const std::string& title) {
        menusOpened.push_back(title);
        auto menu = button->addChild(platform::MemoryAXNode::make("AXMenu"));
        menu->onAction("AXCancel", [menu] {
            menu->destroy();
            return AXError::success;
        });
        auto item = [&](const Node& owner, const std::string& name, std::function<void()> action) {
            auto node = owner->addChild(platform::MemoryAXNode::make("AXMenuItem"));
            node->set("AXTitle", name).set("AXEnabled", true);
            node->onAction("AXPress", [menu, action] {
                menu->destroy();
                if (action) action();
                return AXError::success;
            });
            return node;
        };
        if (title == "Functions") {
            for (const auto& name : functionsItems) {
                std::function<void()> action;
                if (name.find("Color Regions") != std::string::npos)
                    action = [this] {
                        ++colourCommandPresses;
                        if (onColourCommand) onColourCommand();
                        auto& clock = dynamic_cast<platform::ManualClock&>(platform::clock());
                        clock.schedule(commandDelay, [this] { colourSelectedRegions(); });
                    };
                item(menu, name, action);
            }
        } else if (title == "Edit") {
            for (const auto& name : editItems) {
                auto node = item(menu, name, {});
                if (name != "Select") continue;
                auto submenu = node->addChild(platform::MemoryAXNode::make("AXMenu"));
                item(submenu, "All", [this] {
                    ++selectAllPresses;
                    for (auto& [n, colour] : regionColours_)
                        if (onScreen(n) && !selectAllSkips.contains(n.get())) n->set("AXSelected", true);
                });
            }
        } else {
            item(menu, "Zoom", {});
        }
    }

    void draw(platform::WindowImage& image) {
        image.fill(image.frame, 30, 30, 30);
        for (const auto& [number, row] : rows_) {
            const auto c = rgb(tracks_.at(number).colour);
            image.fill(frameOf(row), c[0], c[1], c[2]);
        }
        for (const auto& [node, colour] : regionColours_) {
            if (!onScreen(node)) continue;
            const auto frame = frameOf(node);
            image.fill(frame, 60, 60, 60);
            auto c = rgb(colour);
            // Logic draws a selected region lighter.
            if (node->getAs<bool>("AXSelected") == true)
                for (auto& channel : c) channel = static_cast<uint8_t>((channel + 255) / 2);
            image.fill({frame.origin, {frame.size.width, 4}}, c[0], c[1], c[2]);
        }
    }

    static bool onScreen(const Node& region) { return region->parent() && region->parent()->parent(); }

    static ScreenRect frameOf(const Node& node) {
        const auto position = node->getAs<platform::ScreenPoint>("AXPosition").value_or(platform::ScreenPoint{});
        const auto size = node->getAs<platform::ScreenSize>("AXSize").value_or(platform::ScreenSize{});
        return {position, size};
    }

    platform::MemoryWindowServer& server_;
    std::map<int, Track> tracks_;
    std::map<int, Node> rows_;
    std::map<int, Node> lanes_;
    std::vector<int> shown_;
    std::set<int> selectedTracks_;
    std::map<Node, uint32_t> regionColours_;
    std::map<Node, std::pair<double, double>> regionX_;
};

// The process-wide services the region drivers use, fresh for each test:
// accessibility, a manual clock, the window server, a workspace, and the
// switches and caches that outlive a call.
class RegionsTest : public ::testing::Test {
protected:
    static constexpr int32_t pid = 4242;

    RegionsTest() { platform::setWindowServer(server); }
    ~RegionsTest() override { platform::resetWindowServer(); }

    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll() {
        LogicLocale::resetForTests();
        TracksAreaMenus::resetForTests();
        Stopwatch::reset();
        Verify::resetForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
    }

    double elapsed() const { return clock->elapsed().count(); }

    platform::ScopedMemoryAccessibility ax;
    platform::ScopedManualClock clock;
    ScopedWorkspace workspace;
    std::shared_ptr<platform::MemoryWindowServer> server = std::make_shared<platform::MemoryWindowServer>();
    RegionsWindow logic{*ax, *server, pid};
};

}  // namespace tavrel::test
