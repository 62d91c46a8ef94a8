#include "LogicColourWindowTestTrees.h"
#include "TrackListReaderSessions.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tavrel::test {
namespace {

using platform::AXElement;
using platform::MemoryAXNode;
using LogicTrackColor::Swatch;
using ::testing::ElementsAre;

constexpr int32_t pid = 4242;

class LogicColourWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        Stopwatch::reset();
        LogicTrackColor::forgetPalette();
        server->setPermission(true);
        platform::setWindowServer(flaky);
        for (int n = 1; n <= 8; ++n) logic.addRow(n, "T" + std::to_string(n));
    }
    void TearDown() override {
        platform::resetWindowServer();
        LogicTrackColor::forgetPalette();
        LogicLocale::resetForTests();
        Stopwatch::reset();
    }

    double elapsed() const { return clock->elapsed().count(); }
    int presses() const { return logic.assign->actionCount("AXPress"); }
    int paletteReads() const {
        const auto entries = Stopwatch::entries();
        const auto found = entries.find(std::string(LogicTrackColor::paletteStep));
        return found == entries.end() ? 0 : found->second.count;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> server = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<FlakyWindowServer> flaky = std::make_shared<FlakyWindowServer>(server);
    ColourWindowLogic logic{*ax, *server, pid};
    // Tracks 1 to 8, all on screen.
    std::shared_ptr<MemoryTrackListSurface> surface = std::make_shared<MemoryTrackListSurface>(plainSession(8));
    LogicTrackColor::Reach reach{surface};
};

// --- Finding the window and its swatches ------------------------------------

TEST_F(LogicColourWindowTest, SwatchButtonsAreEveryButtonButCloseDownToDepthFive) {
    auto window = MemoryAXNode::make("AXWindow");
    auto button = [](const MemoryAXNode::Ptr& parent, std::optional<std::string> description = std::nullopt) {
        auto b = parent->addChild(MemoryAXNode::make("AXButton"));
        if (description) b->set("AXDescription", *description);
        return b;
    };
    button(window, "close");
    auto blue = button(window, "Blue");
    auto group = window->addChild(MemoryAXNode::make("AXGroup"));
    auto plain = button(group);                 // no description
    auto inner = button(plain);                 // inside a collected button
    auto d2 = group->addChild(MemoryAXNode::make("AXGroup"));
    auto d3 = d2->addChild(MemoryAXNode::make("AXGroup"));
    auto d4 = d3->addChild(MemoryAXNode::make("AXGroup"));
    auto deepest = button(d4);                  // depth 5
    button(deepest);                            // depth 6: beyond the walk
    button(d3, "close");                        // a close button anywhere
    auto text = group->addChild(MemoryAXNode::make("AXStaticText"));
    auto last = button(window, "Close");        // only "close" exactly is left out

    EXPECT_THAT(LogicTrackColor::swatchButtons(window->element()),
                ElementsAre(blue->element(), plain->element(), inner->element(), deepest->element(),
                            last->element()));
}

TEST_F(LogicColourWindowTest, TheColourWindowIsTheFirstWindowTitledColor) {
    const auto app = ax->application(pid);
    EXPECT_EQ(LogicTrackColor::findColourWindow(app), std::nullopt);

    auto untitled = logic.tree.app->addChild(MemoryAXNode::make("AXWindow"));
    auto lower = logic.tree.app->addChild(MemoryAXNode::make("AXWindow"));
    lower->set("AXTitle", "color");
    auto first = logic.openColourWindow();
    auto second = logic.tree.app->addChild(MemoryAXNode::make("AXWindow"));
    second->set("AXTitle", "Color");
    logic.tree.app->set("AXWindows", std::vector<AXElement>{logic.main->element(), untitled->element(),
                                                           lower->element(), first->element(), second->element()});
    EXPECT_EQ(LogicTrackColor::findColourWindow(app), first->element());
}

// --- Closing ---------------------------------------------------------------

TEST_F(LogicColourWindowTest, ClosingPressesCloseQuicklyAndReturnsOnceTheWindowIsGone) {
    auto window = logic.openColourWindow();
    const auto close = logic.close;
    const double start = elapsed();
    LogicTrackColor::closePalette(window->element());
    EXPECT_EQ(logic.colour, nullptr);
    EXPECT_EQ(close->actionCount("AXPress"), 1);
    // The quick time-out for the press, then the default again.
    EXPECT_THAT(close->messagingTimeouts(), ElementsAre(LogicMenu::quickPressTimeoutSeconds, 0.0f));
    EXPECT_NEAR(elapsed() - start, 0.05, 1e-9);
}

TEST_F(LogicColourWindowTest, ClosingWaitsAFewLooksForAWindowThatGoesLate) {
    logic.options.closes = false;
    auto window = logic.openColourWindow();
    clock->schedule(platform::Seconds(0.12), [&] { logic.closeColourWindow(); });
    const double start = elapsed();
    LogicTrackColor::closePalette(window->element());
    EXPECT_NEAR(elapsed() - start, 0.15, 1e-9);
}

TEST_F(LogicColourWindowTest, AWindowThatStaysOrHasNoCloseButtonEndsTheWaitWithoutComplaint) {
    logic.options.closes = false;
    auto stays = logic.openColourWindow();
    double start = elapsed();
    LogicTrackColor::closePalette(stays->element());
    EXPECT_NEAR(elapsed() - start, 6 * 0.05 + 0.2, 1e-9);
    EXPECT_EQ(logic.close->actionCount("AXPress"), 1);

    logic.close->destroy();
    start = elapsed();
    LogicTrackColor::closePalette(stays->element());
    EXPECT_NEAR(elapsed() - start, 0.5, 1e-9);
}

// --- Reading the palette ------------------------------------------------------

TEST_F(LogicColourWindowTest, ReadingThePaletteGivesEachButtonsFrameAndColourAndLeavesTheWindowOpen) {
    const auto read = LogicTrackColor::readPalette(pid);
    ASSERT_TRUE(read.window);
    ASSERT_NE(logic.colour, nullptr);
    EXPECT_EQ(*read.window, logic.colour->element());
    ASSERT_EQ(read.swatches.size(), 24u);
    for (int j = 0; j < 24; ++j) {
        const auto& swatch = read.swatches[static_cast<std::size_t>(j)];
        EXPECT_EQ(swatch, (Swatch{j, logic.swatchFrame(j), LogicTrackColor::rgbOf(logic.swatchColour(j))})) << j;
    }
    EXPECT_THAT(logic.log, ElementsAre("press", "open"));
    // One capture for the whole window.
    EXPECT_EQ(flaky->captures, 1);
}

TEST_F(LogicColourWindowTest, AButtonWithoutAFrameKeepsItsPlace) {
    logic.assign->onAction("AXPress", [&] {
        logic.openColourWindow();
        logic.buttons[3]->remove("AXPosition");
        return platform::AXError::success;
    });
    const auto read = LogicTrackColor::readPalette(pid);
    ASSERT_EQ(read.swatches.size(), 23u);
    EXPECT_EQ(read.swatches[2].index, 2);
    EXPECT_EQ(read.swatches[3].index, 4);
    EXPECT_EQ(read.swatches[3].rgb, LogicTrackColor::rgbOf(logic.swatchColour(4)));
}

TEST_F(LogicColourWindowTest, AColourWindowAlreadyOpenIsClosedBeforeThePress) {
    logic.openColourWindow();
    const auto read = LogicTrackColor::readPalette(pid);
    EXPECT_THAT(logic.log, ElementsAre("open", "close", "press", "open"));
    EXPECT_EQ(read.swatches.size(), 24u);
}

TEST_F(LogicColourWindowTest, AWindowThatComesWithinTwentyLooksNeedsOnePress) {
    logic.options.openDelay = 2.9;
    EXPECT_TRUE(LogicTrackColor::readPalette(pid).window);
    EXPECT_EQ(presses(), 1);
}

TEST_F(LogicColourWindowTest, AfterTwentyLooksTheItemIsPressedOnceMore) {
    logic.options.openDelay = 3.5;
    const auto read = LogicTrackColor::readPalette(pid);
    EXPECT_TRUE(read.window);
    EXPECT_EQ(presses(), 2);
    EXPECT_EQ(read.swatches.size(), 24u);
}

TEST_F(LogicColourWindowTest, AWindowThatNeverComesGivesNothingAfterTwoPresses) {
    logic.options.opens = false;
    const double start = elapsed();
    const auto read = LogicTrackColor::readPalette(pid);
    EXPECT_FALSE(read.window);
    EXPECT_TRUE(read.swatches.empty());
    EXPECT_EQ(presses(), 2);
    EXPECT_GE(elapsed() - start, 2 * 20 * 0.15);
}

TEST_F(LogicColourWindowTest, AGreyedItemIsNotPressedAndGivesNothing) {
    logic.assign->set("AXEnabled", false);
    const double start = elapsed();
    const auto read = LogicTrackColor::readPalette(pid);
    EXPECT_FALSE(read.window);
    EXPECT_EQ(presses(), 0);
    EXPECT_GE(elapsed() - start, 2 * 0.4);
}

TEST_F(LogicColourWindowTest, OneFailedCaptureIsTriedAgain) {
    flaky->failNext = 1;
    const auto read = LogicTrackColor::readPalette(pid);
    EXPECT_EQ(flaky->captures, 2);
    EXPECT_EQ(read.swatches.size(), 24u);
}

TEST_F(LogicColourWindowTest, TwoFailedCapturesGiveTheOpenWindowWithoutSwatches) {
    flaky->failNext = 2;
    const auto read = LogicTrackColor::readPalette(pid);
    ASSERT_TRUE(read.window);
    EXPECT_TRUE(read.swatches.empty());
    EXPECT_NE(logic.colour, nullptr);
}

TEST_F(LogicColourWindowTest, WithoutTheScreenRecordingPermissionNoColourIsRead) {
    server->setPermission(false);
    const auto read = LogicTrackColor::readPalette(pid);
    EXPECT_TRUE(read.window);
    EXPECT_TRUE(read.swatches.empty());
}

// --- Opening for a colouring ---------------------------------------------------

TEST_F(LogicColourWindowTest, OpeningSelectsTheTrackAloneReadsTheSwatchesAndClosesTheWindow) {
    logic.rows[5]->set("AXSelected", true);
    const auto result = LogicTrackColor::openPalette(3, reach, pid);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->size(), 24u);
    EXPECT_THAT(logic.selectionWrites, ElementsAre(std::vector<int>{3}));
    EXPECT_THAT(logic.log, ElementsAre("press", "open", "close"));
    EXPECT_EQ(logic.colour, nullptr);
}

TEST_F(LogicColourWindowTest, TwelveReadableSwatchesAreEnoughAndElevenAreNot) {
    logic.options.swatches = 12;
    EXPECT_EQ(LogicTrackColor::openPalette(3, reach, pid)->size(), 12u);

    logic.options.swatches = 11;
    const auto refused = LogicTrackColor::openPalette(3, reach, pid);
    EXPECT_EQ(refused, std::unexpected(std::string(LogicTrackColor::unreadableMessage)));
    EXPECT_EQ(refused.error(), "Logic's colour window opened, but its colours could not be read.");
    EXPECT_EQ(logic.colour, nullptr);
}

TEST_F(LogicColourWindowTest, AWindowWhosePixelsCannotBeReadIsClosedAndRefused) {
    flaky->failNext = 2;
    const auto result = LogicTrackColor::openPalette(3, reach, pid);
    EXPECT_EQ(result, std::unexpected(std::string(LogicTrackColor::unreadableMessage)));
    EXPECT_EQ(logic.colour, nullptr);
}

TEST_F(LogicColourWindowTest, ATrackThatCannotBeSelectedAloneOpensNothing) {
    const std::string notSelected9 =
        "Track 9 could not be brought on screen and selected alone to open Logic's colour window.";
    // Not in the track list at all.
    EXPECT_EQ(LogicTrackColor::openPalette(9, reach, pid), std::unexpected(notSelected9));

    // In the list but without a header row to select.
    LogicTrackColor::Reach nine{std::make_shared<MemoryTrackListSurface>(plainSession(9))};
    EXPECT_EQ(LogicTrackColor::openPalette(9, nine, pid), std::unexpected(notSelected9));

    // No tracks header.
    logic.header->set("AXDescription", "Mixer");
    EXPECT_EQ(LogicTrackColor::openPalette(3, reach, pid), std::unexpected(LogicTrackColor::notSelectedMessage(3)));
    EXPECT_TRUE(logic.log.empty());
}

TEST_F(LogicColourWindowTest, AMenuItemThatOpensNothingIsSaidSo) {
    logic.options.opens = false;
    const auto result = LogicTrackColor::openPalette(3, reach, pid);
    EXPECT_EQ(result, std::unexpected(std::string("Logic's Track \u203A Assign Track Color\u2026 did not open.")));
}

// --- The cache ------------------------------------------------------------------

TEST_F(LogicColourWindowTest, ASecondColouringOfTheSameLogicUsesTheCachedPalette) {
    const auto first = LogicTrackColor::palette(3, reach, pid);
    ASSERT_TRUE(first);
    EXPECT_EQ(presses(), 1);
    EXPECT_EQ(paletteReads(), 1);
    EXPECT_EQ(LogicTrackColor::cachedPalette(), (LogicTrackColor::CachedPalette{pid, *first}));

    const auto second = LogicTrackColor::palette(5, reach, pid);
    EXPECT_EQ(second, first);
    EXPECT_EQ(presses(), 1);
    EXPECT_EQ(paletteReads(), 1);  // no timing entry for a cached palette

    // Another Logic process is read afresh; its failure leaves the cache alone.
    EXPECT_FALSE(LogicTrackColor::palette(3, reach, 77));
    EXPECT_EQ(paletteReads(), 2);
    EXPECT_EQ(LogicTrackColor::cachedPalette()->pid, pid);

    // Once the cache is emptied the window is opened again.
    LogicTrackColor::forgetPalette();
    EXPECT_TRUE(LogicTrackColor::palette(3, reach, pid));
    EXPECT_EQ(presses(), 2);
}

TEST_F(LogicColourWindowTest, AFailedOpeningStoresNothing) {
    logic.options.swatches = 11;
    EXPECT_FALSE(LogicTrackColor::palette(3, reach, pid));
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
    logic.options.swatches = 24;
    EXPECT_TRUE(LogicTrackColor::palette(3, reach, pid));
    EXPECT_EQ(presses(), 2);
}

}  // namespace
}  // namespace tavrel::test
