// Logic's colour window on the simulated Logic: opened from a track, its
// swatches read from the window's picture, closed again, and cached.

#include "LogicMenuTestTrees.h"

#include "SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavrel::test {
namespace {

using platform::Seconds;
using platform::SimulatedLogic;
using ::testing::ElementsAre;

std::vector<uint32_t> logicTable() {
    const auto& table = TrackColors::table(DAWKind::logic);
    return {table.begin(), table.end()};
}

class LogicColourWindowHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        for (int n = 1; n <= 6; ++n) logic.addTrack("Audio " + std::to_string(n));  // 1–6
        logic.addStack("Drums", {"Kick", "Snare"});                                  // 7, shut: 8, 9
        for (int n = 10; n <= 30; ++n) logic.addTrack("Audio " + std::to_string(n));
        logic.setVisibleRows(8);
    }

    void install(SimulatedLogic::ColourWindow spec = {.palette = logicTable()}) {
        logic.setColourWindow(std::move(spec));
        logic.install();
    }

    int32_t pid() const { return logic.pid(); }
};

TEST_F(LogicColourWindowHostTest, EverySwatchIsReadWithItsFrameAndColourAndEveryPaletteColourFindsItsSwatch) {
    install();
    const auto read = LogicTrackColor::readPalette(pid());
    ASSERT_TRUE(read.window);
    ASSERT_TRUE(logic.colourWindow());
    const auto shown = logic.swatchColours();
    ASSERT_EQ(shown.size(), 97u);
    ASSERT_EQ(read.swatches.size(), shown.size());
    for (int j = 0; j < 97; ++j) {
        const auto& swatch = read.swatches[static_cast<std::size_t>(j)];
        EXPECT_EQ(swatch.index, j);
        EXPECT_EQ(swatch.frame, logic.swatchFrame(j)) << j;
        EXPECT_EQ(LogicTrackColor::packed(swatch.rgb), static_cast<int>(shown[static_cast<std::size_t>(j)])) << j;
        EXPECT_EQ(LogicTrackColor::swatchFor(static_cast<int>(shown[static_cast<std::size_t>(j)]), read.swatches)->index,
                  j);
    }

    LogicTrackColor::closePalette(*read.window);
    EXPECT_FALSE(logic.colourWindow());
}

TEST_F(LogicColourWindowHostTest, OpeningFromATrackInAShutStackSelectsItAloneAndTheCacheSparesTheNextOpening) {
    install();
    logic.track(3).selected();
    LogicTrackColor::Reach reach(pid());

    const auto first = LogicTrackColor::palette(8, reach, pid());
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->size(), 97u);
    EXPECT_THAT(logic.selectedNumbers(), ElementsAre(8));
    EXPECT_THAT(reach.opened, ElementsAre(7));
    EXPECT_FALSE(logic.colourWindow());
    EXPECT_EQ(logic.colourWindowOpenings(), 1);

    const auto second = LogicTrackColor::palette(25, reach, pid());
    EXPECT_EQ(second, first);
    EXPECT_EQ(logic.colourWindowOpenings(), 1);
    EXPECT_EQ(Stopwatch::entries().at(std::string(LogicTrackColor::paletteStep)).count, 1);

    LogicTrackColor::finish(pid(), reach);
    EXPECT_FALSE(logic.stackOpen(7));
    EXPECT_TRUE(logic.selectedNumbers().empty());
}

TEST_F(LogicColourWindowHostTest, AHostPaletteOtherThanLogicsTableIsMatchedByNearestColour) {
    install({});  // the host's own colours
    LogicTrackColor::Reach reach(pid());
    const auto swatches = LogicTrackColor::openPalette(2, reach, pid());
    ASSERT_TRUE(swatches) << swatches.error();
    const auto shown = logic.swatchColours();
    for (const int wanted : {0xC93C12, 0x2696CF, 0x57571B}) {
        const auto chosen = LogicTrackColor::swatchFor(wanted, *swatches);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen, LogicTrackColor::nearestSwatch(wanted, *swatches)) << LogicTrackColor::hex(wanted);
        EXPECT_EQ(LogicTrackColor::packed(chosen->rgb), static_cast<int>(shown[static_cast<std::size_t>(chosen->index)]));
    }
}

TEST_F(LogicColourWindowHostTest, AWindowSlowerThanTwentyLooksIsFoundAfterTheSecondPress) {
    install({.palette = logicTable(), .openDelay = Seconds(3.5)});
    LogicTrackColor::Reach reach(pid());
    const auto swatches = LogicTrackColor::openPalette(2, reach, pid());
    ASSERT_TRUE(swatches) << swatches.error();
    EXPECT_EQ(logic.colourWindowOpenings(), 1);
    EXPECT_FALSE(logic.colourWindow());
}

TEST_F(LogicColourWindowHostTest, AWindowThatNeverOpensIsReportedAndNothingIsCached) {
    install({.palette = logicTable(), .opens = false});
    LogicTrackColor::Reach reach(pid());
    EXPECT_EQ(LogicTrackColor::palette(2, reach, pid()),
              std::unexpected(std::string("Logic's Track \u203A Assign Track Color\u2026 did not open.")));
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
}

TEST_F(LogicColourWindowHostTest, WithoutScreenRecordingTheOpenedWindowIsClosedAndItsColoursAreUnread) {
    install();
    windows->setPermission(false);
    LogicTrackColor::Reach reach(pid());
    EXPECT_EQ(LogicTrackColor::openPalette(2, reach, pid()),
              std::unexpected(std::string(LogicTrackColor::unreadableMessage)));
    EXPECT_EQ(logic.colourWindowOpenings(), 1);
    EXPECT_FALSE(logic.colourWindow());
}

TEST_F(LogicColourWindowHostTest, AWindowLeftOpenIsClosedFirstAndASlowCloseIsWaitedFor) {
    install({.palette = logicTable(), .closeDelay = Seconds(0.12)});
    ASSERT_TRUE(LogicMenu::press({"Track", "Assign Track Color\u2026"}, pid()).wasPressed());
    ASSERT_TRUE(logic.colourWindow());

    LogicTrackColor::Reach reach(pid());
    const auto swatches = LogicTrackColor::openPalette(2, reach, pid());
    ASSERT_TRUE(swatches) << swatches.error();
    EXPECT_EQ(logic.colourWindowOpenings(), 2);
    EXPECT_FALSE(logic.colourWindow());
}

}  // namespace
}  // namespace tavrel::test
