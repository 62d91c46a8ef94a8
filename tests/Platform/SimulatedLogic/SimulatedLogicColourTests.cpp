// The colour window and its swatches, the regions on the tracks' lanes, and
// the tracks area's menus with the region commands, read and driven only
// through raw platform calls.

#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "RawReads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;

class SimulatedLogicColourTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic{ax, windows, events};
    // A palette of the test's own: 30 distinct colours.
    std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 30; ++i) out.push_back(0x100000 * (i % 8 + 2) + 0x1800 * (i / 8 + 1) + 7 * i);
        return out;
    }();

    AXElement app() { return ax.application(logic.pid()); }
    AXElement mainWindow() { return element(app(), "AXMainWindow"); }
    static std::optional<ScreenRect> frameOf(const AXElement& e) {
        auto position = read(e, "AXPosition");
        auto size = read(e, "AXSize");
        if (!position || !size || !position->is<AXPoint>() || !size->is<AXSize>()) return std::nullopt;
        return ScreenRect{*position->as<AXPoint>(), *size->as<AXSize>()};
    }
    static ScreenPoint centre(const ScreenRect& r) {
        return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
    }
    AXElement item(const std::vector<std::string>& path) { return menuItem(app(), path); }
    AXElement described(const AXElement& root, std::string_view role, std::string_view description) {
        return find(root, [&](const AXElement& e) {
                   return text(e, "AXRole") == role && text(e, "AXDescription") == description;
               })
            .value_or(AXElement());
    }
    AXElement header() { return described(mainWindow(), "AXGroup", "Tracks header"); }
    AXElement row(int number) {
        const auto prefix = "Track " + std::to_string(number) + " ";
        for (const auto& child : kids(header()))
            if (text(child, "AXDescription").starts_with(prefix)) return child;
        return AXElement();
    }
    AXElement colourWindow() {
        for (const auto& w : elements(app(), "AXWindows"))
            if (text(w, "AXTitle") == "Color") return w;
        return AXElement();
    }
    // The window's buttons in walk order, parent first, 5 levels deep.
    static void buttons(const AXElement& e, int depth, std::vector<AXElement>& out) {
        if (depth > 5) return;
        if (depth > 0 && text(e, "AXRole") == "AXButton" && text(e, "AXDescription") != "close") out.push_back(e);
        for (const auto& child : kids(e)) buttons(child, depth + 1, out);
    }
    std::optional<WindowInfo> listed(std::string_view title) {
        for (const auto& info : windows.windows())
            if (info.title == title) return info;
        return std::nullopt;
    }
    void click(ScreenPoint at, uint64_t flags = 0) {
        events.post(InputEvent::mouse(InputEventType::leftMouseDown, at).withFlags(flags));
        events.post(InputEvent::mouse(InputEventType::leftMouseUp, at).withFlags(flags));
    }
    static uint32_t rgbAt(const WindowImage& image, ScreenPoint p) {
        auto px = image.pixelAt(p);
        return px ? ((*px)[0] << 16) | ((*px)[1] << 8) | (*px)[2] : 0xFFFFFFFF;
    }
    WindowImage picture(uint32_t windowID) { return *windows.capture(windowID); }
};

// --- The colour window -------------------------------------------------------------

TEST_F(SimulatedLogicColourTest, AssignTrackColorOpensAFloatingWindowOfSwatchesDrawnInThePalette) {
    logic.addTrack("Kick");
    logic.setColourWindow({.palette = palette, .columns = 8});
    logic.install();
    windows.setPermission(true);
    const auto assign = item({"Track", "Assign Track Color\u2026"});
    ASSERT_TRUE(assign);
    EXPECT_EQ(text(assign, "AXMenuItemCmdChar"), "c");
    EXPECT_FALSE(colourWindow());

    ASSERT_EQ(assign.performAction("AXPress"), AXError::success);
    const auto window = colourWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(text(window, "AXSubrole"), "AXFloatingWindow");
    // Floating: listed in front of the project window, never main or focused.
    const auto info = listed("Color");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ownerPid, logic.pid());
    EXPECT_EQ(info->layer, 3);
    EXPECT_EQ(windows.windows().front().windowID, info->windowID);
    EXPECT_EQ(text(element(app(), "AXFocusedWindow"), "AXTitle"), "Untitled - Tracks");
    EXPECT_EQ(info->bounds, *frameOf(window));

    // The close button comes first; every other button is a swatch, in
    // palette order, row by row on a regular grid.
    EXPECT_EQ(text(kids(window).front(), "AXDescription"), "close");
    std::vector<AXElement> swatches;
    buttons(window, 0, swatches);
    ASSERT_EQ(swatches.size(), palette.size());
    const auto first = *frameOf(swatches[0]);
    const auto pitchX = frameOf(swatches[1])->minX() - first.minX();
    const auto pitchY = frameOf(swatches[8])->minY() - first.minY();
    EXPECT_GT(pitchX, first.size.width - 0.01);
    EXPECT_DOUBLE_EQ(frameOf(swatches[8])->minX(), first.minX());
    const auto image = picture(info->windowID);
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        const auto f = *frameOf(swatches[i]);
        EXPECT_DOUBLE_EQ(f.minX(), first.minX() + static_cast<double>(i % 8) * pitchX) << i;
        EXPECT_DOUBLE_EQ(f.minY(), first.minY() + static_cast<double>(i / 8) * pitchY) << i;
        EXPECT_EQ(rgbAt(image, centre(f)), palette[i]) << i;
        EXPECT_EQ(logic.swatchFrame(static_cast<int>(i)), f);
    }

    // Asked again while open: the same window, in front.
    assign.performAction("AXPress");
    EXPECT_EQ(colourWindow(), window);
    EXPECT_EQ(logic.colourWindowOpenings(), 1);

    // The close button takes it away, from the tree and the window list.
    ASSERT_EQ(kids(window).front().performAction("AXPress"), AXError::success);
    EXPECT_FALSE(colourWindow());
    EXPECT_EQ(read(window, "AXTitle"), std::nullopt);
    EXPECT_FALSE(listed("Color"));
    EXPECT_FALSE(logic.colourWindow());

    // A window that takes its time, and one that never comes.
    logic.setColourWindow({.palette = palette, .openDelay = 0.5s, .closeDelay = 0.2s});
    assign.performAction("AXPress");
    EXPECT_FALSE(colourWindow());
    clock->sleep(0.5s);
    ASSERT_TRUE(colourWindow());
    kids(colourWindow()).front().performAction("AXPress");
    EXPECT_TRUE(colourWindow()) << "it goes a moment after the press";
    clock->sleep(0.2s);
    EXPECT_FALSE(colourWindow());
    logic.setColourWindow({.opens = false});
    assign.performAction("AXPress");
    clock->sleep(1s);
    EXPECT_FALSE(colourWindow());
    EXPECT_EQ(logic.colourWindowOpenings(), 2);
}

TEST_F(SimulatedLogicColourTest, ClickingASwatchColoursTheSelectedTracksAndTheirHeaderStrips) {
    logic.addTrack("Kick").colour(0x101010);
    logic.addTrack("Snare").colour(0x202020);
    logic.addTrack("Bass").colour(0x303030);
    logic.setColourWindow({.palette = palette});
    logic.install();
    windows.setPermission(true);
    ASSERT_EQ(header().setAttribute("AXSelectedChildren", std::vector<AXElement>{row(1), row(3)}), AXError::success);
    item({"Track", "Assign Track Color\u2026"}).performAction("AXPress");
    std::vector<AXElement> swatches;
    buttons(colourWindow(), 0, swatches);
    ASSERT_EQ(swatches.size(), palette.size());
    const auto at = [&](std::size_t i) { return centre(*frameOf(swatches[i])); };

    // Swatches take clicks, not presses; a press released elsewhere clicks nothing.
    EXPECT_EQ(swatches[5].performAction("AXPress"), AXError::actionUnsupported);
    events.post(InputEvent::mouse(InputEventType::leftMouseDown, at(5)));
    events.post(InputEvent::mouse(InputEventType::leftMouseUp, at(6)));
    EXPECT_EQ(logic.trackColour(1), 0x101010u);

    click(at(5));
    EXPECT_EQ(logic.trackColour(1), palette[5]);
    EXPECT_EQ(logic.trackColour(2), 0x202020u);
    EXPECT_EQ(logic.trackColour(3), palette[5]);
    EXPECT_EQ(logic.undoTitle(), "Undo Track Color");
    EXPECT_TRUE(colourWindow()) << "the window stays open after a click";
    auto image = picture(logic.windowID());
    for (int n : {1, 2, 3}) {
        const auto strip = ScreenPoint{frameOf(row(n))->minX() + 5, centre(*frameOf(row(n))).y};
        EXPECT_EQ(rgbAt(image, strip), *logic.trackColour(n)) << n;
    }
    item({"Edit", "Undo Track Color"}).performAction("AXPress");
    EXPECT_EQ(logic.trackColour(1), 0x101010u);
    EXPECT_EQ(logic.trackColour(3), 0x303030u);

    // A window that ignores the first click and paints late.
    logic.setColourWindow({.palette = palette, .paintDelay = 0.3s, .ignoredClicks = 1});
    click(at(7));
    clock->sleep(0.5s);
    EXPECT_EQ(logic.trackColour(1), 0x101010u);
    click(at(7));
    EXPECT_EQ(logic.trackColour(1), 0x101010u);
    clock->sleep(0.3s);
    EXPECT_EQ(logic.trackColour(1), palette[7]);

    // Another application's window over the swatch takes the click.
    const auto covered = at(9);
    windows.addWindow({0, 777, "Other", "Cover", {{covered.x - 20, covered.y - 20}, {40, 40}}, 1, 0, true});
    click(covered);
    EXPECT_EQ(logic.trackColour(1), palette[7]);
}

// --- Regions ---------------------------------------------------------------------------

TEST_F(SimulatedLogicColourTest, LanesBesideTheRowsHoldTheRegionsWithNamesFramesAndColours) {
    logic.addTrack("Kick").colour(0xC03020).regions(2);
    logic.addTrack("Bass").colour(0x2050D0);
    logic.trackNamed("Bass").addRegion({.name = "Bass DI", .start = 40, .length = 120, .colour = 0x11AA55});
    logic.trackNamed("Bass").addRegion({.start = 200, .length = 60, .muted = true, .selected = true});
    logic.install();
    windows.setPermission(true);

    auto lane = described(mainWindow(), "AXLayoutArea", "Track 2 \u201CBass\u201D");
    ASSERT_TRUE(lane);
    const auto laneFrame = *frameOf(lane);
    EXPECT_DOUBLE_EQ(laneFrame.minY(), frameOf(row(2))->minY());
    EXPECT_GE(laneFrame.minX(), frameOf(row(2))->maxX());
    const auto regions = kids(lane);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(text(regions[0], "AXRole"), "AXLayoutItem");
    EXPECT_EQ(text(regions[0], "AXDescription"), "Bass DI");
    EXPECT_EQ(text(regions[1], "AXDescription"), "Bass, muted");
    EXPECT_EQ(flag(regions[0], "AXSelected"), false);
    EXPECT_EQ(flag(regions[1], "AXSelected"), true);
    EXPECT_EQ(regions[0].isAttributeSettable("AXSelected"), true);
    const auto bassDI = *frameOf(regions[0]);
    EXPECT_DOUBLE_EQ(bassDI.minX(), laneFrame.minX() + 40);
    EXPECT_DOUBLE_EQ(bassDI.size.width, 120);
    EXPECT_GT(bassDI.minY(), laneFrame.minY());
    EXPECT_LT(bassDI.maxY(), laneFrame.maxY());
    const auto kick = kids(described(mainWindow(), "AXLayoutArea", "Track 1 \u201CKick\u201D"));
    ASSERT_EQ(kick.size(), 2u);
    EXPECT_EQ(text(kick[1], "AXDescription"), "Kick");
    EXPECT_DOUBLE_EQ(frameOf(kick[1])->minX() - frameOf(kick[0])->minX(), 90);

    // The picture: a bar in the region's colour along its top (grey while
    // muted); a region added without a colour takes its track's.
    const auto image = picture(logic.windowID());
    const auto topStrip = [](const ScreenRect& r) { return ScreenPoint{r.minX() + r.size.width / 2, r.minY() + 2}; };
    EXPECT_EQ(rgbAt(image, topStrip(bassDI)), 0x11AA55u);
    EXPECT_EQ(rgbAt(image, topStrip(*frameOf(kick[0]))), 0xC03020u);
    EXPECT_NE(rgbAt(image, topStrip(*frameOf(regions[1]))), 0x2050D0u);
    EXPECT_EQ(logic.regions(2).at(1).colour, 0x2050D0u);

    // Retitling a region shows in the tree; the element stays the same.
    logic.trackNamed("Bass").editRegion(0, [](SimulatedRegion& r) { r.name = "Bass Amp"; });
    EXPECT_EQ(text(regions[0], "AXDescription"), "Bass Amp");
}

TEST_F(SimulatedLogicColourTest, RegionsAreSelectedByClickWithTheirTracksAndByTheMenus) {
    logic.addTrack("Kick").regions(2);
    logic.addTrack("Snare").regions(1);
    logic.addTrack("Bass").regions(2);
    logic.install();
    auto selectedRegions = [&] {
        std::vector<std::pair<int, std::size_t>> out;
        for (int n = 1; n <= 3; ++n) {
            const auto regions = logic.regions(n);
            for (std::size_t i = 0; i < regions.size(); ++i)
                if (regions[i].selected) out.emplace_back(n, i);
        }
        return out;
    };
    using Picked = std::vector<std::pair<int, std::size_t>>;

    // A click selects the region alone and makes its track the selected one;
    // Shift adds; a click on an empty place of a lane clears.
    click(centre(*logic.regionFrame(3, 1)));
    EXPECT_EQ(selectedRegions(), (Picked{{3, 1}}));
    EXPECT_EQ(logic.selectedNumbers(), std::vector<int>{3});
    click(centre(*logic.regionFrame(1, 0)), ModifierFlag::shift);
    EXPECT_EQ(selectedRegions(), (Picked{{1, 0}, {3, 1}}));
    const auto lane = *logic.regionFrame(2, 0);
    click({lane.maxX() + 100, lane.minY() + 5});
    EXPECT_TRUE(selectedRegions().empty());

    // Selecting tracks selects exactly their regions, unless Logic is set otherwise.
    struct Case {
        SimulatedLogic::RegionsFollow follow;
        Picked expected;
    };
    const Case cases[] = {
        {SimulatedLogic::RegionsFollow::exactly, {{1, 0}, {1, 1}, {3, 0}, {3, 1}}},
        {SimulatedLogic::RegionsFollow::adding, {{1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}}},
        {SimulatedLogic::RegionsFollow::never, {{2, 0}}},
    };
    for (const auto& c : cases) {
        logic.setRegionsFollowTracks(c.follow);
        item({"Edit", "Select", "Deselect All"}).performAction("AXPress");
        logic.track(2).editRegion(0, [](SimulatedRegion& r) { r.selected = true; });
        header().setAttribute("AXSelectedChildren", std::vector<AXElement>{row(1), row(3)});
        EXPECT_EQ(selectedRegions(), c.expected) << static_cast<int>(c.follow);
    }

    // Edit › Select All selects every region; Deselect All clears regions and tracks.
    item({"Edit", "Select All"}).performAction("AXPress");
    EXPECT_EQ(selectedRegions().size(), 5u);
    item({"Edit", "Select", "Deselect All"}).performAction("AXPress");
    EXPECT_TRUE(selectedRegions().empty());
    EXPECT_TRUE(logic.selectedNumbers().empty());

    // Regions whose selection Logic will not let be set from outside.
    logic.setRegionSelectionSettable(false);
    const auto region = kids(described(mainWindow(), "AXLayoutArea", "Track 1 \u201CKick\u201D")).at(0);
    EXPECT_EQ(region.isAttributeSettable("AXSelected"), false);
    EXPECT_NE(region.setAttribute("AXSelected", true), AXError::success);
    EXPECT_TRUE(selectedRegions().empty());
}

// --- The tracks area's menus and the region commands ----------------------------------------

TEST_F(SimulatedLogicColourTest, TracksAreaCommandsColourAndNameTheSelectedRegions) {
    logic.addTrack("Kick").colour(0xC03020);
    logic.addTrack("Bass").colour(0x2050D0);
    logic.track(1).addRegion({.name = "Audio 1", .colour = 0x777777});
    logic.track(1).addRegion({.name = "Audio 2", .start = 100, .colour = 0x777777});
    logic.track(2).addRegion({.name = "Take 3", .colour = 0x888888});
    logic.setTracksAreaMenus({.commandDelay = 0.4s});
    std::vector<bool> pressed;  // true for the colour command
    logic.onRegionCommand([&](bool colour) { pressed.push_back(colour); });
    logic.install();
    std::vector<std::string> notices;
    auto observer = ax.makeObserver(logic.pid(), [&](const AXElement& e, const std::string& notification) {
        notices.push_back(notification + " " + text(e, "AXRole"));
    });
    ASSERT_TRUE(observer);
    (*observer)->add(app(), "AXMenuOpened");
    (*observer)->add(app(), "AXMenuClosed");

    const auto functions = find(mainWindow(), [](const AXElement& e) {
        return text(e, "AXRole") == "AXMenuButton" && text(e, "AXTitle") == "Functions";
    });
    ASSERT_TRUE(functions);
    EXPECT_TRUE(find(mainWindow(), [](const AXElement& e) { return text(e, "AXTitle") == "Edit"; }));

    // The command changes the regions selected at the press, a moment later.
    header().setAttribute("AXSelectedChildren", std::vector<AXElement>{row(1)});
    ASSERT_EQ(functions->performAction("AXPress"), AXError::success);
    ax.runLoopSlice(0s);
    EXPECT_EQ(notices, std::vector<std::string>{"AXMenuOpened AXMenu"});
    const auto menu = kids(*functions).at(0);
    const auto command = titled(menu, "AXMenuItem", "Color Regions/Cells by Track Color");
    ASSERT_TRUE(command);
    ASSERT_EQ(command.performAction("AXPress"), AXError::success);
    EXPECT_EQ(read(menu, "AXRole"), std::nullopt) << "a pick closes the menu";
    EXPECT_EQ(logic.regions(1).at(0).colour, 0x777777u);
    clock->sleep(0.4s);
    EXPECT_EQ(logic.regions(1).at(0).colour, 0xC03020u);
    EXPECT_EQ(logic.regions(1).at(1).colour, 0xC03020u);
    EXPECT_EQ(logic.regions(2).at(0).colour, 0x888888u);
    EXPECT_EQ(logic.undoTitle(), "Undo Color Regions by Track Color");
    EXPECT_EQ(logic.regionCommandCount(), 1);

    // Naming, found in a submenu-free Functions menu as well.
    functions->performAction("AXPress");
    titled(kids(*functions).at(0), "AXMenuItem", "Name Regions/Cells by Track Name").performAction("AXPress");
    clock->sleep(0.4s);
    EXPECT_EQ(logic.regions(1).at(1).name, "Kick");
    EXPECT_EQ(logic.regions(2).at(0).name, "Take 3");
    item({"Edit", "Undo Name Regions by Track Name"}).performAction("AXPress");
    EXPECT_EQ(logic.regions(1).at(1).name, "Audio 2");
    EXPECT_EQ(pressed, (std::vector<bool>{true, false}));

    // Edit › Select › All in the tracks area's own Edit menu selects every region.
    const auto edit = find(mainWindow(), [](const AXElement& e) {
        return text(e, "AXRole") == "AXMenuButton" && text(e, "AXTitle") == "Edit";
    });
    edit->performAction("AXPress");
    const auto select = titled(kids(*edit).at(0), "AXMenuItem", "Select");
    ASSERT_EQ(titles(menuItems(select)).front(), "All");
    menuItems(select).front().performAction("AXPress");
    EXPECT_TRUE(std::ranges::all_of(logic.regions(2), &SimulatedRegion::selected));

    // Cancelling closes with a notification; a press on the button of an open menu closes it too.
    ax.runLoopSlice(0s);
    notices.clear();
    functions->performAction("AXPress");
    kids(*functions).at(0).performAction("AXCancel");
    functions->performAction("AXPress");
    functions->performAction("AXPress");
    EXPECT_TRUE(kids(*functions).empty());
    ax.runLoopSlice(0s);
    // (Delivered once the menus are gone: their elements read nothing any more.)
    EXPECT_EQ(notices, (std::vector<std::string>{"AXMenuOpened ", "AXMenuClosed ", "AXMenuOpened ", "AXMenuClosed "}));

    // A Logic whose menu buttons open only on AXShowMenu, under the
    // application, and whose Functions menu lacks the commands.
    logic.setTracksAreaMenus({.colourCommand = "", .nameCommand = "", .pressOpens = false, .underApplication = true});
    const auto button = *find(mainWindow(), [](const AXElement& e) {
        return text(e, "AXRole") == "AXMenuButton" && text(e, "AXTitle") == "Functions";
    });
    EXPECT_EQ(button.performAction("AXPress"), AXError::success);
    EXPECT_TRUE(kids(button).empty());
    EXPECT_EQ(button.performAction("AXShowMenu"), AXError::success);
    const auto appKids = kids(app());
    const auto appMenu = std::ranges::find(appKids, "AXMenu", [](const AXElement& e) { return text(e, "AXRole"); });
    ASSERT_NE(appMenu, appKids.end());
    EXPECT_EQ(titles(kids(*appMenu)), (std::vector<std::string>{"", "Quantize"}));
}

}  // namespace
}  // namespace tavrel::platform
