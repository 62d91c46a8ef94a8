// Empty-track candidates, bus-like names, renumbering, and bringing chosen
// tracks on screen together.

#include "QVXCore/Logic/EmptyTracks.h"

#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "TrackListReaderSessions.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using EmptyTracks::Candidate;
using EmptyTracks::Outcome;

LiveTrack track(int number, std::string name, bool isFolder = false) {
    LiveTrack t;
    t.trackNumber = number;
    t.name = std::move(name);
    t.isFolder = isFolder;
    return t;
}

TEST(EmptyTracksTest, CandidatesAreTheTracksWithoutRegionsThatAreNoStacks) {
    std::vector<LiveTrack> tracks{track(1, "Kick"), track(2, "Drums", true), track(3, "Snare"), track(4, "FX 2"),
                                  track(5, "Empty Stack", true), track(6, "Pad")};
    tracks[5].hidden = true;  // hidden tracks are not treated apart
    const auto found = EmptyTracks::candidates(tracks, {1, 3});
    EXPECT_EQ(found, (std::vector<Candidate>{{4, "FX 2", true}, {6, "Pad", false}}));
    EXPECT_TRUE(EmptyTracks::candidates({}, {}).empty());
}

TEST(EmptyTracksTest, BusWordsMatchWholeRunsOfLetters) {
    const std::pair<std::string_view, bool> cases[] = {
        {"Drum Bus", true},   {"FX 2", true},       {"Send-A", true},    {"Submarine", false},
        {"Reverbs", false},   {"Effects", false},   {"fx", true},        {"BUSS", true},
        {"Reverb_Plate", true}, {"Vox2Verb", true}, {"SC Kick", true},   {"Scream", false},
        {"Übus", false},      {"Kick", false},      {"", false},         {"Stem 3", true},
    };
    for (const auto& [name, bus] : cases) EXPECT_EQ(EmptyTracks::mayBeBus(name), bus) << name;
}

TEST(EmptyTracksTest, NumbersAndNamesAfterDeleting) {
    const std::set<int> deleted{2, 5};
    EXPECT_EQ(EmptyTracks::numberAfterDeleting(8, deleted), 6);
    EXPECT_EQ(EmptyTracks::numberAfterDeleting(4, deleted), 3);
    EXPECT_EQ(EmptyTracks::numberAfterDeleting(1, deleted), 1);
    EXPECT_EQ(EmptyTracks::numberAfterDeleting(5, deleted), std::nullopt);
    EXPECT_EQ(EmptyTracks::numberAfterDeleting(7, {}), 7);

    const std::vector<std::string> names{"Kick", "Snare", "Pad", "Bus"};
    EXPECT_EQ(EmptyTracks::namesAfterDeleting(names, {1, 3}), (std::vector<std::string>{"Kick", "Pad"}));
    EXPECT_EQ(EmptyTracks::namesAfterDeleting(names, {9}), names);
    EXPECT_TRUE(EmptyTracks::namesAfterDeleting(names, {0, 1, 2, 3}).empty());
}

TEST(EmptyTracksTest, OutcomesDescribeThemselves) {
    EXPECT_EQ(Outcome::deleted(3).description(), "deleted(3)");
    EXPECT_EQ(Outcome::refused("No.").description(), "refused(No.)");
    EXPECT_NE(Outcome::refused("A"), Outcome::mismatch("A"));
}

class EmptyTracksScreenTest : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
};

TEST_F(EmptyTracksScreenTest, TracksAlreadyOnScreenNeedNoPaging) {
    MemoryTrackListSurface surface(plainSession(30));
    EXPECT_TRUE(EmptyTracks::bringOnScreen({}, surface));
    EXPECT_TRUE(EmptyTracks::bringOnScreen({2, 7}, surface));
    EXPECT_TRUE(EmptyTracks::allOnScreen(surface, {1, 10}));
    // Held below the screen is not on screen.
    EXPECT_FALSE(EmptyTracks::allOnScreen(surface, {1, 12}));
    EXPECT_EQ(surface.pageMoves, 0);
}

TEST_F(EmptyTracksScreenTest, SmallPagesBringNearbyTracksTogether) {
    MemoryTrackListSurface::Options options;
    options.pageSize = 10;
    options.pageJump = 2;
    MemoryTrackListSurface surface(plainSession(60), options);
    EXPECT_TRUE(EmptyTracks::bringOnScreen({5, 14}, surface));
    EXPECT_EQ(surface.pageMoves, 2);
    const auto screen = surface.screenNumbers();
    EXPECT_NE(std::ranges::find(screen, 5), screen.end());
    EXPECT_NE(std::ranges::find(screen, 14), screen.end());

    // Scrolled away first: back to the smallest, then down again.
    ASSERT_TRUE(surface.showFromTrack(40));
    EXPECT_TRUE(EmptyTracks::bringOnScreen({21, 29}, surface));
}

TEST_F(EmptyTracksScreenTest, TracksTooFarApartEndWithTheSmallestBackOnScreen) {
    MemoryTrackListSurface surface(plainSession(60));
    EXPECT_FALSE(EmptyTracks::bringOnScreen({3, 40}, surface));
    const auto screen = surface.screenNumbers();
    EXPECT_NE(std::ranges::find(screen, 3), screen.end());

    surface.canPage = false;
    ASSERT_TRUE(surface.showFromTrack(30));
    EXPECT_FALSE(EmptyTracks::bringOnScreen({3, 4}, surface));  // the smallest cannot be reached
}

// A list whose page moves always answer yes but never show anything new.
class StuckSurface final : public TrackListSurface {
public:
    std::vector<ListRow> readRows() override {
        std::vector<ListRow> rows;
        for (int number = 1; number <= 10; ++number) rows.emplace_back(number, "T", false, std::nullopt, true);
        return rows;
    }
    bool page(PageDirection direction) override {
        ++(direction == PageDirection::down ? down : up);
        return true;
    }
    bool toggleFolder(int) override { return false; }
    bool toggleFolderWithOption(int) override { return false; }
    std::optional<std::string> undoTitle() override { return std::nullopt; }
    bool undo() override { return false; }
    void pause(double) override {}
    std::optional<int> firstRowNumber() override { return 1; }
    std::optional<bool> toggleHiddenTracks(bool) override { return std::nullopt; }
    std::vector<ListRow> readRowsWithoutColours() override { return readRows(); }

    int down = 0;
    int up = 0;
};

TEST_F(EmptyTracksScreenTest, AtMostTwelvePagesDownAfterTheSmallest) {
    StuckSurface surface;
    EXPECT_FALSE(EmptyTracks::bringOnScreen({1, 50}, surface));
    EXPECT_EQ(surface.down, 12);
    EXPECT_EQ(surface.up, 0);
}

}  // namespace
}  // namespace tavrel::test
