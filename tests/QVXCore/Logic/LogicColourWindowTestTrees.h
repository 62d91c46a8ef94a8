#pragma once

// A hand-built Logic for the colour-window tests: a project window with a
// tracks header of rows "Track N “Name”" whose selection can be set, the
// menus Edit > Select > Deselect All and Track > Assign Track Color…, and the
// colour window that item opens ("Color", a close button and a grid of
// swatch buttons), with the window server's pictures of both windows.

#include "LogicMenuTestTrees.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Naming/TrackColors.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tavrel::test {

// Fails the next captures it is told to, then captures as the server does.
class FlakyWindowServer final : public platform::WindowServer {
public:
    explicit FlakyWindowServer(std::shared_ptr<platform::MemoryWindowServer> server) : server(std::move(server)) {}

    std::vector<platform::WindowInfo> windows() override { return server->windows(); }
    bool preflightScreenCapture() override { return server->preflightScreenCapture(); }
    bool requestScreenCapture() override { return server->requestScreenCapture(); }
    std::expected<platform::WindowImage, platform::CaptureError> capture(uint32_t windowID) override {
        ++captures;
        if (failNext > 0) {
            --failNext;
            return std::unexpected(platform::CaptureError::failed);
        }
        return server->capture(windowID);
    }

    std::shared_ptr<platform::MemoryWindowServer> server;
    int failNext = 0;
    int captures = 0;
};

class ColourWindowLogic {
public:
    using Node = platform::MemoryAXNode::Ptr;
    using ScreenRect = platform::ScreenRect;

    static constexpr int perRow = 12;
    static constexpr double pitch = 20;
    static constexpr double side = 18;

    struct Options {
        int swatches = 24;
        double openDelay = 0;  // seconds from the press to the window
        bool opens = true;     // the menu item opens the window at all
        bool closes = true;    // its close button closes it
    };

    ColourWindowLogic(platform::MemoryAXSystem& ax, platform::MemoryWindowServer& server, int32_t pid = 4242)
        : tree(ax, pid), server(server) {
        main = tree.app->addChild(platform::MemoryAXNode::make("AXWindow"));
        main->set("AXTitle", "Song - Tracks").frame(mainFrame);
        tree.app->set("AXMainWindow", main->element());
        platform::WindowInfo info;
        info.ownerPid = pid;
        info.ownerName = "Logic Pro";
        info.title = "Song - Tracks";
        info.bounds = mainFrame;
        mainID = server.addWindow(info);

        header = main->addChild(platform::MemoryAXNode::make("AXScrollArea"))
                     ->addChild(platform::MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header").set("AXSelectedChildren", std::vector<platform::AXElement>{});
        header->onSet("AXSelectedChildren", [this](const platform::AXValue& value) {
            const auto* chosen = value.as<std::vector<platform::AXElement>>();
            if (!chosen) return platform::AXError::illegalArgument;
            for (auto& [number, row] : rows)
                row->set("AXSelected", std::ranges::find(*chosen, row->element()) != chosen->end());
            selectionWrites.push_back(selected());
            return platform::AXError::success;
        });

        auto edit = tree.top("Edit");
        deselectAll = MenuTree::item(MenuTree::item(edit, "Select"), "Deselect All");
        deselectAll->onAction("AXPress", [this] {
            for (auto& [number, row] : rows) row->set("AXSelected", false);
            log.push_back("deselect all");
            return platform::AXError::success;
        });
        assign = MenuTree::item(tree.top("Track"), "Assign Track Color\u2026");
        assign->onAction("AXPress", [this] {
            log.push_back("press");
            if (!options.opens) return platform::AXError::success;
            if (options.openDelay <= 0)
                openColourWindow();
            else
                manual().schedule(platform::Seconds(options.openDelay), [this] { openColourWindow(); });
            return platform::AXError::success;
        });
        refreshWindows();
    }

    static platform::ManualClock& manual() { return dynamic_cast<platform::ManualClock&>(platform::clock()); }

    Node addRow(int number, const std::string& name) {
        auto row = header->addChild(platform::MemoryAXNode::make("AXLayoutItem"));
        row->set("AXDescription", fmt::format("Track {} \u201C{}\u201D", number, name)).set("AXSelected", false);
        row->frame({{mainFrame.minX(), mainFrame.minY() + 40 + 30.0 * number}, {300, 30}});
        rows[number] = row;
        return row;
    }

    std::vector<int> selected() const {
        std::vector<int> numbers;
        for (const auto& [number, row] : rows)
            if (row->getAs<bool>("AXSelected") == true) numbers.push_back(number);
        return numbers;
    }

    ScreenRect swatchFrame(int j) const {
        return {{colourFrame.minX() + 10 + pitch * (j % perRow), colourFrame.minY() + 30 + pitch * (j / perRow)},
                {side, side}};
    }
    // Button j shows Logic's palette colour j.
    static int swatchColour(int j) {
        const auto& table = TrackColors::table(DAWKind::logic);
        return table[static_cast<std::size_t>(j) % table.size()];
    }

    // The colour window as Logic shows it: the close button first, then the
    // grid (a group of row groups of buttons).
    Node openColourWindow() {
        log.push_back("open");
        ++opened;
        colour = tree.app->addChild(platform::MemoryAXNode::make("AXWindow"));
        colour->set("AXTitle", "Color").frame(colourFrame);
        close = colour->addChild(platform::MemoryAXNode::make("AXButton"));
        close->set("AXDescription", "close").frame({{colourFrame.minX() + 4, colourFrame.minY() + 4}, {12, 12}});
        close->onAction("AXPress", [this] {
            log.push_back("close");
            if (options.closes) closeColourWindow();
            return platform::AXError::success;
        });
        auto grid = colour->addChild(platform::MemoryAXNode::make("AXGroup"));
        Node row;
        buttons.clear();
        for (int j = 0; j < options.swatches; ++j) {
            if (j % perRow == 0) row = grid->addChild(platform::MemoryAXNode::make("AXGroup"));
            auto button = row->addChild(platform::MemoryAXNode::make("AXButton"));
            button->frame(swatchFrame(j));
            buttons.push_back(button);
        }
        platform::WindowInfo info;
        info.ownerPid = tree.pid;
        info.ownerName = "Logic Pro";
        info.title = "Color";
        info.bounds = colourFrame;
        info.layer = 3;
        colourID = server.addWindow(info);
        const int count = options.swatches;
        server.setRenderer(colourID, [this, count](platform::WindowImage& image) {
            image.fill(colourFrame, 40, 40, 40);
            for (int j = 0; j < count; ++j) {
                const int c = swatchColour(j);
                image.fill(swatchFrame(j), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                           static_cast<uint8_t>(c));
            }
        });
        refreshWindows();
        return colour;
    }

    void closeColourWindow() {
        if (!colour) return;
        colour->destroy();
        server.removeWindow(colourID);
        colour.reset();
        refreshWindows();
    }

    void refreshWindows() {
        std::vector<platform::AXElement> windows{main->element()};
        if (colour) windows.push_back(colour->element());
        tree.app->set("AXWindows", windows);
    }

    static constexpr ScreenRect mainFrame{{0, 25}, {1000, 700}};
    static constexpr ScreenRect colourFrame{{600, 100}, {260, 160}};

    MenuTree tree;
    platform::MemoryWindowServer& server;
    Options options;
    Node main;
    Node header;
    std::map<int, Node> rows;
    Node deselectAll;
    Node assign;
    Node colour;  // the open colour window, or null
    Node close;
    std::vector<Node> buttons;
    uint32_t mainID = 0;
    uint32_t colourID = 0;
    int opened = 0;
    std::vector<std::string> log;  // "press", "open", "close", "deselect all"
    std::vector<std::vector<int>> selectionWrites;
};

}  // namespace tavrel::test
