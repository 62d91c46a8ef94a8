// Colouring tracks and putting their colours back on the simulated Logic:
// Logic's own colour window, clicks on its swatches, and colours read from
// the window's picture.

#include "LogicMenuTestTrees.h"
#include "TrackColouringHandLogic.h"

#include "SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using LogicTrackColor::Change;
using LogicTrackColor::Outcome;
using LogicTrackColor::Target;
using platform::Seconds;
using platform::SimulatedLogic;
using ::testing::IsEmpty;

int paletteColour(int index) { return TrackColors::table(DAWKind::logic).at(static_cast<std::size_t>(index)); }

// Sixteen tracks in a list that shows six at a time; every track starts on
// the palette's grey, and the colour window shows Logic's own palette.
class TrackColouringHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        for (const auto& name : names) logic.addTrack(name).colour(static_cast<uint32_t>(grey));
        logic.setVisibleRows(6);
        SimulatedLogic::ColourWindow window;
        for (int colour : TrackColors::table(DAWKind::logic)) window.palette.push_back(static_cast<uint32_t>(colour));
        colourWindow(window);
    }

    void colourWindow(SimulatedLogic::ColourWindow window) {
        spec = window;
        logic.setColourWindow(std::move(window));
    }

    void install() { logic.install(); }

    // Every track, wanting the colour of its kind.
    std::vector<Target> byKind() const {
        std::vector<Target> targets;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            targets.push_back({number, names[i], kindColour(number)});
        }
        return targets;
    }

    static int kindColour(int number) {
        if (number <= 6) return paletteColour(1);    // drums
        if (number <= 10) return paletteColour(15);  // bass and keys
        return paletteColour(80);                    // the rest
    }

    static int kindIndex(int number) { return number <= 6 ? 1 : number <= 10 ? 15 : 80; }

    int colourOf(int number) const { return static_cast<int>(logic.trackColour(number).value_or(0)); }

    const std::vector<std::string> names{"Kick",  "Snare", "Hat", "Tom 1", "Tom 2", "Overheads", "Bass", "Sub",
                                         "Piano", "Organ", "Pad", "Lead",  "Gtr",   "Vox",       "BV",   "FX"};
    const int grey = paletteColour(0);

    ScopedWorkspace workspace;
    SimulatedLogic::ColourWindow spec;
};

TEST_F(TrackColouringHostTest, EveryScreenIsColouredBySwatchAndReadBack) {
    Verify::setOn(true);
    install();
    const auto outcome = LogicTrackColor::colour(byKind(), logic.pid());

    std::vector<Change> expected;
    for (int number = 1; number <= 16; ++number) expected.push_back({number, names[number - 1], 0, kindIndex(number)});
    EXPECT_EQ(outcome, Outcome::coloured(expected, {}, true)) << outcome.summary();
    EXPECT_EQ(outcome.summary(), "Coloured 16 tracks in Logic, each read back.");
    for (int number = 1; number <= 16; ++number) EXPECT_EQ(colourOf(number), kindColour(number)) << number;
    EXPECT_THAT(logic.selectedNumbers(), IsEmpty());
    EXPECT_FALSE(logic.colourWindow());
    // One opening for the palette, then one per swatch on each screen, far
    // fewer than one per track.
    EXPECT_LT(logic.colourWindowOpenings(), 8);
}

TEST_F(TrackColouringHostTest, WithoutVerificationTheColoursAreClickedAndSaidNotToBeReadBack) {
    install();
    const auto outcome = LogicTrackColor::colour(byKind(), logic.pid());
    ASSERT_TRUE(outcome.isColoured()) << outcome.summary();
    EXPECT_FALSE(outcome.readBack);
    EXPECT_EQ(outcome.summary(), "Coloured 16 tracks in Logic; the colours were not read back.");
    for (int number = 1; number <= 16; ++number) EXPECT_EQ(colourOf(number), kindColour(number)) << number;
    EXPECT_FALSE(Stopwatch::entries().contains("colour: read back"));
}

TEST_F(TrackColouringHostTest, AColourThatShowsLateIsWaitedForWithoutASecondClick) {
    Verify::setOn(true);
    auto window = spec;
    window.paintDelay = Seconds(0.5);
    colourWindow(window);
    install();
    const auto outcome = LogicTrackColor::colour({{2, "Snare", paletteColour(1)}}, logic.pid());
    EXPECT_EQ(outcome, Outcome::coloured({{2, "Snare", 0, 1}}, {}, true)) << outcome.summary();
    EXPECT_EQ(logic.colourWindowOpenings(), 2);
}

TEST_F(TrackColouringHostTest, ASwatchIsClickedThreeTimesAtMost) {
    Verify::setOn(true);
    // Two ignored clicks: the third takes.
    auto window = spec;
    window.ignoredClicks = 2;
    colourWindow(window);
    install();
    auto outcome = LogicTrackColor::colour({{2, "Snare", paletteColour(1)}}, logic.pid());
    EXPECT_EQ(outcome, Outcome::coloured({{2, "Snare", 0, 1}}, {}, true)) << outcome.summary();
    EXPECT_EQ(logic.colourWindowOpenings(), 4);

    // Three ignored clicks: the run gives up after the third.
    window.ignoredClicks = 3 + 3;
    colourWindow(window);
    outcome = LogicTrackColor::colour({{3, "Hat", paletteColour(15)}}, logic.pid());
    EXPECT_EQ(outcome, Outcome::stopped({},
                                        "Track 3 \"Hat\" did not read back as #297DA6 (it reads #303030), after 3 "
                                        "clicks. The rest were left alone.",
                                        {}, true));
    EXPECT_EQ(colourOf(3), grey);
}

TEST_F(TrackColouringHostTest, ATrackInAShutStackIsReachedAndTheStackShutAgain) {
    logic.addStack("Strings", {"Violins", "Cello"});  // 17, shut: 18, 19
    logic.track(19).colour(static_cast<uint32_t>(grey));
    install();
    const auto outcome = LogicTrackColor::colour({{19, "Cello", paletteColour(40)}}, logic.pid());
    EXPECT_EQ(outcome, Outcome::coloured({{19, "Cello", 0, 40}})) << outcome.summary();
    EXPECT_EQ(colourOf(19), paletteColour(40));
    EXPECT_FALSE(logic.stackOpen(17));
}

TEST_F(TrackColouringHostTest, ColoursArePutBackByNameAfterTheTracksMoved) {
    install();
    const auto coloured = LogicTrackColor::colour(byKind(), logic.pid());
    ASSERT_TRUE(coloured.isColoured()) << coloured.summary();

    // A new track at the top moves every number down one; a second "Pad"
    // makes that name ambiguous.
    logic.insertTrack(1, "Click");
    logic.addTrack("Pad").colour(static_cast<uint32_t>(paletteColour(80)));
    std::vector<std::pair<int, std::string>> notes;
    const auto outcome = LogicTrackColor::putBack(
        coloured.changes, logic.pid(), [&](int number, const std::string& text) { notes.emplace_back(number, text); });

    ASSERT_TRUE(outcome.isColoured()) << outcome.summary();
    EXPECT_EQ(outcome.changes.size(), 15u);
    EXPECT_EQ(outcome.changes.front(), (Change{2, "Kick", kindIndex(2), 0}));
    EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{
                         {11,
                          "\"Pad\" is not in the track list exactly once any more, so its colour was left as it "
                          "is."}}));
    for (int number = 2; number <= 17; ++number) {
        if (number == 12) continue;
        EXPECT_EQ(colourOf(number), grey) << number;
    }

    EXPECT_EQ(colourOf(12), paletteColour(80));
    EXPECT_THAT(logic.selectedNumbers(), IsEmpty());
}

}  // namespace
}  // namespace tavrel::test
