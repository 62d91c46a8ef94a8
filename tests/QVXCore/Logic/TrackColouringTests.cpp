#include "TrackColouringHandLogic.h"

#include "QVXCore/Logic/LogicTrackColor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {
namespace {

using LogicTrackColor::AfterClick;
using LogicTrackColor::Change;
using LogicTrackColor::ColoursRead;
using LogicTrackColor::LeftAlone;
using LogicTrackColor::Outcome;
using LogicTrackColor::PlanEntry;
using LogicTrackColor::RGB;
using LogicTrackColor::Swatch;
using LogicTrackColor::Swatches;
using LogicTrackColor::Target;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Why = LeftAlone::Why;

// Three swatches far apart: red 0, green 1, blue 2.
Swatches threeSwatches() {
    return {Swatch{0, {}, RGB{200, 0, 0}}, Swatch{1, {}, RGB{0, 200, 0}}, Swatch{2, {}, RGB{0, 0, 200}}};
}

// --- Deciding after a click ------------------------------------------------------

TEST(TrackColourAfterClickTest, DoneAgainOrStopByWhatTheTracksShow) {
    const auto swatches = threeSwatches();
    const RGB red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200}, nearGreen{0, 188, 12}, grey{90, 90, 90};
    struct Case {
        std::string what;
        ColoursRead read, before;
        AfterClick expected;
    };
    const std::vector<Case> cases{
        {"every track reads as the swatch", {{1, green}, {2, nearGreen}}, {{1, red}, {2, blue}}, AfterClick::done()},
        {"the click changed nothing to be seen",
         {{1, red}, {2, blue}},
         {{1, red}, {2, blue}},
         AfterClick::clickAgain()},
        {"one took, the other still shows its old colour",
         {{1, green}, {2, blue}},
         {{1, red}, {2, blue}},
         AfterClick::clickAgain()},
        {"a track turned a third colour",
         {{1, green}, {2, red}, {3, blue}},
         {{1, red}, {2, blue}, {3, blue}},
         AfterClick::stop(2)},
        {"a track that read nothing", {{1, std::nullopt}}, {{1, red}}, AfterClick::stop(1)},
        {"a track whose colour before is unknown", {{4, red}}, {{4, std::nullopt}}, AfterClick::stop(4)},
        {"colours far from any swatch, barely apart", {{1, grey}}, {{1, RGB{94, 86, 90}}}, AfterClick::clickAgain()},
        {"colours far from any swatch, 5 apart", {{1, grey}}, {{1, RGB{95, 90, 90}}}, AfterClick::stop(1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogicTrackColor::afterClick(1, c.read, c.before, swatches), c.expected) << c.what;
}

TEST(TrackColourAfterClickTest, ReadsAsNeedsAColourNearTheSwatch) {
    const auto swatches = threeSwatches();
    const ColoursRead read{{1, RGB{0, 212, 0}}, {2, RGB{0, 213, 0}}, {3, std::nullopt}};
    EXPECT_TRUE(LogicTrackColor::readsAs(1, 1, read, swatches));
    EXPECT_FALSE(LogicTrackColor::readsAs(2, 1, read, swatches));
    EXPECT_FALSE(LogicTrackColor::readsAs(3, 1, read, swatches));
    EXPECT_FALSE(LogicTrackColor::readsAs(9, 1, read, swatches));
}

TEST(TrackColourReadBackMessageTest, NamesTheFirstTrackThatReadsOtherwise) {
    const auto swatches = threeSwatches();
    const std::vector<PlanEntry> group{{3, "Kick", 1}, {5, "Sub \"808\"", 1}, {7, "Pad", 1}};
    const ColoursRead read{{3, RGB{0, 200, 0}}, {5, RGB{0x12, 0xAB, 0xCD}}, {7, std::nullopt}};

    EXPECT_EQ(LogicTrackColor::readBackMessage(group, 1, read, swatches, 1),
              "Track 5 \"Sub \"808\"\" did not read back as #00C800 (it reads #12ABCD).");
    EXPECT_EQ(LogicTrackColor::readBackMessage({group[2]}, 1, read, swatches, 3),
              "Track 7 \"Pad\" did not read back as #00C800 (it reads nothing), after 3 clicks.");
    // No swatch has the index: the index itself; every track reads right: the first.
    EXPECT_EQ(LogicTrackColor::readBackMessage({group[0]}, 9, {{3, RGB{0, 200, 0}}}, swatches, 2),
              "Track 3 \"Kick\" did not read back as 9 (it reads #00C800), after 2 clicks.");
    EXPECT_EQ(LogicTrackColor::readBackMessage({group[0]}, 1, read, swatches, 1),
              "Track 3 \"Kick\" did not read back as #00C800 (it reads #00C800).");
}

// --- The outcome's sentences -------------------------------------------------------

TEST(TrackColourOutcomeTest, SentencesSayWhatWasColouredCheckedAndLeftAlone) {
    const std::vector<Change> changes{{1, "Kick", 0, 1}, {2, "Bass", std::nullopt, 15}, {4, "Keys", 80, 80}};
    struct Case {
        Outcome outcome;
        std::string summary;
    };
    const std::vector<Case> cases{
        {Outcome::coloured(changes, {}, true),
         "Coloured 2 tracks in Logic, each read back. 1 track already had its colour."},
        {Outcome::coloured(changes, {}, false),
         "Coloured 2 tracks in Logic; the colours were not read back. 1 track already had its colour."},
        {Outcome::coloured({{4, "Keys", 80, 80}, {5, "Pad", 3, 3}}, {}, true), "2 tracks already had their colours."},
        {Outcome::coloured({}), "No track colour was changed."},
        {Outcome::refused("No tracks to colour."), "No tracks to colour."},
        {Outcome::stopped({changes[0]}, "Stopped: you pressed Esc. The rest were left alone.", {}, false),
         "Stopped: you pressed Esc. The rest were left alone. Coloured 1 track in Logic before the stop; the colours "
         "were not read back."},
        {Outcome::coloured({changes[0]},
                           {{7, "Gtr", Why::notCaptured},
                            {9, "Vox", Why::renamed},
                            {3, "Hat", Why::notOnScreen},
                            {8, "Tom", Why::notCaptured},
                            {401, "Fx", Why::outOfTurns},
                            {402, "Fx 2", Why::outOfTurns},
                            {403, "Fx 3", Why::outOfTurns},
                            {2, "Sub", Why::notFoundByName}},
                           true),
         "Coloured 1 track in Logic, each read back. Track 3 could not be brought on screen, so it was left alone. "
         "Track 9 is not named as it was when scanned, so it was left alone. Logic's window could not be captured to "
         "read the colour of tracks 7, 8, so they were left alone. Tracks 401\u2013403 were left alone: the run ended "
         "after 400 screens. \"Sub\" is not in the track list exactly once any more, so its colour was left as it is."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.outcome.summary(), c.summary);
}

TEST(TrackColourSwitchTest, EachColourComesOnlyFromItsLaunchFlag) {
    LogicTrackColor::resetEachColourForTests();
    const std::vector<std::string> plain{"tavrel", "--verify"};
    EXPECT_FALSE(LogicTrackColor::applyLaunchArguments(plain));
    EXPECT_FALSE(LogicTrackColor::eachColour());
    const char* const argv[] = {"tavrel", "--each-colour"};
    EXPECT_TRUE(LogicTrackColor::applyLaunchArguments(2, argv));
    EXPECT_TRUE(LogicTrackColor::eachColour());
    EXPECT_FALSE(LogicTrackColor::applyLaunchArguments(plain));  // never turns it off
    EXPECT_TRUE(LogicTrackColor::eachColour());
    LogicTrackColor::resetEachColourForTests();
}

// --- Runs on a hand-built Logic -----------------------------------------------------

class TrackColouringTest : public HandLogic {
protected:
    void SetUp() override {
        HandLogic::SetUp();
        addTrack(1, "Kick", grey);
        addTrack(2, "Bass", grey);
        addTrack(3, "Snare", grey);
        addTrack(4, "Keys", paletteColour(80));
    }

    Outcome run(const std::vector<Target>& targets, bool clearSelection = true) {
        return LogicTrackColor::colour(targets, pid, clearSelection, noteDown(), surface());
    }

    LogicTrackColor::Note noteDown() {
        return [this](int number, const std::string& text) { notes.emplace_back(number, text); };
    }

    const int grey = paletteColour(0);
    const int orange = paletteColour(1);
    const int blue = paletteColour(15);
    std::vector<std::pair<int, std::string>> notes;
};

TEST_F(TrackColouringTest, RefusesAnEmptyListWithoutTouchingLogic) {
    EXPECT_EQ(run({}), Outcome::refused("No tracks to colour."));
    EXPECT_EQ(openings, 0);
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 0);
}

TEST_F(TrackColouringTest, TracksSharingASwatchAreClickedTogetherAndTracksAlreadyRightAreNot) {
    const auto outcome =
        run({{1, "Kick", orange}, {2, "Bass", blue}, {3, "Snare", orange}, {4, "Keys", paletteColour(80)}});

    EXPECT_EQ(outcome,
              Outcome::coloured({{1, "Kick", 0, 1}, {2, "Bass", 0, 15}, {3, "Snare", 0, 1}, {4, "Keys", 80, 80}}));
    EXPECT_EQ(clicked, (std::vector<int>{1, 15}));
    // The palette from track 1 alone, one opening per swatch, then the selection cleared.
    EXPECT_EQ(openings, 3);
    EXPECT_THAT(selections, ElementsAre(std::set<int>{1}, std::set<int>{1, 3}, std::set<int>{2}, std::set<int>{}));
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
    EXPECT_EQ(colourOf(1), orange);
    EXPECT_EQ(colourOf(2), blue);
    EXPECT_EQ(colourOf(3), orange);
    // Verification off: nothing was read back, and the outcome says so.
    EXPECT_FALSE(outcome.readBack);
    EXPECT_EQ(outcome.summary(),
              "Coloured 3 tracks in Logic; the colours were not read back. 1 track already had its colour.");
    EXPECT_FALSE(Stopwatch::entries().contains("colour: read back"));
    EXPECT_TRUE(notes.empty());
}

TEST_F(TrackColouringTest, VerifiedColoursAreReadBackFromThePixels) {
    Verify::setOn(true);
    int capturesAtClick = 0;
    onClick = [&](int) { capturesAtClick = server->captureCount(); };
    const auto outcome = run({{2, "Bass", blue}});

    EXPECT_EQ(outcome, Outcome::coloured({{2, "Bass", 0, 15}}, {}, true));
    EXPECT_EQ(outcome.summary(), "Coloured 1 track in Logic, each read back.");
    EXPECT_EQ(clicked, (std::vector<int>{15}));
    // The first capture after the click read the track's new colour.
    EXPECT_EQ(server->captureCount() - capturesAtClick, 1);
    EXPECT_EQ(Stopwatch::entries().at("colour: read back").count, 1);
}

TEST_F(TrackColouringTest, AClickThatShowsLateIsClickedAgain) {
    Verify::setOn(true);
    ignoredClicks = 1;
    const auto outcome = run({{1, "Kick", orange}, {2, "Bass", blue}});
    // Both swatches were clicked in the first pass; the first click changed nothing.
    EXPECT_EQ(clicked, (std::vector<int>{1, 15, 1}));
    EXPECT_EQ(outcome, Outcome::coloured({{1, "Kick", 0, 1}, {2, "Bass", 0, 15}}, {}, true));
}

TEST_F(TrackColouringTest, ASwatchGetsThreeClicksAtMostThenTheRunStops) {
    Verify::setOn(true);
    deadSwatches = {15};
    const auto outcome = run({{1, "Kick", orange}, {2, "Bass", blue}, {3, "Snare", orange}});

    EXPECT_EQ(clicked, (std::vector<int>{1, 15, 15, 15}));
    EXPECT_EQ(outcome, Outcome::stopped({{1, "Kick", 0, 1}, {3, "Snare", 0, 1}},
                                        "Track 2 \"Bass\" did not read back as #297DA6 (it reads #303030), after 3 "
                                        "clicks. The rest were left alone.",
                                        {}, true));
    // A stopped run does not keep the palette for the next one.
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
}

TEST_F(TrackColouringTest, AClickThatPaintsAnotherColourStopsAtOnce) {
    Verify::setOn(true);
    paints = 0xC93C12;
    const auto outcome = run({{2, "Bass", blue}, {3, "Snare", blue}});
    EXPECT_EQ(clicked, (std::vector<int>{15}));
    EXPECT_EQ(outcome, Outcome::stopped({},
                                        "Track 2 \"Bass\" did not read back as #297DA6 (it reads #C93C12). The rest "
                                        "were left alone.",
                                        {}, true));
}

TEST_F(TrackColouringTest, WithEachColourEverySwatchIsClickedAndReadBackInAPassOfItsOwn) {
    Verify::setOn(true);
    const std::vector<Target> targets{{1, "Kick", orange}, {2, "Bass", blue}, {3, "Snare", orange}};

    // Together: both swatches, then the lowest track alone for reading back.
    ASSERT_TRUE(run(targets).isColoured());
    EXPECT_THAT(selections, ElementsAre(std::set<int>{1}, std::set<int>{1, 3}, std::set<int>{2}, std::set<int>{1},
                                        std::set<int>{}));

    for (auto& [number, track] : tracks) track.colour = grey;
    selections.clear();
    const std::vector<std::string> arguments{"tavrel", "--each-colour"};
    ASSERT_TRUE(LogicTrackColor::applyLaunchArguments(arguments));
    ASSERT_TRUE(run(targets).isColoured());
    EXPECT_THAT(selections, ElementsAre(std::set<int>{1, 3}, std::set<int>{1}, std::set<int>{2}, std::set<int>{}));
    EXPECT_EQ(Stopwatch::entries().at("colour: read back").count, 3);
}

TEST_F(TrackColouringTest, ARenamedTrackIsNotedAndLeftAloneTheOthersAreColoured) {
    tracks.at(3).row->set("AXDescription", "Track 3 \u201CSnare 2\u201D");
    const auto outcome = run({{1, "Kick", orange}, {3, "Snare", orange}});
    EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{
                         {3, "Track 3 is not named as it was when scanned, so it was left alone."}}));
    EXPECT_EQ(outcome.changes, (std::vector<Change>{{1, "Kick", 0, 1}}));
    EXPECT_EQ(outcome.leftAlone, (std::vector<LeftAlone>{{3, "Snare", Why::renamed}}));
    EXPECT_EQ(colourOf(3), grey);
}

TEST_F(TrackColouringTest, TracksWhoseColourCouldNotBeCapturedAreReportedNotPassedOffAsColoured) {
    LogicTrackColor::storePalette(pid, swatches());
    server->failCaptures(platform::CaptureError::failed);
    const auto outcome = run({{1, "Kick", orange}, {2, "Bass", blue}});

    ASSERT_TRUE(outcome.isColoured());
    EXPECT_TRUE(outcome.changes.empty());
    EXPECT_EQ(outcome.leftAlone,
              (std::vector<LeftAlone>{{1, "Kick", Why::notCaptured}, {2, "Bass", Why::notCaptured}}));
    EXPECT_EQ(outcome.summary(),
              "No track colour was changed. Logic's window could not be captured to read the colour of tracks 1, 2, "
              "so they were left alone.");
    EXPECT_TRUE(clicked.empty());
}

TEST_F(TrackColouringTest, TracksLeftWhenTheTurnsRunOutAreReported) {
    // Only track 1 has a row; every other track takes a turn of its own and
    // is never on screen.
    LogicTrackColor::storePalette(pid, swatches());
    for (int number : {2, 3, 4}) {
        tracks.at(number).row->removeFromParent();
        tracks.erase(number);
    }
    std::vector<Target> targets{{1, "Kick", orange}};
    std::vector<int> extra;
    for (int number = 2; number <= 402; ++number) {
        targets.push_back({number, fmt::format("Extra {}", number), blue});
        extra.push_back(number);
    }
    const auto outcome = LogicTrackColor::colour(targets, pid, true, noteDown(), surface(extra));

    ASSERT_TRUE(outcome.isColoured());
    EXPECT_EQ(outcome.changes, (std::vector<Change>{{1, "Kick", 0, 1}}));
    EXPECT_EQ(notes.size(), 399u);
    EXPECT_EQ(notes.back(), (std::pair<int, std::string>{400, "Track 400 could not be brought on screen."}));
    ASSERT_EQ(outcome.leftAlone.size(), 401u);
    EXPECT_EQ(outcome.leftAlone[399], (LeftAlone{401, "Extra 401", Why::outOfTurns}));
    EXPECT_EQ(outcome.leftAlone[400], (LeftAlone{402, "Extra 402", Why::outOfTurns}));
    EXPECT_EQ(outcome.summary(),
              "Coloured 1 track in Logic; the colours were not read back. Tracks 2\u2013400 could not be brought on "
              "screen, so they were left alone. Tracks 401, 402 were left alone: the run ended after 400 screens.");
}

TEST_F(TrackColouringTest, EscStopsBeforeTheNextClickAndDropsTheClicksOfThePassUnderWay) {
    onClick = [](int) { DriveStop::press(); };
    const auto outcome = run({{1, "Kick", orange}, {2, "Bass", blue}});
    EXPECT_EQ(clicked, (std::vector<int>{1}));
    EXPECT_EQ(outcome, Outcome::stopped({}, "Stopped: you pressed Esc. The rest were left alone."));
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
}

TEST_F(TrackColouringTest, EscDuringAReadBackRetryEndsWithTheStepUnderWay) {
    Verify::setOn(true);
    deadSwatches = {15};
    onClick = [](int) { DriveStop::press(); };
    const auto outcome = run({{2, "Bass", blue}});
    EXPECT_EQ(clicked, (std::vector<int>{15}));
    EXPECT_EQ(outcome.why(),
              "Stopped: you pressed Esc. The step under way ended: Track 2 \"Bass\" did not read back as #297DA6 (it "
              "reads #303030). The rest were left alone.");
}

TEST_F(TrackColouringTest, ASwatchClickThatFailsStopsWithTheTracksAndTheReason) {
    LogicTrackColor::storePalette(pid, swatches());
    opens = false;
    const auto outcome = run({{3, "Snare", orange}, {1, "Kick", orange}});
    EXPECT_EQ(outcome, Outcome::stopped({}, "Tracks 1, 3: the colour window did not open. The rest were left alone."));
}

TEST_F(TrackColouringTest, APaletteThatCannotBeReadRefusesAndPutsTheSelectionBack) {
    opens = false;
    const auto outcome = run({{2, "Bass", blue}});
    EXPECT_EQ(outcome,
              Outcome::refused("Logic's Track \u203A Assign Track Color\u2026 did not open. Nothing was coloured."));
    EXPECT_EQ(selections.back(), std::set<int>{});
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
}

TEST_F(TrackColouringTest, ASecondRunUsesThePaletteReadByTheFirst) {
    ASSERT_TRUE(run({{1, "Kick", orange}}).isColoured());
    EXPECT_EQ(openings, 2);
    ASSERT_TRUE(run({{2, "Bass", blue}}).isColoured());
    EXPECT_EQ(openings, 3);  // the click's opening only
}

TEST_F(TrackColouringTest, WithoutClearingTheSelectionTheLastGroupStaysSelected) {
    const auto outcome = run({{1, "Kick", orange}, {3, "Snare", orange}}, false);
    ASSERT_TRUE(outcome.isColoured());
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 0);
    EXPECT_EQ(selections.back(), (std::set<int>{1, 3}));
    EXPECT_TRUE(Stopwatch::entries().contains("colour: clear selection + finish"));
}

TEST_F(TrackColouringTest, RowsOnScreenAreThoseWhoseSamplingPointLiesInTheMainWindow) {
    addTrack(5, "Below", grey);
    tracks.at(5).row->frame({{0, 640}, {300, 31}});
    addTrack(6, "Wide", grey);
    tracks.at(6).row->frame({{-4, 300}, {300, 31}});  // the point is x 1: still inside
    addTrack(7, "", grey);
    tracks.at(7).row->set("AXDescription", "Track 7");
    addTrack(8, "", grey);
    tracks.at(8).row->set("AXDescription", "Track 8 \"Lead \"Vox\" 2\"");

    const auto rows = LogicTrackColor::readRows(pid);
    std::vector<int> numbers;
    for (const auto& [number, row] : rows) numbers.push_back(number);
    EXPECT_THAT(numbers, ElementsAre(1, 2, 3, 4, 6, 7, 8));
    EXPECT_EQ(rows.at(1), (LogicTrackColor::RowOnScreen{"Kick", {{0, 60}, {300, 31}}}));
    EXPECT_EQ(rows.at(7).name, "");
    EXPECT_EQ(rows.at(8).name, "Lead \"Vox\" 2");

    // Rows Logic holds beyond the visible part of the list do not count,
    // though they lie inside the window.
    header->parent()->frame({{0, 60}, {300, 96}});
    numbers.clear();
    for (const auto& [number, row] : LogicTrackColor::readRows(pid)) numbers.push_back(number);
    EXPECT_THAT(numbers, ElementsAre(1, 2, 3));

    main->remove("AXPosition");
    EXPECT_TRUE(LogicTrackColor::readRows(pid).empty());
}

TEST_F(TrackColouringTest, ReadBackGivesNothingForRowsOffScreenAndStopsOnceEveryTrackReadsRight) {
    const auto palette = swatches();
    tracks.at(2).colour = blue;
    tracks.at(3).row->frame({{0, 700}, {300, 31}});  // scrolled away
    const auto before = server->captureCount();

    auto read = LogicTrackColor::readBack({{2, 15}}, palette, pid);
    EXPECT_EQ(read, (ColoursRead{{2, LogicTrackColor::rgbOf(blue)}}));
    EXPECT_EQ(server->captureCount() - before, 1);

    read = LogicTrackColor::readBack({{2, 15}, {3, 15}}, palette, pid);
    EXPECT_EQ(read, (ColoursRead{{2, LogicTrackColor::rgbOf(blue)}, {3, std::nullopt}}));
    EXPECT_EQ(server->captureCount() - before, 1 + 8);

    server->failCaptures(platform::CaptureError::failed);
    EXPECT_TRUE(LogicTrackColor::readBack({{2, 15}}, palette, pid).empty());
}

TEST_F(TrackColouringTest, AVerifiedRunWhoseReadBackSawNothingDoesNotPassForDone) {
    // Captures work for the palette and the colour before, then stop.
    Verify::setOn(true);
    onClick = [this](int) { server->failCaptures(platform::CaptureError::failed); };
    const auto outcome = run({{2, "Bass", blue}});
    EXPECT_EQ(outcome.why(),
              "Track 2 \"Bass\" did not read back as #297DA6 (it reads nothing). The rest were left alone.");
}

}  // namespace
}  // namespace tavrel::test
