#include "QVXCore/Logic/LogicMixerRemoval.h"

#include "LogicMixerTestTrees.h"
#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavrel {
namespace MissingPluginPlan {
void PrintTo(const Item& item, std::ostream* out) {
    *out << "Item{" << item.channelIndex << ", \"" << item.channelName << "\", " << item.slot << ", \"" << item.plugin
         << "\"}";
}
}  // namespace MissingPluginPlan

namespace {

using namespace platform;
using LogicMixer::Removal;
using LogicMixer::RemovalReport;
using MissingPluginPlan::Item;
using test::TestMixer;
using test::TestStrip;
using Lines = std::vector<std::string>;

constexpr int32_t pid = TestMixer::pid;

const std::vector<TestStrip> band{
    {"Kick", {"EQ"}},
    {"Bass", {"Chorus", "Amp"}},
    {"Keys", {"Phaser", "EQ"}},
    {"Vox", {"EQ", "Comp", "EQ"}},
};

std::vector<TestStrip> wideBand(int count) {
    std::vector<TestStrip> out;
    for (int i = 1; i <= count; ++i) out.push_back({"Ch " + std::to_string(i), {"Plug " + std::to_string(i), "EQ"}});
    return out;
}

// --- Sentences ----------------------------------------------------------------

TEST(LogicMixerRemovalWords, EachWayARemovalEndsHasItsSentence) {
    const struct {
        Removal removal;
        std::string why;
    } cases[] = {
        {Removal::removed("Bass", 2, "Amp"), ""},
        {Removal::notFound("the mixer is not showing"), "the mixer is not showing."},
        {Removal::mismatch({"A", "B \"x\""}, {"A", "C\\"}),
         "the channel read back [\"A\", \"C\\\\\"] (before: [\"A\", \"B \\\"x\\\"\"])."},
        {Removal::mismatch({"A"}, {}), "the channel read back [] (before: [\"A\"])."},
        {Removal::menuDidNotOpen(), "its plug-in menu did not open."},
        {Removal::noNoPlugInItem(), "its menu had no \"No Plug-in\"."},
        {Removal::stopped("Stopped: you pressed Esc."), "Stopped: you pressed Esc."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.removal.why(), c.why) << c.removal;
}

TEST(LogicMixerRemovalWords, AReportGivesALinePerRemovedItemThenWhereAndWhyItStopped) {
    const Item eq{0, "Kick", 1, "EQ"}, amp{1, "Bass", 2, "Amp"}, phaser{2, "Keys", 1, "Phaser"};

    EXPECT_EQ(LogicMixer::describe({}), Lines{});
    EXPECT_EQ(LogicMixer::describe({{eq, amp}, std::nullopt, std::nullopt, false}),
              (Lines{"Removed EQ from \"Kick\" (insert 1).", "Removed Amp from \"Bass\" (insert 2)."}));
    EXPECT_EQ(LogicMixer::describe({{eq, amp}, phaser, "its plug-in menu did not open.", false}),
              (Lines{"Removed EQ from \"Kick\" (insert 1).", "Removed Amp from \"Bass\" (insert 2).",
                     "Stopped at Phaser on \"Keys\": its plug-in menu did not open. Nothing after it was touched."}));
    EXPECT_EQ(LogicMixer::describe({{eq}, amp, "Stopped: you pressed Esc.", true}),
              (Lines{"Removed EQ from \"Kick\" (insert 1).",
                     "Stopped: you pressed Esc. Amp stays on \"Bass\" (insert 2). Nothing after it was touched."}));
    // A stop needs both its item and its sentence.
    EXPECT_EQ(LogicMixer::describe({{}, std::nullopt, "Logic's mixer could not be shown.", false}), Lines{});
}

// --- Removing on a hand-built mixer --------------------------------------------

class LogicMixerRemovalTest : public test::HandMixerTest {
public:
    // A fresh Logic with this mixer (the one before quits).
    TestMixer& make(std::vector<TestStrip> strips, TestMixer::Options options = TestMixer::Options()) {
        mixer.reset();
        ax->removeApplication(pid);
        mixer = std::make_unique<TestMixer>(*ax, *poster, std::move(strips), std::move(options));
        return *mixer;
    }

    double now() const { return clock->elapsed().count(); }

    std::unique_ptr<TestMixer> mixer;
};

TEST_F(LogicMixerRemovalTest, ChoosingNoPlugInEmptiesTheSlotAndTheStripReadsBack) {
    auto& m = make(band);
    EXPECT_EQ(LogicMixer::remove("Amp", 1, "Bass", pid), Removal::removed("Bass", 2, "Amp"));
    EXPECT_EQ(m.plugins(1), Lines{"Chorus"});
    EXPECT_EQ(m.menusOpened, 1);
    EXPECT_TRUE(m.openMenus().empty());
    // The press that opens the menu is quick and puts the default back.
    EXPECT_EQ(m.slot(1, 1).list->messagingTimeouts(), (std::vector<float>{0.35f, 0.0f}));
    // The observer and its registration live only for the removal.
    EXPECT_EQ(ax->registrationCount(), 0u);
    EXPECT_NEAR(now(), 0.2 + 0.15, 1e-6);  // the menu's delay, then one read-back
    EXPECT_TRUE(m.wheelDeltas.empty());
}

TEST_F(LogicMixerRemovalTest, APlugInTwiceOnAStripLosesOnlyItsFirstSlot) {
    auto& m = make(band);
    EXPECT_EQ(LogicMixer::remove("EQ", 3, "Vox", pid), Removal::removed("Vox", 1, "EQ"));
    EXPECT_EQ(m.plugins(3), (Lines{"Comp", "EQ"}));
    EXPECT_TRUE(m.slot(3, 0).emptied);
}

TEST_F(LogicMixerRemovalTest, AStripOffScreenIsScrolledIntoViewEitherWay) {
    auto& m = make(wideBand(14));
    EXPECT_EQ(LogicMixer::remove("Plug 11", 10, "Ch 11", pid), Removal::removed("Ch 11", 1, "Plug 11"));
    // Strip 11 stood at 900-980: its right edge to 40 points inside the mixer's.
    ASSERT_EQ(m.wheelDeltas.size(), 1u);
    EXPECT_EQ(m.wheelDeltas[0], -(980 - 600 + 40));

    EXPECT_EQ(LogicMixer::remove("Plug 1", 0, "Ch 1", pid), Removal::removed("Ch 1", 1, "Plug 1"));
    ASSERT_EQ(m.wheelDeltas.size(), 2u);
    EXPECT_EQ(m.wheelDeltas[1], 100 - (100 - 420) + 40);
    EXPECT_EQ(m.plugins(0), Lines{"EQ"});
    EXPECT_EQ(m.plugins(10), Lines{"EQ"});
}

TEST_F(LogicMixerRemovalTest, WhatCannotBeReachedIsNotFoundAndNothingIsPressed) {
    const struct {
        const char* name;
        std::function<void(TestMixer&)> change;
        std::string plugin;
        int64_t index;
        std::string channel;
        std::string fragment;
    } cases[] = {
        {"mixer hidden", [](TestMixer& m) { m.area->removeFromParent(); }, "EQ", 0, "Kick",
         "the mixer is not showing"},
        {"another strip at that place", {}, "EQ", 0, "Snare", "channel 1 \"Snare\" could not be brought on screen"},
        {"past the last strip", {}, "EQ", 4, "Kick", "channel 5 \"Kick\" could not be brought on screen"},
        {"a strip without a name", [](TestMixer& m) { m.strips[1].node->remove("AXDescription"); }, "Amp", 1, "",
         "channel 2 \"\" could not be brought on screen"},
        {"a strip that never loads", [](TestMixer& m) { m.neverLoads(2); }, "EQ", 2, "Keys",
         "channel 3 \"Keys\" could not be brought on screen"},
        {"a plug-in not on the strip", {}, "Flanger", 2, "Keys", "\"Flanger\" is not on channel 3 \"Keys\""},
        {"a slot without its menu control", [](TestMixer& m) { m.slot(0, 0).list->removeFromParent(); }, "EQ", 0,
         "Kick", "\"EQ\" is not on channel 1 \"Kick\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& m = make(band);
        if (c.change) c.change(m);
        EXPECT_EQ(LogicMixer::remove(c.plugin, c.index, c.channel, pid), Removal::notFound(c.fragment));
        EXPECT_EQ(m.menusOpened, 0);
        EXPECT_EQ(m.choices, 0);
    }
}

TEST_F(LogicMixerRemovalTest, TheRemovalListensForTheMenuForTwoSeconds) {
    TestMixer::Options options;
    options.menuDelay = Seconds{1.5};
    auto& m = make(band, options);
    // A notification for something other than a menu is no menu.
    clock->schedule(Seconds{0.5}, [&] { m.window->post("AXMenuOpened"); });
    EXPECT_EQ(LogicMixer::remove("EQ", 0, "Kick", pid), Removal::removed("Kick", 1, "EQ"));

    options.menuDelay = std::nullopt;  // it never opens
    auto& silent = make(band, options);
    const double start = now();
    EXPECT_EQ(LogicMixer::remove("EQ", 0, "Kick", pid), Removal::menuDidNotOpen());
    EXPECT_NEAR(now() - start, 2.0, 1e-6);
    EXPECT_EQ(silent.plugins(0), Lines{"EQ"});
    EXPECT_EQ(ax->registrationCount(), 0u);
}

TEST_F(LogicMixerRemovalTest, AMenuWithoutNoPlugInIsCancelled) {
    TestMixer::Options options;
    options.noPlugInTitle = "";
    auto& m = make(band, options);
    EXPECT_EQ(LogicMixer::remove("Amp", 1, "Bass", pid), Removal::noNoPlugInItem());
    EXPECT_EQ(m.cancels, 1);
    EXPECT_TRUE(m.openMenus().empty());
    EXPECT_EQ(m.plugins(1), (Lines{"Chorus", "Amp"}));

    options.noPlugInTitle = "No Plug-In";  // the other spelling Logic uses
    auto& other = make(band, options);
    EXPECT_EQ(LogicMixer::remove("Amp", 1, "Bass", pid), Removal::removed("Bass", 2, "Amp"));
    EXPECT_EQ(other.cancels, 0);
}

TEST_F(LogicMixerRemovalTest, TheReadBackWaitsForTheSlotToGoAndReportsAStripThatDidNotChange) {
    TestMixer::Options options;
    options.emptyDelay = Seconds{1.0};
    make(band, options);
    const double start = now();
    EXPECT_EQ(LogicMixer::remove("Amp", 1, "Bass", pid), Removal::removed("Bass", 2, "Amp"));
    EXPECT_NEAR(now() - start, 0.2 + 7 * 0.15, 1e-6);

    options.emptyDelay = std::nullopt;
    options.choosingEmpties = false;
    auto& stuck = make(band, options);
    const double again = now();
    EXPECT_EQ(LogicMixer::remove("Amp", 1, "Bass", pid),
              Removal::mismatch({"Chorus", "Amp"}, {"Chorus", "Amp"}));
    EXPECT_EQ(stuck.choices, 1);
    EXPECT_NEAR(now() - again, 0.2 + 20 * 0.15, 1e-6);
}

// --- The user's hands and Esc ---------------------------------------------------

TEST_F(LogicMixerRemovalTest, TheSlotsMenuIsOpenedAndChosenOnlyOnceTheUserIsStillAsOwnActions) {
    auto& m = make(band);
    struct Press {
        double at;
        bool inAction;
    };
    std::vector<Press> presses;
    auto note = [&] { presses.push_back({now(), !UserActivity::noteSampledInput(clock->monotonicNow())}); };
    m.onListPress = note;
    m.onChoose = note;
    std::optional<double> menuAt;
    m.onMenuOpen = [&] {
        menuAt = now();
        session->noteInput();  // the user moves while the menu opens
    };
    session->noteInput();

    EXPECT_EQ(LogicMixer::remove("Amp", 1, "Bass", pid), Removal::removed("Bass", 2, "Amp"));

    ASSERT_EQ(presses.size(), 2u);
    ASSERT_TRUE(menuAt);
    EXPECT_GE(presses[0].at, 0.6 - 1e-9);
    EXPECT_GE(presses[1].at, *menuAt + 0.6 - 1e-9);
    EXPECT_TRUE(presses[0].inAction);
    EXPECT_TRUE(presses[1].inAction);
}

TEST_F(LogicMixerRemovalTest, EscLeavesTheSlotAsItWasWhereverItComes) {
    std::optional<ManualClock::JobId> busyUser;
    const struct {
        const char* name;
        std::function<void(TestMixer&)> arrange;
        int menus, cancels;
    } cases[] = {
        {"while the strip scrolls into view", [](TestMixer& m) { m.onWheel = [] { DriveStop::press(); }; }, 0, 0},
        {"while waiting for the user to keep still",
         [&](TestMixer&) {
             busyUser = clock->onEverySleep([this] { session->noteInput(); });
             clock->schedule(Seconds{1.0}, [] { DriveStop::press(); });
         },
         0, 0},
        {"while the menu is open", [](TestMixer& m) { m.onMenuOpen = [] { DriveStop::press(); }; }, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriveStop::resetForTests();
        auto& m = make(wideBand(14));
        c.arrange(m);
        session->noteInput();
        EXPECT_EQ(LogicMixer::remove("Plug 11", 10, "Ch 11", pid), Removal::stopped("Stopped: you pressed Esc."));
        EXPECT_EQ(m.menusOpened, c.menus);
        EXPECT_EQ(m.cancels, c.cancels);
        EXPECT_EQ(m.choices, 0);
        EXPECT_EQ(m.plugins(10), (Lines{"Plug 11", "EQ"}));
        EXPECT_TRUE(m.openMenus().empty());
        clock->dropPending();
        if (busyUser) clock->cancel(*busyUser);
        busyUser.reset();
    }
}

// --- Running a plan -------------------------------------------------------------

TEST_F(LogicMixerRemovalTest, APlanRunsInOrderStopsAtTheFirstFailureAndHidesTheMixerItShowed) {
    TestMixer::Options options;
    options.showing = false;
    auto& m = make(band, options);
    const std::vector<Item> plan{{1, "Bass", 2, "Amp"}, {3, "Vox", 1, "EQ"}, {2, "Keys", 1, "Flanger"},
                                 {0, "Kick", 1, "EQ"}};

    const auto report = LogicMixer::removeAll(plan, pid);

    EXPECT_EQ(report, (RemovalReport{{plan[0], plan[1]}, plan[2], "\"Flanger\" is not on channel 3 \"Keys\".", false}));
    EXPECT_EQ(LogicMixer::describe(report),
              (Lines{"Removed Amp from \"Bass\" (insert 2).", "Removed EQ from \"Vox\" (insert 1).",
                     "Stopped at Flanger on \"Keys\": \"Flanger\" is not on channel 3 \"Keys\". Nothing after it "
                     "was touched."}));
    EXPECT_EQ(m.plugins(0), Lines{"EQ"});  // after the stop nothing is touched
    EXPECT_FALSE(m.showing());
    EXPECT_EQ(m.buttonPresses, 2);
}

TEST_F(LogicMixerRemovalTest, AMixerShownBeforeStaysShownAndAnEmptyPlanStillShowsAndHides) {
    auto& shown = make(band);
    const std::vector<Item> plan{{0, "Kick", 1, "EQ"}};
    EXPECT_EQ(LogicMixer::removeAll(plan, pid), (RemovalReport{plan, std::nullopt, std::nullopt, false}));
    EXPECT_EQ(LogicMixer::describe(LogicMixer::removeAll({}, pid)), Lines{});
    EXPECT_TRUE(shown.showing());
    EXPECT_EQ(shown.buttonPresses, 0);

    TestMixer::Options options;
    options.showing = false;
    auto& hidden = make(band, options);
    EXPECT_EQ(LogicMixer::removeAll({}, pid), RemovalReport{});
    EXPECT_EQ(hidden.buttonPresses, 2);
    EXPECT_FALSE(hidden.showing());
}

TEST_F(LogicMixerRemovalTest, AMixerThatCannotBeShownStopsThePlanAtItsFirstItem) {
    TestMixer::Options options;
    options.showing = false;
    options.appearDelay = std::nullopt;
    make(band, options);
    const std::vector<Item> plan{{0, "Kick", 1, "EQ"}, {1, "Bass", 2, "Amp"}};

    const auto report = LogicMixer::removeAll(plan, pid);
    EXPECT_EQ(report, (RemovalReport{{}, plan[0], "Logic's mixer could not be shown.", false}));
    EXPECT_EQ(LogicMixer::describe(report),
              Lines{"Stopped at EQ on \"Kick\": Logic's mixer could not be shown. Nothing after it was touched."});

    const auto empty = LogicMixer::removeAll({}, pid);
    EXPECT_EQ(empty, (RemovalReport{{}, std::nullopt, "Logic's mixer could not be shown.", false}));
    EXPECT_EQ(LogicMixer::describe(empty), Lines{});
}

TEST_F(LogicMixerRemovalTest, EscDuringARunEndsItAtTheNextItemAndAStalePressDoesNotStopANewRun) {
    auto& m = make(band);
    DriveStop::press();  // left over from an earlier drive
    m.onChoose = [] { DriveStop::press(); };  // pressed as the first slot empties
    const std::vector<Item> plan{{1, "Bass", 2, "Amp"}, {2, "Keys", 1, "Phaser"}, {0, "Kick", 1, "EQ"}};

    const auto report = LogicMixer::removeAll(plan, pid);

    EXPECT_EQ(report, (RemovalReport{{plan[0]}, plan[1], "Stopped: you pressed Esc.", true}));
    EXPECT_EQ(LogicMixer::describe(report),
              (Lines{"Removed Amp from \"Bass\" (insert 2).",
                     "Stopped: you pressed Esc. Phaser stays on \"Keys\" (insert 1). Nothing after it was touched."}));
    EXPECT_EQ(m.plugins(2), (Lines{"Phaser", "EQ"}));
    EXPECT_EQ(m.menusOpened, 1);
}

}  // namespace
}  // namespace tavrel
