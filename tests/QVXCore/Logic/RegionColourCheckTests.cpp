#include "RegionColourCheckTrees.h"

#include "QVXCore/Logic/RegionColourCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using LogicRegionColor::EveryRegion;
using LogicRegionColor::RGB;
using platform::ScreenRect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr RGB edge{200, 0, 0};
constexpr RGB middle{0, 0, 200};

// A picture 200 by 40 points at 10 pixels a point, grey, with the strip of a
// region at x 100, y 10 painted as a region's top would be: `edge` over the
// outer 30 % of each end of the strip (its 1.5-point insets taken off) and
// `middle` between. Sampled whole, the ends win; with the ends left out, the
// middle does.
WindowPixels stripPicture(double regionWidth) {
    auto image = platform::WindowImage::blank({{0, 0}, {200, 40}}, 10);
    image.fill(image.frame, 90, 90, 90);
    const double left = 101.5, right = 100 + regionWidth - 1.5, width = right - left;
    image.fill({{100, 10}, {regionWidth, 4}}, edge.r, edge.g, edge.b);
    image.fill({{left + 0.3 * width, 10}, {0.4 * width, 4}}, middle.r, middle.g, middle.b);
    return WindowPixels{image.width, image.height, image.rgba, image.frame, image.scale};
}

TEST(RegionStripTest, TheStripIsSampledWholeUpTo16PointsAndAwayFromItsEndsAbove) {
    struct Case {
        double regionWidth;
        std::optional<double> nextStart;
        std::optional<RGB> colour;
    };
    const std::vector<Case> cases{
        {19, std::nullopt, edge},      // 16 points after the insets: all of it
        {19.5, std::nullopt, middle},  // 16.5: both ends in by 20 % more
        {80, std::nullopt, middle},
        {5.9, std::nullopt, std::nullopt},  // under 3 points
        {6, std::nullopt, edge},            // exactly 3
        {80, 105.9, std::nullopt},          // the next region starts under 6 points on
        {80, 106, edge},
    };
    for (const auto& c : cases) {
        const auto pixels = stripPicture(c.regionWidth);
        const ScreenRect frame{{100, 10}, {c.regionWidth, 20}};
        EXPECT_EQ(LogicRegionColor::stripColourBefore(c.nextStart, frame, pixels), c.colour)
            << c.regionWidth << " next " << c.nextStart.value_or(-1);
    }
    const auto pixels = stripPicture(80);
    EXPECT_EQ(LogicRegionColor::stripColour({{100, 10}, {80, 20}}, pixels), middle);
    EXPECT_EQ(LogicRegionColor::stripColour({{500, 10}, {80, 20}}, pixels), std::nullopt) << "outside the capture";
    // The strip lies 1.5 points below the top: a region 12 points lower reads the grey.
    EXPECT_EQ(LogicRegionColor::stripColour({{100, 22}, {80, 20}}, pixels), (RGB{90, 90, 90}));
}

class RegionColourCheckTest : public RegionsTest {
protected:
    void SetUp() override {
        RegionsTest::SetUp();
        logic.addTrack(1, "Kick", 0xA33A19);
        logic.addTrack(2, "Snare", 0x1BA331);
    }
};

TEST_F(RegionColourCheckTest, RegionsAreComparedWithTheirTrackWithinTwelve) {
    logic.addTrack(3, "Muted", 0x376FAB);
    logic.addTrack(4, "Selected", 0x881BA3);
    logic.addTrack(5, "Chopped", 0x1E7D57);
    logic.addRegion(1, {"Kick", 210, 80, 0xAF3A19});   // red 12 off: matches
    logic.addRegion(2, {"Snare", 210, 80, 0x1BB031});  // green 13 off: another colour
    logic.addRegion(3, {"Muted", 210, 80, 0x000000, true});
    logic.addRegion(4, {"Selected", 210, 80, 0x000000, false, true});
    logic.addRegion(5, {"Chop 1", 210, 80});
    logic.addRegion(5, {"Chop 2", 215, 80});  // covers all but 5 points of the first

    EveryRegion record;
    LogicRegionColor::checkAgainstTracks(std::nullopt, pid, record);
    EXPECT_EQ(record.checked, 3);
    EXPECT_EQ(record.matching, 2);
    EXPECT_THAT(record.mismatched, ElementsAre(2));
    EXPECT_THAT(record.mismatchDetail, ElementsAre("track 2: strip #1BA331, region #1BB031 at x210 w80"));
    EXPECT_EQ(record.mutedSkipped, 1);
    EXPECT_EQ(record.unreadable, 1) << "the selected region is neither checked nor unreadable";
    EXPECT_FALSE(record.stopped);

    EveryRegion some;
    LogicRegionColor::checkAgainstTracks(LogicRegionColor::TrackSet{1, 3}, pid, some);
    EXPECT_EQ(some.checked, 1);
    EXPECT_EQ(some.mutedSkipped, 1);
    EveryRegion none;
    LogicRegionColor::checkAgainstTracks(LogicRegionColor::TrackSet{}, pid, none);
    EXPECT_EQ(none, EveryRegion{}) << "an empty set skips every region";
}

TEST_F(RegionColourCheckTest, OnePassWritesAtMostSixDetailLines) {
    for (int i = 0; i < 8; ++i) logic.addRegion(2, {"Snare", 210.0 + 90 * i, 80, 0x303030});
    EveryRegion record;
    LogicRegionColor::checkAgainstTracks(std::nullopt, pid, record);
    EXPECT_EQ(record.checked, 8);
    EXPECT_THAT(record.mismatched, ElementsAre(2));
    ASSERT_EQ(record.mismatchDetail.size(), 6u);
    EXPECT_EQ(record.mismatchDetail[5], "track 2: strip #1BA331, region #303030 at x660 w80");
}

TEST_F(RegionColourCheckTest, AWindowThatCannotBeReadStopsTheComparison) {
    logic.addRegion(1, {"Kick", 210, 80});
    server->setPermission(false);
    EveryRegion record;
    LogicRegionColor::checkAgainstTracks(std::nullopt, pid, record);
    EXPECT_EQ(record.stopped, "Logic's window could not be read back.");
    EXPECT_EQ(record.checked, 0);

    server->setPermission(true);
    logic.header->set("AXDescription", "Tracks header 2");
    EveryRegion headless;
    LogicRegionColor::checkAgainstTracks(std::nullopt, pid, headless);
    EXPECT_EQ(headless.stopped, "Logic's window could not be read back.");
}

TEST_F(RegionColourCheckTest, StripColoursFollowTheRegionsInOrderAndSettle) {
    auto kick = logic.addRegion(1, {"Kick", 210, 80, 0x111111});
    logic.addRegion(1, {"Kick", 300, 2});  // too narrow to read
    logic.addRegion(2, {"Snare", 210, 80, 0x222222});
    EXPECT_THAT(LogicRegionColor::stripColours(pid), ElementsAre(RGB{0x11, 0x11, 0x11}, RGB{0x22, 0x22, 0x22}));

    // Redrawing for a while: the steady read waits until two reads agree.
    clock->schedule(platform::Seconds(0.1), [&] { logic.setRegionColour(kick, 0x333333); });
    clock->schedule(platform::Seconds(0.2), [&] { logic.setRegionColour(kick, 0x444444); });
    EXPECT_THAT(LogicRegionColor::steadyStripColours(pid), ElementsAre(RGB{0x44, 0x44, 0x44}, RGB{0x22, 0x22, 0x22}));
    EXPECT_NEAR(elapsed(), 0.36, 1e-9);

    server->setPermission(false);
    EXPECT_THAT(LogicRegionColor::stripColours(pid), IsEmpty());
}

// --- Pressing the command and watching it land ----------------------------------

class RegionLandingTest : public RegionColourCheckTest {
protected:
    void SetUp() override {
        RegionColourCheckTest::SetUp();
        kick = logic.addRegion(1, {"Kick", 210, 80, 0x303030});
        snare = logic.addRegion(2, {"Snare", 210, 80, 0x303030});
        logic.selectTracks({1});
    }
    RegionsWindow::Node kick, snare;
};

TEST_F(RegionLandingTest, ThePressLandsWhenTheStripsChange) {
    logic.commandDelay = platform::Seconds(0.5);
    double pressedAt = -1;
    logic.onColourCommand = [&] { pressedAt = elapsed(); };
    EveryRegion record;
    EXPECT_TRUE(LogicRegionColor::pressAndWait(pid, record));
    EXPECT_EQ(record.presses, 1);
    EXPECT_TRUE(record.landed);
    EXPECT_EQ(record.landedAfterMs, 600) << "the fourth read 0.15 s apart shows it";
    EXPECT_EQ(logic.regionColour(kick), 0xA33A19u);
    EXPECT_EQ(logic.regionColour(snare), 0x303030u);
    EXPECT_GT(pressedAt, 0.12) << "the baseline is read steady before the press";
    EXPECT_FALSE(logic.anyMenuOpen());
}

TEST_F(RegionLandingTest, AReadOfAnotherCountIsAChange) {
    logic.colourCommandGives = [](int, uint32_t) { return 0x303030u; };  // changes nothing visible
    logic.onColourCommand = [&] { server->failCaptures(platform::CaptureError::failed); };
    EveryRegion record;
    EXPECT_TRUE(LogicRegionColor::pressAndWait(pid, record));
    EXPECT_TRUE(record.landed);
    EXPECT_EQ(record.landedAfterMs, 150);
}

TEST_F(RegionLandingTest, ACommandThatChangesNothingIsPressedAgainOnlyWhileRegionsAreSelected) {
    logic.colourCommandGives = [](int, uint32_t) { return 0x303030u; };
    EveryRegion record;
    EXPECT_TRUE(LogicRegionColor::pressAndWait(pid, record));
    EXPECT_EQ(record.presses, 2);
    EXPECT_FALSE(record.landed);
    EXPECT_EQ(record.landedAfterMs, std::nullopt);

    logic.selectTracks({});
    EveryRegion unselected;
    EXPECT_TRUE(LogicRegionColor::pressAndWait(pid, unselected));
    EXPECT_EQ(unselected.presses, 1);
    EXPECT_EQ(logic.colourCommandPresses, 3);
}

TEST_F(RegionLandingTest, AMissingCommandStopsOnlyBeforeAnyPress) {
    logic.functionsItems = {"Quantize"};
    EveryRegion first;
    EXPECT_FALSE(LogicRegionColor::pressAndWait(pid, first));
    EXPECT_EQ(first.stopped, "Logic's Functions menu has no \"Color Regions by Track Color\".");
    EXPECT_EQ(first.presses, 0);
    EXPECT_EQ(logic.deselectAllPresses, 1);
    EXPECT_FALSE(logic.anyRegionSelected());
    EXPECT_FALSE(logic.anyMenuOpen());

    EveryRegion later;
    later.presses = 1;
    later.landed = true;
    EXPECT_FALSE(LogicRegionColor::pressAndWait(pid, later)) << "the caller learns there was no press";
    EXPECT_EQ(later.stopped, std::nullopt);
    EXPECT_EQ(later.presses, 1);
    EXPECT_TRUE(later.landed);
    EXPECT_EQ(logic.deselectAllPresses, 1);
}

// --- Read-back -------------------------------------------------------------------

TEST_F(RegionLandingTest, ReadBackClearsTheSelectionFirstAndAddsToTheRecord) {
    logic.setRegionColour(kick, 0xA33A19);
    logic.setRegionColour(snare, 0x1BA331);
    EveryRegion record;
    record.checked = 5;
    record.matching = 5;
    LogicRegionColor::readBack(std::nullopt, pid, record);
    EXPECT_FALSE(logic.anyRegionSelected());
    EXPECT_THAT(logic.selectedTracks(), IsEmpty());
    EXPECT_EQ(logic.deselectAllPresses, 1);
    EXPECT_EQ(record.checked, 7) << "the selected kick region is checked once deselected";
    EXPECT_EQ(record.matching, 7);
    EXPECT_THAT(record.mismatched, IsEmpty());
    EXPECT_TRUE(record.compared);
    EXPECT_DOUBLE_EQ(elapsed(), 0.3 + 0.25) << "one comparison, after the selection was cleared";
}

TEST_F(RegionLandingTest, ReadBackLooksAgainWhileRegionsReadAnotherColour) {
    logic.setRegionColour(kick, 0xA33A19);
    // Logic repaints the snare region late.
    clock->schedule(platform::Seconds(1.0), [&] { logic.setRegionColour(snare, 0x1BA331); });
    EveryRegion record;
    record.mismatched = {7};
    LogicRegionColor::readBack(std::nullopt, pid, record);
    EXPECT_THAT(record.mismatched, ElementsAre(7)) << "earlier batches' mismatches are kept";
    EXPECT_EQ(record.checked, 2) << "only the last comparison counts";
    EXPECT_THAT(record.mismatchDetail, IsEmpty());

    // Never repainted: three comparisons 0.6 s apart, the last one's lines kept.
    logic.setRegionColour(snare, 0x303030);
    EveryRegion stuck;
    const double before = elapsed();
    LogicRegionColor::readBack(std::nullopt, pid, stuck);
    EXPECT_DOUBLE_EQ(elapsed() - before, 0.25 + 0.3 + 1.2);
    EXPECT_THAT(stuck.mismatched, ElementsAre(2));
    EXPECT_EQ(stuck.checked, 2);
    EXPECT_EQ(stuck.mismatchDetail.size(), 1u);
}

TEST_F(RegionLandingTest, AReadBackThatCannotSeeTheWindowStops) {
    server->setPermission(false);
    EveryRegion record;
    LogicRegionColor::readBack(std::nullopt, pid, record);
    EXPECT_EQ(record.stopped, "Logic's window could not be read back.");
    EXPECT_FALSE(record.compared);
    EXPECT_EQ(record.checked, 0);
}

}  // namespace
}  // namespace tavrel::test
