#pragma once

// A hand-built Logic for the track-colouring tests: a main window with a
// tracks header of rows "Track N “Name”" whose colour strips are drawn in the
// window's picture, Track › Assign Track Color… opening a colour window of
// swatch buttons drawn in its own picture, and a mouse that colours the
// selected tracks when it is released on a swatch. The track list the runs
// reach tracks through is a memory surface holding every track on screen.

#include "LogicMenuTestTrees.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tavrel::LogicTrackColor {

// Readable failures: the outcome's kind, changes, tracks left alone and sentences.
inline void PrintTo(const Change& change, std::ostream* out) {
    *out << fmt::format("{{{} \"{}\" {} -> {}}}", change.number, change.name,
                        change.before ? std::to_string(*change.before) : std::string("none"), change.after);
}

inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    static const char* const kinds[] = {"coloured", "refused", "stopped"};
    *out << kinds[static_cast<int>(outcome.kind)] << (outcome.readBack ? " (read back)" : "") << " [";
    for (const auto& change : outcome.changes) PrintTo(change, out);
    *out << "] left alone [";
    for (const auto& track : outcome.leftAlone) *out << track.number << ":" << static_cast<int>(track.why) << " ";
    *out << "] \"" << outcome.summary() << "\"";
}

}  // namespace tavrel::LogicTrackColor

namespace tavrel::test {

class HandLogic : public ::testing::Test {
protected:
    using Node = platform::MemoryAXNode::Ptr;
    using ScreenRect = platform::ScreenRect;
    using ScreenPoint = platform::ScreenPoint;

    static constexpr int32_t pid = 4242;
    static constexpr double rowTop = 60;
    static constexpr double rowHeight = 32;
    static constexpr double swatchSize = 18;
    static constexpr double swatchGap = 4;
    static constexpr int columns = 16;
    static inline const ScreenRect mainFrame{{0, 25}, {800, 600}};
    static inline const ScreenRect colourFrame{{480, 100}, {16 * 22 + 20, 7 * 22 + 30}};
    static constexpr uint32_t background = 0x1E1E1E;

    struct Track {
        std::string name;
        int colour = 0;
        Node row;
        bool selected() const { return row->getAs<bool>("AXSelected") == true; }
    };

    void SetUp() override {
        LogicLocale::resetForTests();
        TracksAreaMenus::resetForTests();
        Stopwatch::reset();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        Verify::resetForTests();
        FolderKeeper::resetForTests();
        LogicTrackColor::forgetPalette();
        LogicTrackColor::resetEachColourForTests();

        server->setPermission(true);
        server->setScale(1);
        platform::setWindowServer(server);
        platform::setEventPoster(poster);
        poster->setHandler([this](const platform::InputEvent& event) { mouse(event); });
        workspace.addLogic(pid);

        tree.app->set("AXFrontmost", true);
        main = tree.app->addChild(platform::MemoryAXNode::make("AXWindow"));
        main->set("AXTitle", "Song - Tracks").frame(mainFrame);
        tree.app->set("AXMainWindow", main->element());
        listWindows();
        auto area = main->addChild(platform::MemoryAXNode::make("AXScrollArea"));
        header = area->addChild(platform::MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header").set("AXSelectedChildren", std::vector<platform::AXElement>{});
        header->onSet("AXSelectedChildren", [this](const platform::AXValue& value) {
            const auto* chosen = value.as<std::vector<platform::AXElement>>();
            if (!chosen) return platform::AXError::illegalArgument;
            std::set<int> numbers;
            for (auto& [number, track] : tracks) {
                const bool on = std::ranges::find(*chosen, track.row->element()) != chosen->end();
                track.row->set("AXSelected", on);
                if (on) numbers.insert(number);
            }
            selections.push_back(numbers);
            return platform::AXError::success;
        });

        mainID = server->addWindow(windowInfo(mainFrame));
        server->setRenderer(mainID, [this](platform::WindowImage& image) { drawMain(image); });

        auto trackMenu = tree.top("Track");
        assignColour = MenuTree::item(trackMenu, "Assign Track Color\u2026");
        assignColour->onAction("AXPress", [this] {
            ++openings;
            if (opens) openColourWindow();
            return platform::AXError::success;
        });
        auto edit = tree.top("Edit");
        deselectAll = MenuTree::item(MenuTree::item(edit, "Select"), "Deselect All");
        deselectAll->onAction("AXPress", [this] {
            for (auto& [number, track] : tracks) track.row->set("AXSelected", false);
            return platform::AXError::success;
        });
    }

    void TearDown() override {
        platform::resetEventPoster();
        platform::resetWindowServer();
        LogicTrackColor::forgetPalette();
        LogicTrackColor::resetEachColourForTests();
        Verify::resetForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        FolderKeeper::resetForTests();
        Stopwatch::reset();
    }

    // --- The session --------------------------------------------------------

    // A track with a row on screen, at the next place down the list.
    void addTrack(int number, const std::string& name, int colour) {
        auto row = header->addChild(platform::MemoryAXNode::make("AXLayoutItem"));
        row->set("AXDescription", fmt::format("Track {} \u201C{}\u201D", number, name)).set("AXSelected", false);
        row->frame({{0, rowTop + rowHeight * static_cast<double>(tracks.size())}, {300, rowHeight - 1}});
        tracks[number] = Track{name, colour, row};
    }

    // The list a run reaches tracks through: every track, all on screen.
    std::shared_ptr<MemoryTrackListSurface> surface(std::vector<int> extraNumbers = {}) {
        std::vector<MemoryTrack> listed;
        auto add = [&](int number, std::string name) {
            MemoryTrack track;
            track.number = number;
            track.name = std::move(name);
            listed.push_back(std::move(track));
        };
        for (const auto& [number, track] : tracks) add(number, track.name);
        for (int number : extraNumbers) add(number, fmt::format("Extra {}", number));
        std::ranges::sort(listed, {}, &MemoryTrack::number);
        MemoryTrackListSurface::Options options;
        options.pageSize = static_cast<int>(listed.size()) + 1;
        return std::make_shared<MemoryTrackListSurface>(std::move(listed), options);
    }

    static int paletteColour(int index) {
        return TrackColors::table(DAWKind::logic).at(static_cast<std::size_t>(index));
    }

    // The swatches as the colour window shows them, for hand-made reads.
    static LogicTrackColor::Swatches swatches() {
        LogicTrackColor::Swatches out;
        const auto& table = TrackColors::table(DAWKind::logic);
        for (std::size_t i = 0; i < table.size(); ++i)
            out.push_back({static_cast<int>(i), swatchRect(static_cast<int>(i)), LogicTrackColor::rgbOf(table[i])});
        return out;
    }

    static ScreenRect swatchRect(int index) {
        const double x = colourFrame.minX() + 10 + (index % columns) * (swatchSize + swatchGap);
        const double y = colourFrame.minY() + 25 + (index / columns) * (swatchSize + swatchGap);
        return {{x, y}, {swatchSize, swatchSize}};
    }

    int colourOf(int number) const { return tracks.at(number).colour; }

    // --- Logic's behaviour ----------------------------------------------------

    platform::WindowInfo windowInfo(ScreenRect bounds) const {
        platform::WindowInfo info;
        info.ownerPid = pid;
        info.ownerName = "Logic Pro";
        info.bounds = bounds;
        return info;
    }

    void listWindows() {
        std::vector<platform::AXElement> windows;
        if (colourWindow) windows.push_back(colourWindow->element());
        windows.push_back(main->element());
        tree.app->set("AXWindows", windows);
    }

    void drawMain(platform::WindowImage& image) const {
        auto paint = [&](ScreenRect rect, int rgb) {
            image.fill(rect, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                       static_cast<uint8_t>(rgb));
        };
        paint(mainFrame, background);
        for (const auto& [number, track] : tracks) {
            const auto frame = track.row->getAs<platform::AXPoint>("AXPosition");
            if (!frame) continue;
            paint({{frame->x, frame->y}, {300, rowHeight - 1}}, track.selected() ? 0x4F4F4F : 0x3A3A3A);
            paint({{frame->x, frame->y}, {10, rowHeight - 1}}, track.colour);
        }
    }

    void openColourWindow() {
        if (colourWindow) return;
        colourWindow = tree.app->addChild(platform::MemoryAXNode::make("AXWindow"));
        colourWindow->set("AXTitle", "Color").frame(colourFrame);
        auto close = colourWindow->addChild(platform::MemoryAXNode::make("AXButton"));
        close->set("AXDescription", "close").frame({{colourFrame.minX() + 4, colourFrame.minY() + 4}, {12, 12}});
        close->onAction("AXPress", [this] {
            closeColourWindow();
            return platform::AXError::success;
        });
        auto grid = colourWindow->addChild(platform::MemoryAXNode::make("AXGroup"));
        const auto count = static_cast<int>(TrackColors::table(DAWKind::logic).size());
        for (int i = 0; i < count; ++i) grid->addChild(platform::MemoryAXNode::make("AXButton"))->frame(swatchRect(i));
        listWindows();
        colourID = server->addWindow(windowInfo(colourFrame));
        server->setRenderer(colourID, [](platform::WindowImage& image) {
            image.fill(colourFrame, 0x28, 0x28, 0x28);
            const auto& table = TrackColors::table(DAWKind::logic);
            for (std::size_t i = 0; i < table.size(); ++i) {
                const int rgb = table[i];
                image.fill(swatchRect(static_cast<int>(i)), static_cast<uint8_t>(rgb >> 16),
                           static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
            }
        });
    }

    void closeColourWindow() {
        if (!colourWindow) return;
        colourWindow->destroy();
        colourWindow.reset();
        server->removeWindow(colourID);
        listWindows();
    }

    void mouse(const platform::InputEvent& event) {
        if (event.type != platform::InputEventType::leftMouseUp || !colourWindow) return;
        for (int i = 0; i < static_cast<int>(TrackColors::table(DAWKind::logic).size()); ++i) {
            if (!swatchRect(i).contains(event.location)) continue;
            clicked.push_back(i);
            if (onClick) onClick(i);
            if (deadSwatches.contains(i)) return;
            if (ignoredClicks > 0) {
                --ignoredClicks;
                return;
            }
            for (auto& [number, track] : tracks)
                if (track.selected()) track.colour = paints.value_or(paletteColour(i));
            return;
        }
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    ScopedWorkspace workspace;
    std::shared_ptr<platform::MemoryWindowServer> server = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<platform::RecordingEventPoster> poster = std::make_shared<platform::RecordingEventPoster>();
    MenuTree tree{*ax, pid};
    Node main, header, assignColour, deselectAll, colourWindow;
    uint32_t mainID = 0, colourID = 0;
    std::map<int, Track> tracks;

    // Knobs.
    bool opens = true;           // the menu item opens the colour window
    int ignoredClicks = 0;       // the first swatch clicks change nothing
    std::set<int> deadSwatches;  // clicks on these change nothing
    std::optional<int> paints;   // clicks paint this instead of the swatch's colour
    std::function<void(int swatch)> onClick;

    // What happened.
    int openings = 0;
    std::vector<int> clicked;               // swatch indexes, in order
    std::vector<std::set<int>> selections;  // every selection written through the header
};

}  // namespace tavrel::test
