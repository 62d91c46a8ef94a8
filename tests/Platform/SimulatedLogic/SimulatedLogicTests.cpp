#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;

// Reads the simulated Logic only the way a driver reads the real one: raw
// accessibility calls, posted events and window captures.
// A list that shows every change at once, for tests about something else.
const SimulatedLogic::ListMotion instantList{Seconds{0}, Seconds{0}, Seconds{0}};

class SimulatedLogicTest : public ::testing::Test {
protected:
    struct Row {
        int number = 0;
        std::string description;
        bool onScreen = false;
        AXElement element;
    };

    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic{ax, windows, events};

    static std::optional<AXValue> read(const AXElement& e, std::string_view attribute) {
        auto value = e.copyAttribute(attribute);
        return value ? std::optional(*value) : std::nullopt;
    }
    static std::string text(const AXElement& e, std::string_view attribute) {
        auto value = read(e, attribute);
        return value && value->is<std::string>() ? *value->as<std::string>() : "";
    }
    static std::optional<double> number(const AXElement& e, std::string_view attribute = "AXValue") {
        auto value = read(e, attribute);
        if (!value || !value->is<double>()) return std::nullopt;
        return *value->as<double>();
    }
    static std::optional<bool> flag(const AXElement& e, std::string_view attribute) {
        auto value = read(e, attribute);
        if (!value || !value->is<bool>()) return std::nullopt;
        return *value->as<bool>();
    }
    static std::vector<AXElement> kids(const AXElement& e) {
        auto value = read(e, "AXChildren");
        return value && value->is<std::vector<AXElement>>() ? *value->as<std::vector<AXElement>>()
                                                            : std::vector<AXElement>{};
    }
    static std::optional<AXRect> frame(const AXElement& e) {
        auto position = read(e, "AXPosition");
        auto size = read(e, "AXSize");
        if (!position || !size || !position->is<AXPoint>() || !size->is<AXSize>()) return std::nullopt;
        return AXRect{*position->as<AXPoint>(), *size->as<AXSize>()};
    }
    static std::optional<AXElement> find(const AXElement& root, const std::function<bool(const AXElement&)>& test,
                                         int depth = 12) {
        if (test(root)) return root;
        if (depth == 0) return std::nullopt;
        for (const auto& child : kids(root))
            if (auto found = find(child, test, depth - 1)) return found;
        return std::nullopt;
    }
    static std::optional<AXElement> childWith(const AXElement& e, std::string_view role, std::string_view description) {
        for (const auto& child : kids(e))
            if (text(child, "AXRole") == role && text(child, "AXDescription") == description) return child;
        return std::nullopt;
    }

    AXElement mainWindow() {
        auto window = read(ax.application(logic.pid()), "AXMainWindow");
        return window && window->is<AXElement>() ? *window->as<AXElement>() : AXElement();
    }
    AXElement header() {
        auto found = find(mainWindow(), [](const AXElement& e) {
            return text(e, "AXRole") == "AXGroup" && text(e, "AXDescription") == "Tracks header";
        });
        return found.value_or(AXElement());
    }
    // The held rows, with onScreen judged by the row's middle against the
    // scroll area around the header.
    std::vector<Row> rows() {
        const auto group = header();
        auto parent = read(group, "AXParent");
        const auto area = frame(*parent->as<AXElement>());
        std::vector<Row> out;
        for (const auto& child : kids(group)) {
            Row row;
            row.element = child;
            row.description = text(child, "AXDescription");
            row.number = std::stoi(row.description.substr(6));
            const auto f = frame(child);
            const double middle = f->origin.y + f->size.height / 2;
            row.onScreen = middle >= area->origin.y && middle <= area->origin.y + area->size.height;
            out.push_back(row);
        }
        return out;
    }
    std::vector<int> numbers(bool onScreenOnly = false) {
        std::vector<int> out;
        for (const auto& row : rows())
            if (!onScreenOnly || row.onScreen) out.push_back(row.number);
        return out;
    }
    AXElement triangleOf(int trackNumber) {
        for (const auto& row : rows())
            if (row.number == trackNumber)
                for (const auto& child : kids(row.element))
                    if (text(child, "AXRole") == "AXDisclosureTriangle") return child;
        return AXElement();
    }
    AXElement menuItem(const std::string& menu, std::size_t index) {
        auto bar = read(ax.application(logic.pid()), "AXMenuBar");
        for (const auto& barItem : kids(*bar->as<AXElement>()))
            if (text(barItem, "AXTitle") == menu) return kids(kids(barItem).at(0)).at(index);
        return AXElement();
    }
    void click(ScreenPoint at, uint64_t flags = 0) {
        events.post(InputEvent::mouse(InputEventType::leftMouseDown, at).withFlags(flags));
        events.post(InputEvent::mouse(InputEventType::leftMouseUp, at).withFlags(flags));
    }
};

TEST_F(SimulatedLogicTest, WindowAndRowsReadAsLogicPresentsThem) {
    logic.setProjectName("Song");
    logic.setProjectPath("/Users/me/Music/Song.logicx");
    logic.addTrack("Kick").muted().selected();
    logic.addStack("Drums", {"Snare", "Hat"});
    logic.addTrack("Bass").soloed().recordEnabled().hasFocus();
    logic.addTrack("Odd").description("Track 6");
    logic.install();

    const auto window = mainWindow();
    EXPECT_EQ(text(window, "AXRole"), "AXWindow");
    EXPECT_EQ(text(window, "AXTitle"), "Song - Tracks");
    EXPECT_EQ(text(window, "AXDocument"), "file:///Users/me/Music/Song.logicx/");
    EXPECT_EQ(flag(ax.application(logic.pid()), "AXFrontmost"), true);

    // The shut stack hides 3 and 4; numbers count every track.
    const auto held = rows();
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(held[0].description, "Track 1 \u201CKick\u201D");
    EXPECT_EQ(held[1].description, "Track 2 \u201CDrums\u201D");
    EXPECT_EQ(held[2].description, "Track 5 \u201CBass\u201D");
    EXPECT_EQ(held[3].description, "Track 6");
    EXPECT_EQ(number(triangleOf(2)), 0.0);
    EXPECT_FALSE(triangleOf(1));

    auto value = [&](const Row& row, std::string_view role, std::string_view description) {
        auto control = childWith(row.element, role, description);
        return control ? number(*control) : std::nullopt;
    };
    EXPECT_EQ(value(held[0], "AXCheckBox", "Mute"), 1.0);
    EXPECT_EQ(value(held[0], "AXCheckBox", "Solo"), 0.0);
    EXPECT_EQ(value(held[2], "AXCheckBox", "Solo"), 1.0);
    EXPECT_EQ(value(held[2], "AXCheckBox", "Record Enable"), 1.0);
    EXPECT_EQ(value(held[2], "AXRadioButton", "Has Focus"), 1.0);
    EXPECT_EQ(value(held[1], "AXCheckBox", "Record Enable"), std::nullopt);  // stacks record nothing
    EXPECT_EQ(flag(held[0].element, "AXSelected"), true);
    EXPECT_EQ(flag(held[2].element, "AXSelected"), false);
    auto field = childWith(held[2].element, "AXTextField", "Bass");
    ASSERT_TRUE(field);
    EXPECT_EQ(text(*field, "AXValue"), "Bass");
}

TEST_F(SimulatedLogicTest, PagingKeepsHeldRowsCoherentAndRetiresLeftRows) {
    logic.setListMotion(instantList);
    for (int i = 1; i <= 40; ++i) logic.addTrack("T" + std::to_string(i));
    logic.setVisibleRows(10);
    logic.install();
    const auto area = *frame(*read(header(), "AXParent")->as<AXElement>());
    const auto scrollArea = *read(header(), "AXParent")->as<AXElement>();

    // Held rows are a run of numbers with frames one under the other; only
    // the visible page reads on screen.
    auto checkCoherent = [&](int firstOnScreen) {
        const auto held = rows();
        for (std::size_t i = 1; i < held.size(); ++i) {
            EXPECT_EQ(held[i].number, held[i - 1].number + 1);
            EXPECT_DOUBLE_EQ(frame(held[i].element)->origin.y, frame(held[i - 1].element)->maxY());
        }
        const auto visible = numbers(true);
        ASSERT_FALSE(visible.empty());
        EXPECT_EQ(visible.front(), firstOnScreen);
        EXPECT_EQ(visible.size(), 10u);
        EXPECT_LE(held.size(), 16u);
    };

    checkCoherent(1);
    EXPECT_EQ(numbers().front(), 1);
    const auto firstRow = rows().front().element;
    EXPECT_EQ(scrollArea.performAction("AXScrollDownByPage"), AXError::success);
    checkCoherent(11);
    EXPECT_EQ(numbers().front(), 8);  // three held above the page
    EXPECT_EQ(firstRow.copyAttribute("AXDescription").error(), AXError::invalidUIElement);

    scrollArea.performAction("AXScrollDownByPage");
    scrollArea.performAction("AXScrollDownByPage");
    checkCoherent(31);
    EXPECT_DOUBLE_EQ(frame(rows().back().element)->maxY(), area.maxY());
    EXPECT_EQ(number(*read(scrollArea, "AXVerticalScrollBar")->as<AXElement>()), 1.0);
    scrollArea.performAction("AXScrollDownByPage");  // at the end: nothing moves
    checkCoherent(31);
    EXPECT_EQ(logic.pageMoves(), 3);

    const auto bar = *read(scrollArea, "AXVerticalScrollBar")->as<AXElement>();
    EXPECT_EQ(bar.setAttribute("AXValue", 0.0), AXError::success);
    checkCoherent(1);
    EXPECT_EQ(bar.setAttribute("AXValue", 1.5), AXError::illegalArgument);

    // Two wheel lines down move the list 20 points.
    events.post(InputEvent::scroll(ScrollUnit::line, -2, 0, {area.origin.x + 50, area.origin.y + 50}));
    EXPECT_DOUBLE_EQ(logic.scrollPosition(), 20);

    logic.setScrollable(false);
    scrollArea.performAction("AXScrollUpByPage");
    EXPECT_DOUBLE_EQ(logic.scrollPosition(), 20);
}

TEST_F(SimulatedLogicTest, RenameDuringPagingShowsInTheNextRead) {
    logic.setListMotion(instantList);
    for (int i = 1; i <= 30; ++i) logic.addTrack("T" + std::to_string(i));
    logic.setVisibleRows(10);
    logic.onScroll([&] { logic.track(12).rename("Changed"); });
    logic.install();
    const auto scrollArea = *read(header(), "AXParent")->as<AXElement>();
    scrollArea.performAction("AXScrollDownByPage");
    const auto held = rows();
    auto row = std::ranges::find(held, 12, &Row::number);
    ASSERT_NE(row, held.end());
    EXPECT_EQ(row->description, "Track 12 \u201CChanged\u201D");
}

// By default the list shows a stack opening, a page moving and the hidden
// tracks a moment after it was asked, a small part of the drivers' polling
// windows; a stuck list takes the request and never shows it.
TEST_F(SimulatedLogicTest, TheListTakesItsTimeOrNeverMoves) {
    const SimulatedLogic::ListMotion defaults;
    EXPECT_EQ(defaults.stackDelay, Seconds{0.25});
    EXPECT_EQ(defaults.pageDelay, Seconds{0.1});
    EXPECT_EQ(defaults.hiddenDelay, Seconds{0.25});

    logic.addTrack("Kick").hidden();
    logic.addStack("Drums", {"Snare", "Hat"});
    for (int n = 1; n <= 40; ++n) logic.addTrack("T" + std::to_string(n));
    logic.install();
    EXPECT_EQ(logic.heldNumbers().size(), 15u) << "a screenful and a few rows below";

    struct Case {
        std::string name;
        std::function<void()> ask;
        std::function<bool()> shown;
        std::function<void(SimulatedLogic::ListMotion&)> stick;
        Seconds delay;
    };
    const std::vector<Case> cases{
        {"a stack pressed open", [&] { triangleOf(2).performAction("AXPress"); }, [&] { return logic.stackOpen(2); },
         [](auto& m) { m.stackDelay.reset(); }, defaults.stackDelay.value()},
        {"a page down", [&] { logic.scrollAreaNode()->element().performAction("AXScrollDownByPage"); },
         [&] { return logic.scrollPosition() > 0; }, [](auto& m) { m.pageDelay.reset(); }, defaults.pageDelay.value()},
        {"hidden tracks shown",
         [&] { logic.menus().item({"Track", "Toggle Hide View"})->element().performAction("AXPress"); },
         [&] { return logic.hiddenShown(); }, [](auto& m) { m.hiddenDelay.reset(); }, defaults.hiddenDelay.value()},
    };
    for (const auto& c : cases) {
        SimulatedLogic::ListMotion stuck;
        c.stick(stuck);
        logic.setListMotion(stuck);
        c.ask();
        clock->sleep(Seconds{5});
        EXPECT_FALSE(c.shown()) << c.name << ": stuck";

        logic.setListMotion(defaults);
        c.ask();
        clock->sleep(c.delay - Seconds{0.01});
        EXPECT_FALSE(c.shown()) << c.name << ": not yet";
        clock->sleep(Seconds{0.01});
        EXPECT_TRUE(c.shown()) << c.name;
    }
    EXPECT_EQ(logic.pageMoves(), 1);
}

TEST_F(SimulatedLogicTest, PressingATriangleTogglesTheStackAndUndoRevertsIt) {
    logic.setListMotion(instantList);
    logic.addTrack("Kick");
    logic.addStack("Drums", {"Snare", "Hat"});
    logic.addTrack("Bass");
    logic.install();
    EXPECT_EQ(text(menuItem("Edit", 0), "AXTitle"), "Undo");
    EXPECT_EQ(flag(menuItem("Edit", 0), "AXEnabled"), false);
    EXPECT_EQ(menuItem("Edit", 0).performAction("AXPress"), AXError::cannotComplete);  // nothing to undo

    EXPECT_EQ(triangleOf(2).performAction("AXPress"), AXError::success);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(number(triangleOf(2)), 1.0);
    EXPECT_EQ(text(menuItem("Edit", 0), "AXTitle"), "Undo Close/Disclose Track Stack");
    EXPECT_EQ(logic.toggleCount(), 1);

    EXPECT_EQ(menuItem("Edit", 0).performAction("AXPress"), AXError::success);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 5}));
    EXPECT_FALSE(logic.stackOpen(2));
    EXPECT_EQ(text(menuItem("Edit", 0), "AXTitle"), "Undo");
    EXPECT_EQ(text(menuItem("Edit", 1), "AXTitle"), "Redo Close/Disclose Track Stack");
    EXPECT_EQ(logic.toggleCount(), 1);
    EXPECT_EQ(logic.undoCount(), 1);

    // A stack that will not open takes the press and records nothing.
    logic.track(2).refusesToggle();
    triangleOf(2).performAction("AXPress");
    EXPECT_FALSE(logic.stackOpen(2));
    EXPECT_EQ(logic.undoTitle(), "Undo");
}

TEST_F(SimulatedLogicTest, ClickingATriangleTogglesWithOptionReachingNestedStacks) {
    logic.setListMotion(instantList);
    logic.addStack("Drums", {"Kick"});
    logic.trackNamed("Drums").addStack("Toms", {"Tom 1", "Tom 2"});
    logic.addTrack("Bass");
    logic.install();

    const auto centre = [&](int n) { return *logic.triangleCentre(n); };
    // What answers at the triangle's centre is the triangle itself.
    auto hit = ax.elementAtPosition(ax.application(logic.pid()), centre(1).x, centre(1).y);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, triangleOf(1));

    click(centre(1));
    EXPECT_TRUE(logic.stackOpen(1));
    EXPECT_FALSE(logic.stackOpen(3));
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 6}));
    click(centre(1));
    EXPECT_FALSE(logic.stackOpen(1));

    // Option opens every stack inside; one undo shuts them all again.
    click(centre(1), ModifierFlag::option);
    EXPECT_TRUE(logic.stackOpen(1));
    EXPECT_TRUE(logic.stackOpen(3));
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(logic.undoTitle(), "Undo Close/Disclose Track Stack");
    menuItem("Edit", 0).performAction("AXPress");
    EXPECT_FALSE(logic.stackOpen(1));
    EXPECT_FALSE(logic.stackOpen(3));

    // Option held by the user counts as well; a press released elsewhere does not click.
    events.setModifierFlags(ModifierFlag::option);
    click(centre(1));
    events.setModifierFlags(0);
    EXPECT_TRUE(logic.stackOpen(3));
    events.post(InputEvent::mouse(InputEventType::leftMouseDown, centre(1)));
    events.post(InputEvent::mouse(InputEventType::leftMouseUp, {centre(1).x + 200, centre(1).y}));
    EXPECT_TRUE(logic.stackOpen(1));
    EXPECT_EQ(logic.toggleCount(), 4);
}

TEST_F(SimulatedLogicTest, RowsHeldOffScreenCannotBeClicked) {
    for (int i = 1; i <= 12; ++i) logic.addTrack("T" + std::to_string(i));
    logic.addStack("Below", {"Inside"});
    logic.setVisibleRows(10);
    logic.install();
    ASSERT_EQ(numbers(true).back(), 10);
    ASSERT_TRUE(triangleOf(13));  // held, below the visible page

    const auto at = *logic.triangleCentre(13);
    auto hit = ax.elementAtPosition(ax.application(logic.pid()), at.x, at.y);
    EXPECT_FALSE(hit && *hit == triangleOf(13));
    click(at);
    EXPECT_FALSE(logic.stackOpen(13));
    EXPECT_EQ(logic.toggleCount(), 0);
}

TEST_F(SimulatedLogicTest, HiddenTracksAppearOnlyWhileShown) {
    logic.setListMotion(instantList);
    logic.addTrack("Kick");
    logic.addTrack("Ghost").hidden();
    logic.addTrack("Bass");
    logic.install();
    const auto hideButton = find(mainWindow(), [](const AXElement& e) {
        return text(e, "AXRole") == "AXCheckBox" && text(e, "AXDescription").starts_with("Show/Hide Hidden Tracks");
    });
    ASSERT_TRUE(hideButton);
    EXPECT_EQ(number(*hideButton), 0.0);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 3}));

    const auto oldHeader = header();
    auto toggleItem = menuItem("Track", 0);
    ASSERT_EQ(text(toggleItem, "AXTitle"), "Toggle Hide View");
    EXPECT_EQ(toggleItem.performAction("AXPress"), AXError::success);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    // The list is rebuilt: elements of the old one are gone.
    EXPECT_EQ(oldHeader.copyAttribute("AXChildren").error(), AXError::invalidUIElement);
    const auto shownButton = find(mainWindow(), [](const AXElement& e) {
        return text(e, "AXRole") == "AXCheckBox" && text(e, "AXDescription").starts_with("Show/Hide Hidden Tracks");
    });
    EXPECT_EQ(number(*shownButton), 1.0);

    click(logic.hideButtonCentre());
    EXPECT_FALSE(logic.hiddenShown());
    EXPECT_EQ(numbers(), (std::vector<int>{1, 3}));
}

TEST_F(SimulatedLogicTest, PictureDrawsEachVisibleRowInItsColour) {
    const uint32_t colours[] = {0xFF0000, 0x00C040, 0x2040FF, 0xE0A000, 0x808080};
    for (int i = 0; i < 5; ++i) logic.addTrack("T" + std::to_string(i)).colour(colours[i]);
    logic.setVisibleRows(3);
    logic.install();
    windows.setPermission(true);

    auto image = windows.capture(logic.windowID());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale, 2);
    EXPECT_EQ(image->frame, logic.windowFrame());
    auto colourAt = [&](ScreenPoint p) {
        auto px = image->pixelAt(p);
        return px ? ((*px)[0] << 16) | ((*px)[1] << 8) | (*px)[2] : -1;
    };
    for (const auto& row : rows()) {
        const auto f = *frame(row.element);
        const ScreenPoint strip{f.origin.x + 5, f.origin.y + f.size.height / 2};
        if (row.onScreen)
            EXPECT_EQ(colourAt(strip), static_cast<int>(colours[row.number - 1])) << row.number;
        else
            EXPECT_NE(colourAt(strip), static_cast<int>(colours[row.number - 1])) << row.number;
    }
    logic.track(2).colour(0x123456);
    image = windows.capture(logic.windowID());
    const auto f = *logic.rowFrame(2);
    EXPECT_EQ(colourAt({f.origin.x + 5, f.origin.y + 10}), 0x123456);
}

TEST_F(SimulatedLogicTest, SlowHostChargesTheClockAndCanTimeOut) {
    logic.addTrack("Kick");
    logic.install();
    const auto row = rows().front().element;
    logic.setCallCost(0.25s);

    const auto before = clock->slept();
    EXPECT_EQ(text(row, "AXDescription"), "Track 1 \u201CKick\u201D");
    EXPECT_DOUBLE_EQ((clock->slept() - before).count(), 0.25);

    row.setMessagingTimeout(0.1f);
    EXPECT_EQ(row.copyAttribute("AXDescription").error(), AXError::cannotComplete);
    EXPECT_NEAR((clock->slept() - before).count(), 0.35, 1e-6);  // the time-out, not the cost
}

TEST_F(SimulatedLogicTest, QuitLeavesEveryElementInvalid) {
    logic.addTrack("Kick");
    logic.install();
    const auto row = rows().front().element;
    logic.quit();
    EXPECT_EQ(row.copyAttribute("AXDescription").error(), AXError::invalidUIElement);
    EXPECT_TRUE(windows.windows().empty());
}

}  // namespace
}  // namespace tavrel::platform
