#include "TrackColouringHandLogic.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicTrackColor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {
namespace {

using LogicTrackColor::Change;
using LogicTrackColor::LeftAlone;
using LogicTrackColor::Outcome;

// An earlier colouring gave Kick (then track 1) orange and Bass (then track
// 2) blue; since then the session has moved on.
class PutColoursBackTest : public HandLogic {
protected:
    Outcome putBack(const std::vector<Change>& changes) {
        list = surface();
        return LogicTrackColor::putBack(
            changes, pid, [this](int number, const std::string& text) { notes.emplace_back(number, text); }, list);
    }

    const std::vector<Change> earlier{{1, "Kick", 0, 1}, {2, "Bass", 3, 15}, {3, "Keys", 80, 80}};
    std::shared_ptr<MemoryTrackListSurface> list;
    std::vector<std::pair<int, std::string>> notes;
};

TEST_F(PutColoursBackTest, TracksAreFoundByNameWhereverTheyAreNow) {
    addTrack(1, "Intro", paletteColour(7));
    addTrack(2, "Kick", paletteColour(1));
    addTrack(3, "Keys", paletteColour(80));
    addTrack(4, "Bass", paletteColour(15));

    const auto outcome = putBack(earlier);

    // Kick is now track 2, where the colouring had left Bass blue; nothing
    // was recorded under Bass's new number. Keys had not changed.
    EXPECT_EQ(outcome, Outcome::coloured({{2, "Kick", 15, 0}, {4, "Bass", std::nullopt, 3}}));
    EXPECT_EQ(colourOf(2), paletteColour(0));
    EXPECT_EQ(colourOf(4), paletteColour(3));
    EXPECT_EQ(colourOf(1), paletteColour(7));
    EXPECT_EQ(clicked, (std::vector<int>{0, 3}));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(outcome.summary(), "Coloured 2 tracks in Logic; the colours were not read back.");
}

TEST_F(PutColoursBackTest, ANameNowHeldByTwoTracksIsNotedAndLeftAlone) {
    addTrack(1, "Kick", paletteColour(1));
    addTrack(2, "Bass", paletteColour(15));
    addTrack(3, "Bass", paletteColour(15));

    const auto outcome = putBack(earlier);

    EXPECT_EQ(notes,
              (std::vector<std::pair<int, std::string>>{
                  {2, "\"Bass\" is not in the track list exactly once any more, so its colour was left as it is."}}));
    EXPECT_EQ(outcome.changes, (std::vector<Change>{{1, "Kick", 1, 0}}));
    EXPECT_EQ(outcome.leftAlone, (std::vector<LeftAlone>{{2, "Bass", LeftAlone::Why::notFoundByName}}));
    EXPECT_EQ(colourOf(2), paletteColour(15));
    EXPECT_EQ(colourOf(3), paletteColour(15));
    EXPECT_EQ(outcome.summary(),
              "Coloured 1 track in Logic; the colours were not read back. \"Bass\" is not in the track list exactly "
              "once any more, so its colour was left as it is.");
}

TEST_F(PutColoursBackTest, ChangesWithoutAnEarlierColourAreNotUndoneAndLogicIsNotTouched) {
    addTrack(1, "Kick", paletteColour(1));
    const auto outcome = putBack({{1, "Kick", std::nullopt, 1}, {3, "Keys", 80, 80}});
    EXPECT_EQ(outcome, Outcome::coloured({}));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(list->reads, 0);
    EXPECT_EQ(openings, 0);
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 0);
}

TEST_F(PutColoursBackTest, RefusesWhenNoTrackIsFoundByName) {
    addTrack(1, "Drums", paletteColour(1));
    const auto outcome = putBack(earlier);
    EXPECT_EQ(outcome, Outcome::refused("None of the tracks could be found by name any more. Nothing was put back."));
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_EQ(openings, 0);
}

TEST_F(PutColoursBackTest, APaletteThatDoesNotOpenRefusesAndClearsTheSelection) {
    addTrack(1, "Kick", paletteColour(1));
    opens = false;
    const auto outcome = putBack(earlier);
    EXPECT_EQ(outcome,
              Outcome::refused("Logic's Track \u203A Assign Track Color\u2026 did not open. Nothing was put back."));
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
}

TEST_F(PutColoursBackTest, AStoppedPutBackSaysTheRestWereLeftAloneWithoutAnEscPrefix) {
    addTrack(1, "Kick", paletteColour(1));
    addTrack(2, "Bass", paletteColour(15));
    Verify::setOn(true);
    deadSwatches = {3};
    const auto outcome = putBack(earlier);
    EXPECT_EQ(outcome, Outcome::stopped({{1, "Kick", std::nullopt, 0}},
                                        "Track 2 \"Bass\" did not read back as #A36A1A (it reads #297DA6), after 3 "
                                        "clicks. The rest were left alone.",
                                        {}, true));
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
}

TEST_F(PutColoursBackTest, EscWhileTheListIsReadStopsWithNothingPutBack) {
    addTrack(1, "Kick", paletteColour(1));
    addTrack(2, "Bass", paletteColour(15));
    // A list longer than the screen, so that the read pages; Esc on the first move.
    std::vector<MemoryTrack> listed;
    for (int n = 1; n <= 30; ++n) {
        MemoryTrack track;
        track.number = n;
        track.name = n == 1 ? "Kick" : n == 2 ? "Bass" : "Extra " + std::to_string(n);
        listed.push_back(std::move(track));
    }
    MemoryTrackListSurface::Options options;
    options.pageSize = 5;
    auto long_ = std::make_shared<MemoryTrackListSurface>(std::move(listed), options);
    long_->onPage = [](PageDirection) { DriveStop::press(); };

    const auto outcome = LogicTrackColor::putBack(earlier, pid, {}, long_);
    EXPECT_EQ(outcome, Outcome::stopped({}, "Stopped: you pressed Esc. Nothing was put back.", {}, false));
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(colourOf(1), paletteColour(1));
    DriveStop::resetForTests();
}

TEST_F(PutColoursBackTest, ThePutBackClearsTheSelectionAndPutsTheListBack) {
    addTrack(1, "Kick", paletteColour(1));
    const auto outcome = putBack({{1, "Kick", 0, 1}});
    ASSERT_TRUE(outcome.isColoured());
    EXPECT_EQ(selections.back(), std::set<int>{});
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
}

}  // namespace
}  // namespace tavrel::test
