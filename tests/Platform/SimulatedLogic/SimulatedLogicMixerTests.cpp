// The mixer with its strips, slots and plug-in menus, Track › Delete Track,
// the key signature display and the Go To Position dialog, read and driven
// only through raw platform calls.

#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "RawReads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;

constexpr uint16_t kSpace = 49;
constexpr uint16_t kReturn = 36;
constexpr uint16_t kDigit[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};

class SimulatedLogicMixerTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic{ax, windows, events};

    AXElement app() { return ax.application(logic.pid()); }
    AXElement mainWindow() { return element(app(), "AXMainWindow"); }
    static std::optional<ScreenRect> frameOf(const AXElement& e) {
        auto position = read(e, "AXPosition");
        auto size = read(e, "AXSize");
        if (!position || !size || !position->is<AXPoint>() || !size->is<AXSize>()) return std::nullopt;
        return ScreenRect{*position->as<AXPoint>(), *size->as<AXSize>()};
    }
    AXElement described(const AXElement& root, std::string_view role, std::string_view description) {
        return find(root, [&](const AXElement& e) {
                   return text(e, "AXRole") == role && text(e, "AXDescription") == description;
               })
            .value_or(AXElement());
    }
    AXElement item(const std::vector<std::string>& path) { return menuItem(app(), path); }
    AXElement mixer() { return described(mainWindow(), "AXLayoutArea", "Mixer"); }
    // A menu open under the application.
    AXElement openMenu() {
        for (const auto& child : kids(app()))
            if (text(child, "AXRole") == "AXMenu") return child;
        return AXElement();
    }
    std::vector<AXElement> strips() { return kids(mixer()); }
    // The slot groups of a strip: groups holding an "open" child.
    static std::vector<AXElement> slots(const AXElement& strip) {
        std::vector<AXElement> out;
        for (const auto& child : kids(strip)) {
            if (text(child, "AXRole") != "AXGroup") continue;
            for (const auto& part : kids(child))
                if (text(part, "AXDescription") == "open") {
                    out.push_back(child);
                    break;
                }
        }
        return out;
    }
    static std::vector<std::string> slotNames(const AXElement& strip) {
        std::vector<std::string> out;
        for (const auto& slot : slots(strip)) out.push_back(text(slot, "AXDescription"));
        return out;
    }
    static AXElement childDescribed(const AXElement& e, std::string_view description) {
        for (const auto& child : kids(e))
            if (text(child, "AXDescription") == description) return child;
        return AXElement();
    }
    void key(uint16_t code) {
        events.post(InputEvent::key(code, true));
        events.post(InputEvent::key(code, false));
    }
    void type(const std::string& keys) {
        for (char c : keys) key(c == ' ' ? kSpace : kDigit[c - '0']);
    }
    AXElement windowTitled(std::string_view title) {
        for (const auto& w : elements(app(), "AXWindows"))
            if (text(w, "AXTitle") == title) return w;
        return AXElement();
    }
    // The group of sliders on the row of a label of the Go To Position dialog.
    AXElement field(const AXElement& dialog, std::string_view label) {
        const auto labelFrame = frameOf(titled(dialog, "AXStaticText", label));
        if (!labelFrame) return AXElement();
        for (const auto& child : kids(dialog))
            if (text(child, "AXRole") == "AXGroup" && frameOf(child)->minY() == labelFrame->minY()) return child;
        return AXElement();
    }
};

// --- The mixer ----------------------------------------------------------------------

TEST_F(SimulatedLogicMixerTest, TheMixerButtonShowsStripsWithSlotsThatLoadOnceScrolledIntoView) {
    for (int i = 1; i <= 20; ++i) logic.addTrack("T" + std::to_string(i)).inserts({"Channel EQ", "Compressor"});
    logic.addChannel("Stereo Out", {"Limiter"});
    logic.setMixer({.showDelay = 0.3s});
    logic.install();
    const auto before = logic.windowFrame();
    EXPECT_FALSE(mixer());

    const auto button = described(mainWindow(), "AXCheckBox", "Mixer");
    ASSERT_TRUE(button);
    EXPECT_EQ(number(button), 0.0);
    ASSERT_EQ(button.performAction("AXPress"), AXError::success);
    EXPECT_FALSE(mixer());
    clock->sleep(0.3s);
    ASSERT_TRUE(mixer());
    EXPECT_EQ(number(button), 1.0);
    EXPECT_EQ(text(mixer(), "AXRole"), "AXLayoutArea");
    EXPECT_GT(logic.windowFrame().size.height, before.size.height);
    const auto area = *frameOf(mixer());
    EXPECT_EQ(area, *logic.mixerFrame());

    // One strip a track, then the channels; strips side by side; those out
    // of view have not loaded their plug-ins yet.
    auto all = strips();
    ASSERT_EQ(all.size(), 21u);
    EXPECT_EQ(text(all[0], "AXRole"), "AXLayoutItem");
    EXPECT_EQ(text(all[0], "AXDescription"), "T1");
    EXPECT_EQ(text(all[20], "AXDescription"), "Stereo Out");
    EXPECT_DOUBLE_EQ(frameOf(all[1])->minX(), frameOf(all[0])->maxX());
    EXPECT_EQ(slotNames(all[0]), (std::vector<std::string>{"Channel EQ", "Compressor"}));
    EXPECT_TRUE(childDescribed(slots(all[0])[1], "list"));
    EXPECT_EQ(slotNames(all[19]), (std::vector<std::string>{"audio plug-in", "audio plug-in"}));
    EXPECT_GT(frameOf(all[19])->minX(), area.maxX());

    // The second wheel moves the strips sideways; a strip coming into view
    // loads after the load delay.
    logic.setMixer({.shown = true, .loadDelay = 0.5s});
    const ScreenPoint over{area.minX() + area.size.width / 2, area.minY() + 60};
    const double firstX = frameOf(all[0])->minX();
    events.post(InputEvent::scroll(ScrollUnit::pixel, 0, -300, over));
    EXPECT_DOUBLE_EQ(logic.mixerScroll(), 300);
    EXPECT_DOUBLE_EQ(frameOf(all[0])->minX(), firstX - 300);
    EXPECT_EQ(strips()[0], all[0]) << "strips keep their elements";
    EXPECT_EQ(slotNames(all[16]), (std::vector<std::string>{"audio plug-in", "audio plug-in"}));
    clock->sleep(0.5s);
    EXPECT_EQ(slotNames(all[16]), (std::vector<std::string>{"Channel EQ", "Compressor"}));
    // Past the end the mixer moves no further.
    events.post(InputEvent::scroll(ScrollUnit::pixel, 0, -5000, over));
    EXPECT_DOUBLE_EQ(frameOf(all[20])->maxX(), area.maxX());
    events.post(InputEvent::scroll(ScrollUnit::pixel, 0, 20000, over));
    EXPECT_DOUBLE_EQ(logic.mixerScroll(), 0);

    // Pressed again the button hides it, and the mixer's elements go.
    button.performAction("AXPress");
    EXPECT_FALSE(logic.mixerShown());
    EXPECT_EQ(read(all[0], "AXDescription"), std::nullopt);
    EXPECT_EQ(logic.windowFrame(), before);
}

TEST_F(SimulatedLogicMixerTest, ASlotsMenuOpensWithANotificationAndNoPlugInEmptiesTheSlot) {
    logic.addTrack("Kick").inserts({"Channel EQ", "Compressor", "Channel EQ"});
    logic.addTrack("Bass").inserts({"Amp Designer"});
    logic.addTrack("Keys");
    logic.setMixer({.shown = true});
    logic.install();
    std::vector<std::string> opened;
    auto observer = ax.makeObserver(logic.pid(), [&](const AXElement& e, const std::string& notification) {
        opened.push_back(notification + " " + text(e, "AXRole"));
    });
    ASSERT_TRUE(observer);
    ASSERT_EQ((*observer)->add(app(), "AXMenuOpened"), AXError::success);

    auto list = [&](std::size_t strip, std::size_t slot) {
        return childDescribed(slots(strips().at(strip))[slot], "list");
    };
    ASSERT_EQ(list(0, 2).performAction("AXPress"), AXError::success);
    ax.runLoopSlice(0s);
    ASSERT_EQ(opened, std::vector<std::string>{"AXMenuOpened AXMenu"});
    const auto menu = openMenu();
    EXPECT_EQ(titles(kids(menu)).front(), "No Plug-in");
    ASSERT_EQ(titled(menu, "AXMenuItem", "No Plug-in").performAction("AXPress"), AXError::success);
    EXPECT_EQ(read(menu, "AXRole"), std::nullopt);
    EXPECT_EQ(slotNames(strips()[0]), (std::vector<std::string>{"Channel EQ", "Compressor"}));
    EXPECT_EQ(logic.undoTitle(), "Undo Change Channel Strip Setting");
    item({"Edit", "Undo Change Channel Strip Setting"}).performAction("AXPress");
    EXPECT_EQ(logic.strips()[0].inserts, (std::vector<std::string>{"Channel EQ", "Compressor", "Channel EQ"}));

    // Another plug-in from its submenu replaces the slot's.
    list(1, 0).performAction("AXPress");
    const auto again = openMenu();
    titled(again, "AXMenuItem", "Limiter").performAction("AXPress");
    EXPECT_EQ(slotNames(strips()[1]), std::vector<std::string>{"Limiter"});

    // A slot that empties late, a menu without the item, a menu that never opens.
    logic.setMixer({.shown = true, .noPlugIn = "", .removalDelay = 0.3s});
    list(0, 1).performAction("AXPress");
    const auto bare = openMenu();
    EXPECT_FALSE(titled(bare, "AXMenuItem", "No Plug-in"));
    ASSERT_EQ(bare.performAction("AXCancel"), AXError::success);
    EXPECT_EQ(read(bare, "AXRole"), std::nullopt);
    logic.setMixer({.shown = true, .removalDelay = 0.3s});
    list(0, 1).performAction("AXPress");
    titled(openMenu(), "AXMenuItem", "No Plug-in").performAction("AXPress");
    EXPECT_EQ(slotNames(strips()[0]).size(), 3u);
    clock->sleep(0.3s);
    EXPECT_EQ(slotNames(strips()[0]), (std::vector<std::string>{"Channel EQ", "Channel EQ"}));
    logic.setMixer({.shown = true, .menusOpen = false});
    ax.runLoopSlice(0s);
    opened.clear();
    EXPECT_EQ(list(0, 0).performAction("AXPress"), AXError::success);
    ax.runLoopSlice(0s);
    EXPECT_TRUE(opened.empty());
}

TEST_F(SimulatedLogicMixerTest, DeleteTrackDeletesTheSelectedTracksWithTheirStripsUntilUndone) {
    logic.addTrack("Kick").regions(1);
    logic.addTrack("Pad");
    logic.addTrack("Bass").regions(1);
    logic.addTrack("Spare");
    logic.setMixer({.shown = true});
    logic.install();
    const auto remove = item({"Track", "Delete Track"});
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove.performAction("AXPress"), AXError::cannotComplete) << "nothing selected";

    logic.track(2).selected();
    logic.track(4).selected();
    ASSERT_EQ(remove.performAction("AXPress"), AXError::success);
    EXPECT_EQ(logic.listedNumbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(logic.trackName(2), "Bass");
    EXPECT_EQ(strips().size(), 2u);
    EXPECT_EQ(logic.undoTitle(), "Undo Delete Track");
    item({"Edit", "Undo Delete Track"}).performAction("AXPress");
    EXPECT_EQ(logic.trackName(2), "Pad");
    EXPECT_EQ(logic.trackName(4), "Spare");
    EXPECT_EQ(text(strips().at(3), "AXDescription"), "Spare");
    EXPECT_EQ(logic.regions(3).size(), 1u);

    // A deletion that takes its time.
    logic.setDeleteDelay(0.8s);
    remove.performAction("AXPress");
    EXPECT_EQ(logic.listedNumbers().size(), 4u);
    clock->sleep(0.8s);
    EXPECT_EQ(logic.listedNumbers().size(), 2u);
}

// --- The key signature -------------------------------------------------------------

TEST_F(SimulatedLogicMixerTest, TheKeySignatureDisplayPicksAKeyFromItsMenu) {
    logic.addTrack("Kick");
    logic.setKeySignature({.changeDelay = 0.2s});
    logic.install();
    const auto display = described(mainWindow(), "AXPopUpButton", "Key Signature");
    ASSERT_TRUE(display);
    EXPECT_EQ(text(display, "AXValue"), "C Major");

    ASSERT_EQ(display.performAction("AXPress"), AXError::success);
    const auto menu = kids(display).at(0);
    EXPECT_EQ(text(menu, "AXRole"), "AXMenu");
    const auto items = titles(kids(menu));
    for (std::string title : {"D\u266D Major", "C\u266F Major", "C\u266D Major", "F\u266F Minor", "A\u266D Minor"})
        EXPECT_NE(std::ranges::find(items, title), items.end()) << title;
    ASSERT_EQ(titled(menu, "AXMenuItem", "C\u266F Major").performAction("AXPress"), AXError::success);
    EXPECT_TRUE(kids(display).empty()) << "the pick closes the menu";
    EXPECT_EQ(text(display, "AXValue"), "C Major");
    clock->sleep(0.2s);
    EXPECT_EQ(text(display, "AXValue"), "C\u266F Major");
    EXPECT_EQ(logic.keySignature(), "C\u266F Major");
    EXPECT_EQ(logic.undoTitle(), "Undo Key Signature Change");

    // A menu of Logic's own choosing, and a Logic that ignores the pick.
    logic.setKeySignature({.value = "A Minor", .items = {"A Minor", "E Minor"}, .takesPicks = false});
    EXPECT_EQ(text(display, "AXValue"), "A Minor");
    display.performAction("AXPress");
    EXPECT_EQ(titles(kids(kids(display).at(0))), (std::vector<std::string>{"A Minor", "E Minor"}));
    titled(display, "AXMenuItem", "E Minor").performAction("AXPress");
    clock->sleep(1s);
    EXPECT_EQ(logic.keySignature(), "A Minor");
    display.performAction("AXPress");
    EXPECT_EQ(display.performAction("AXCancel"), AXError::success);
    EXPECT_TRUE(kids(display).empty());
}

// --- Go To Position ------------------------------------------------------------------

TEST_F(SimulatedLogicMixerTest, GoToPositionTakesTypedKeysOnlyWhileItsNewFieldHasTheKeyboard) {
    logic.addTrack("Kick");
    logic.setPlayhead({3, 1, 1, 1});
    logic.install();
    const auto open = item({"Navigate", "Go To", "Position\u2026"});
    ASSERT_TRUE(open);
    ASSERT_EQ(open.performAction("AXPress"), AXError::success);
    auto dialog = windowTitled("Go To Position");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(text(field(dialog, "Current:"), "AXValue"), "3 1 1 1");
    auto fresh = field(dialog, "New:");
    ASSERT_TRUE(fresh);
    const auto parts = kids(fresh);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(text(parts[0], "AXRole"), "AXSlider");
    EXPECT_LT(frameOf(parts[0])->minX(), frameOf(parts[1])->minX());

    // Before the field has the keyboard, typing goes nowhere.
    type("9");
    EXPECT_EQ(text(fresh, "AXValue"), "3 1 1 1");
    ASSERT_EQ(parts[0].setAttribute("AXFocused", true), AXError::success);
    EXPECT_EQ(element(app(), "AXFocusedUIElement"), parts[0]);
    type("12 2 3 4");
    EXPECT_EQ(text(fresh, "AXValue"), "12 2 3 4");
    EXPECT_EQ(number(parts[0]), 12.0);

    // With another application in front, keys and Return go there.
    logic.setFrontmost(false);
    type("5");
    key(kReturn);
    EXPECT_EQ(text(fresh, "AXValue"), "12 2 3 4");
    EXPECT_TRUE(windowTitled("Go To Position"));
    logic.setFrontmost(true);
    key(kReturn);
    EXPECT_FALSE(windowTitled("Go To Position"));
    EXPECT_EQ(logic.playhead(), (std::vector<int>{12, 2, 3, 4}));

    // Reopened, Current shows where the playhead went; focus moved elsewhere
    // in Logic keeps the keys from the field, and Return from the dialog.
    open.performAction("AXPress");
    dialog = windowTitled("Go To Position");
    EXPECT_EQ(text(field(dialog, "Current:"), "AXValue"), "12 2 3 4");
    fresh = field(dialog, "New:");
    kids(fresh)[0].setAttribute("AXFocused", true);
    logic.setKeyboardFocus(nullptr);
    type("7");
    key(kReturn);
    EXPECT_EQ(text(fresh, "AXValue"), "12 2 3 4");
    EXPECT_TRUE(windowTitled("Go To Position"));
    ASSERT_EQ(titled(dialog, "AXButton", "Cancel").performAction("AXPress"), AXError::success);
    EXPECT_EQ(logic.playhead(), (std::vector<int>{12, 2, 3, 4}));
}

TEST_F(SimulatedLogicMixerTest, GoToPositionCanDropKeysRefuseTheKeyboardOrLandElsewhere) {
    logic.addTrack("Kick");
    logic.install();
    auto typeInto = [&](const std::string& keys) {
        item({"Navigate", "Go To", "Position\u2026"}).performAction("AXPress");
        const auto fresh = field(windowTitled("Go To Position"), "New:");
        kids(fresh)[0].setAttribute("AXFocused", true);
        type(keys);
        return text(fresh, "AXValue");
    };
    logic.setGoToPosition({.keepsDigits = 2});
    EXPECT_EQ(typeInto("5 21 1"), "5 2 1 1");
    key(kReturn);
    EXPECT_EQ(logic.playhead(), (std::vector<int>{5, 2, 1, 1}));

    logic.setGoToPosition({.takesFocus = false});
    EXPECT_EQ(typeInto("9 9"), "5 2 1 1");
    EXPECT_FALSE(logic.keyboardFocus());
    logic.goToPositionDialog().close();

    logic.setGoToPosition({.landsAt = std::vector<int>{9, 1, 1, 1}});
    typeInto("12 1 1 1");
    key(kReturn);
    EXPECT_EQ(logic.playhead(), (std::vector<int>{9, 1, 1, 1}));

    logic.setGoToPosition({.closesOnReturn = false});
    typeInto("2 1 1 1");
    key(kReturn);
    EXPECT_TRUE(logic.goToPositionDialog());
    EXPECT_EQ(logic.playhead(), (std::vector<int>{9, 1, 1, 1}));
}

}  // namespace
}  // namespace tavrel::platform
