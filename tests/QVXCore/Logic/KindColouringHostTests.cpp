// Colouring by kind end to end on the simulated Logic: the list read with
// its colours, roles from the classifier, stack members found by
// Option-clicking, tracks coloured through Logic's colour window, regions
// through Color Regions by Track Color, and the sentences with read-back on
// and off and after Esc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LogicMenuTestTrees.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Naming/KindColouring.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "SimulatedLogicTest.h"

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;
using platform::SimulatedRegion;
using ::testing::IsEmpty;

constexpr uint32_t grey = 0x303030;
constexpr uint32_t oldRegionColour = 0x7D441E;

int kindColour(ColourKind kind) { return TrackColors::defaultColour(kind, DAWKind::logic); }

// Two stacks and their members, a lead vocal already in its kind's colour
// and a track of no kind, six rows on screen at a time; every track's two
// regions keep a colour of their own.
class KindColouringHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        addStack("Band", {"Gtr", "Keys", "Pad"});
        addStack("Rhythm", {"Kick", "Snare", "Bass"});
        withRegions(logic.addTrack("Lead Vox").colour(static_cast<uint32_t>(kindColour(ColourKind::vocals))));
        withRegions(logic.addTrack("Thing").colour(grey));
        logic.setVisibleRows(6);

        SimulatedLogic::ColourWindow window;
        for (int colour : TrackColors::table(DAWKind::logic)) window.palette.push_back(static_cast<uint32_t>(colour));
        logic.setColourWindow(window);
        logic.install();
    }

    void TearDown() override { logic.quit(); }

    void addStack(const std::string& name, std::initializer_list<std::string> members) {
        auto stack = logic.addStack(name).colour(grey).open();
        for (const auto& member : members) withRegions(stack.addTrack(member).colour(grey));
    }
    static void withRegions(platform::SimulatedTrack track) {
        for (const double start : {10.0, 100.0}) {
            SimulatedRegion region;
            region.start = start;
            region.colour = oldRegionColour;
            track.addRegion(region);
        }
    }

    // What a scan would hand over: the whole list with colours from the
    // window's pixels, and each track's role from its name.
    void scan() {
        AXTrackListSurface surface(logic.pid());
        surface.readsColours = true;
        tracks = SessionScanner::liveTracks(TrackListReader::read(surface, false, false));
        roles.clear();
        for (const auto& track : tracks)
            roles.insert_or_assign(track.trackNumber, TrackClassifier::classify(track.name).role);
    }

    KindColouring::Result colour() {
        scan();
        return KindColouring::colour(tracks, roles, {}, logic.pid());
    }

    int colourOf(int number) const { return static_cast<int>(logic.trackColour(number).value_or(0)); }
    std::vector<uint32_t> regionColours(int number) const {
        std::vector<uint32_t> found;
        for (const auto& region : logic.regions(number)) found.push_back(region.colour.value_or(0));
        return found;
    }
    // Tracks whose colour is no longer what it was set up with.
    int tracksRecoloured() const {
        int count = 0;
        for (int number = 1; number <= 10; ++number)
            if (number != 9 && colourOf(number) != static_cast<int>(grey)) ++count;
        return count;
    }

    // Every track in its kind's colour, the stacks in their members', and
    // the regions of every track with a kind in their track's.
    void expectColouredByKind() const {
        const std::map<int, int> expected{{1, 0x5AC90D},
                                          {2, kindColour(ColourKind::guitar)},
                                          {3, kindColour(ColourKind::keys)},
                                          {4, kindColour(ColourKind::pad)},
                                          {5, 0xC93C12},
                                          {6, 0xC93C12},
                                          {7, 0xC93C12},
                                          {8, kindColour(ColourKind::bass)},
                                          {9, kindColour(ColourKind::vocals)},
                                          {10, static_cast<int>(grey)}};
        for (const auto& [number, colour] : expected) {
            EXPECT_EQ(colourOf(number), colour) << "track " << number;
            const auto wanted = static_cast<uint32_t>(number == 10 ? oldRegionColour : colour);
            if (number != 1 && number != 5) {
                EXPECT_EQ(regionColours(number), std::vector<uint32_t>(2, wanted)) << "regions of " << number;
            }
        }
        EXPECT_TRUE(logic.stackOpen(1));
        EXPECT_TRUE(logic.stackOpen(5));
        EXPECT_THAT(logic.selectedNumbers(), IsEmpty());
        EXPECT_FALSE(logic.colourWindow());
    }

    ScopedWorkspace workspace;

    std::vector<LiveTrack> tracks;
    std::map<int, TrackRole> roles;
};

TEST_F(KindColouringHostTest, TracksStacksAndRegionsAreColouredAndReadBack) {
    Verify::setOn(true);
    const auto result = colour();
    ASSERT_EQ(tracks.size(), 10u);
    EXPECT_EQ(tracks[8].color, kindColour(ColourKind::vocals)) << "the scan read the vocal's colour";

    expectColouredByKind();
    EXPECT_EQ(result.stacks, (std::set<int>{1, 5}));
    EXPECT_EQ(result.alreadyRight, 1);
    EXPECT_FALSE(result.stackProblem);
    EXPECT_TRUE(result.regionsAgree());
    // The regions of all seven tracks are coloured in one press; those of
    // the four on screen are compared.
    EXPECT_EQ(result.summary(),
              "Coloured 6 track(s) by kind in Logic, each read back (1 already had it). 2 bus(es) or folder(s) took "
              "their tracks' colour. Every region now has its track's colour (8 in view checked).");
}

TEST_F(KindColouringHostTest, WithReadBackOffTheSentencesSayNothingWasChecked) {
    const auto result = colour();
    expectColouredByKind();
    EXPECT_FALSE(result.outcome.readBack);
    EXPECT_EQ(result.summary(),
              "Coloured 6 track(s) by kind in Logic (1 already had it). 2 bus(es) or folder(s) took their tracks' "
              "colour. The colours were not read back. Color Regions by Track Color changed the colours of the 14 "
              "selected region(s); they were not read back against their tracks.");
    EXPECT_FALSE(Stopwatch::entries().contains("colour: read back"));
}

TEST_F(KindColouringHostTest, ASecondColouringFindsEverythingRightAndOnlyTouchesRegions) {
    Verify::setOn(true);
    (void)colour();
    for (int number = 1; number <= 10; ++number)
        logic.track(number).editRegion(0, [](SimulatedRegion& region) { region.colour = oldRegionColour; });
    const int openings = logic.colourWindowOpenings();

    const auto result = colour();
    EXPECT_EQ(logic.colourWindowOpenings(), openings) << "nothing was clicked";
    EXPECT_THAT(result.changes(), IsEmpty());
    EXPECT_EQ(result.alreadyRight, 9);
    expectColouredByKind();
    EXPECT_EQ(result.summary(),
              "Coloured 0 track(s) by kind in Logic, each read back (9 already had it). Every region now has its "
              "track's colour (8 in view checked).");
}

TEST_F(KindColouringHostTest, EscStopsTheColouringAndLeavesTheRegionsAlone) {
    // Esc as the colouring moves on to the second screen of tracks.
    logic.onScroll([this] {
        if (logic.colourWindowOpenings() >= 2) DriveStop::press();
    });
    const auto result = colour();

    ASSERT_TRUE(result.outcome.isStopped()) << result.summary();
    EXPECT_FALSE(result.regions);
    // The first screen (both stacks and four tracks) was coloured; Bass and
    // Snare on the second were not.
    EXPECT_EQ(tracksRecoloured(), 6);
    EXPECT_EQ(colourOf(7), static_cast<int>(grey));
    EXPECT_EQ(colourOf(8), static_cast<int>(grey));
    EXPECT_EQ(result.changes().size(), 6u) << "every change made is counted";
    EXPECT_EQ(result.summary(),
              "Coloured 6, then stopped: Stopped: you pressed Esc. The rest were left alone. The colours were not "
              "read back.");
    for (int number : {2, 3, 4, 6, 7, 8})
        EXPECT_EQ(regionColours(number), std::vector<uint32_t>(2, oldRegionColour)) << number;
    EXPECT_THAT(logic.selectedNumbers(), IsEmpty());
}

}  // namespace
}  // namespace tavrel::test
