// Cleaning Logic tracks with Logic's own tools, against the simulated Logic
// on a session longer than the screen: header clicks, Remove Silence, the
// clean-up driver with gain, fades and taking it back, track Mute, and the
// phrase-gain writer end to end.

#include "QVXCore/Cleanup/LogicCleanTracks.h"
#include "QVXCore/Cleanup/LogicCleanupDriver.h"
#include "QVXCore/Cleanup/LogicRegionGain.h"
#include "QVXCore/Cleanup/PhraseGainWriter.h"
#include "QVXCore/Logic/AXTrackListSurface.h"

#include "Platform/Workspace/MemoryWorkspace.h"
#include "tests/QVXCore/Logic/SimulatedLogicTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using namespace platform;
using Cleanup::LogicPlan;
using Cleanup::StripSilence;
namespace Driver = LogicCleanupDriver;

constexpr int trackCount = 40;  // more than three screens of 12 rows

class LogicCleanupHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override { setWorkspace(workspace); }
    void TearDown() override {
        logic.quit();
        resetWorkspace();
    }

    // "Take 1" … "Take 40", each with one audio region; 12 rows on screen.
    void session() {
        for (int i = 1; i <= trackCount; ++i) logic.addTrack(fmt::format("Take {}", i)).regions(1);
        logic.setVisibleRows(12);
        logic.setTimeline({120, 20});
        logic.setProjectPath("/Users/me/Music/Song.logicx");
        logic.attach(*workspace);
        logic.install();
    }

    int32_t pid() const { return logic.pid(); }

    void selectRegion(int number, std::size_t index = 0) {
        logic.track(number).editRegion(index, [](SimulatedRegion& r) { r.selected = true; });
    }

    static StripSilence strip(double percent = 1.41) { return {percent, 0.25, 0.02, 0.25, true}; }

    LogicPlan planFor(int number, bool strips = true, std::optional<double> gain = std::nullopt) {
        LogicPlan plan;
        plan.trackNumber = number;
        plan.trackName = fmt::format("Take {}", number);
        plan.kind = Cleanup::Kind::vocal;
        if (strips) {
            plan.stripSilence = strip();
            plan.thresholdDb = -40;
        }
        plan.regionGainDb = gain;
        plan.fadeInMs = 5;
        plan.fadeOutMs = 10;
        return plan;
    }

    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
};

// --- Header clicks -------------------------------------------------------------

TEST_F(LogicCleanupHostTest, AHeaderIsClickedOnlyWhereItIsItself) {
    session();
    logic.track(3).headerCovered();
    const auto before = events->events().size();
    EXPECT_FALSE(Driver::clickTrackHeader(3, pid()));
    EXPECT_EQ(events->events().size(), before);

    // Another application's window over the header.
    WindowInfo cover;
    cover.ownerPid = 77;
    cover.bounds = *logic.rowFrame(4);
    windows->addWindow(cover);
    EXPECT_FALSE(Driver::clickTrackHeader(4, pid()));
    EXPECT_EQ(events->events().size(), before);

    EXPECT_TRUE(Driver::clickTrackHeader(5, pid()));
    EXPECT_GT(events->events().size(), before);
}

// --- Remove Silence ----------------------------------------------------------------

TEST_F(LogicCleanupHostTest, ADbWindowTakesTheThresholdInDecibels) {
    session();
    logic.setRemoveSilence({.thresholdInDb = true});
    AXTrackListSurface surface(pid());
    ASSERT_TRUE(Driver::scrollToTrack(33, surface));
    for (const double percent : {1.41, 0.0}) {
        selectRegion(33);
        const auto result = Driver::removeSilence(strip(percent), pid(), 33, true, {33});
        ASSERT_TRUE(result.ok()) << result.failure.value_or("");
        EXPECT_EQ(*result.undoTitle, "Undo Remove Silence");
        logic.track(33).regions(1);
    }
    const auto runs = logic.removeSilenceRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].values, (std::vector<double>{-37, 0.25, 0.02, 0.25}));
    EXPECT_TRUE(runs[0].zeroCrossings);
    EXPECT_EQ(runs[1].values[0], -160);
}

TEST_F(LogicCleanupHostTest, RemoveSilenceWindowsAndAnswers) {
    session();
    struct Case {
        const char* name;
        SimulatedLogic::RemoveSilence spec;
        std::optional<std::string> failure;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"no check box", {.zeroCrossingBox = false}, {}, "Undo Remove Silence"},
        {"busy press", {.pressAnswer = AXError::cannotComplete}, {}, "Undo Remove Silence"},
        {"only in the tracks area", {.place = SimulatedLogic::RemoveSilence::Place::tracksArea}, {},
         "Undo Remove Silence"},
        {"older title", {.title = "Strip Silence\u2026"}, {}, "Undo Remove Silence"},
        // The Undo item stays as it was: the regions decide, and the title
        // recorded cannot be taken for the earlier step.
        {"stuck undo", {.recordsUndo = false}, {}, "Remove Silence"},
        {"missing label",
         {.missingLabel = "Pre Attack-Time"},
         "The Remove Silence window has no \"Pre Attack-Time\" \u2014 not the window this was built for. Cancelled.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logic.pushUndo("Renaming");
        logic.setRemoveSilence(c.spec);
        selectRegion(2);
        const auto result = Driver::removeSilence(strip(), pid(), 2, true, {2});
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.undoTitle, c.title);
        EXPECT_FALSE(logic.removeSilenceWindow());
        logic.track(2).regions(1);
    }
}

TEST_F(LogicCleanupHostTest, GreyedOutRemoveSilence) {
    session();
    logic.setRemoveSilence({});
    // A listed track: its header is clicked, and the command is looked at again.
    const auto before = events->events().size();
    auto result = Driver::removeSilence(strip(), pid(), 2, false, {2});
    EXPECT_EQ(result.failure, "Remove Silence is greyed out \u2014 no audio region is selected.");
    EXPECT_GT(events->events().size(), before);

    // The user's own selection: no click.
    const auto after = events->events().size();
    result = Driver::removeSilence(strip(), pid(), 0, true, {});
    EXPECT_EQ(result.failure, "Remove Silence is greyed out \u2014 no audio region is selected.");
    EXPECT_EQ(events->events().size(), after);
    EXPECT_TRUE(logic.removeSilenceRuns().empty());
}

// --- The driver ---------------------------------------------------------------------

TEST_F(LogicCleanupHostTest, AnEmptyListStillSaves) {
    session();
    logic.setProjectPath("/Users/me/Music/Song.logicx");
    logic.setEdited(true);
    const auto result = Driver::cleanTracks({}, pid());
    EXPECT_FALSE(result.halted);
    EXPECT_TRUE(result.savedBefore);
    EXPECT_TRUE(result.outcomes.empty());
    EXPECT_EQ(logic.saveCount(), 1);
}

TEST_F(LogicCleanupHostTest, ATrackRenamedSinceThePlanHaltsTheRun) {
    session();
    logic.setRemoveSilence({});
    logic.track(30).rename("Take 30 old");
    std::vector<Driver::TrackOutcome> reported;
    const auto result = Driver::cleanTracks({planFor(30), planFor(31)}, pid(),
                                            [&](std::size_t, const Driver::TrackOutcome& o) { reported.push_back(o); });
    ASSERT_TRUE(result.halted);
    EXPECT_EQ(*result.haltReason, "\"Take 30\" is no longer track 30. Stopped before touching it.");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].detail, "not found where it was \u2014 the session changed");
    EXPECT_TRUE(logic.removeSilenceRuns().empty());
}

TEST_F(LogicCleanupHostTest, AHiddenInspectorSkipsGainAndFadesAndTheRunGoesOn) {
    session();
    logic.setRemoveSilence({});
    logic.setInspector({.shown = false});
    const auto result = Driver::cleanTracks({planFor(25, true, 2.0), planFor(38, true, 2.0)}, pid());
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    ASSERT_EQ(result.outcomes.size(), 2u);
    for (const auto& outcome : result.outcomes) {
        EXPECT_TRUE(outcome.stripped);
        EXPECT_FALSE(outcome.gainSet || outcome.fadesSet);
        EXPECT_TRUE(outcome.detail.ends_with(
            " \u2014 The Region inspector's \"Gain\" could not be reached, so gain and fades were left as they are. "
            "Show the inspector (I) to have them set."))
            << outcome.detail;
    }
    EXPECT_EQ(result.undoSteps, (std::vector<std::string>{"Undo Remove Silence", "Undo Remove Silence"}));
    EXPECT_EQ(logic.regions(25).size(), 2u);
    EXPECT_EQ(logic.regions(38).size(), 2u);
}

TEST_F(LogicCleanupHostTest, GainReadBackWithinATenth) {
    session();
    logic.setRemoveSilence({});
    struct Case {
        double landsOff;
        bool halted;
    };
    for (const auto& c : {Case{0, false}, Case{-0.2, true}}) {
        logic.setInspector({.shown = true, .textValues = true, .landsOff = c.landsOff});
        const auto result = Driver::cleanTracks({planFor(14, false, -3)}, pid());
        EXPECT_EQ(result.halted, c.halted);
        if (c.halted) {
            EXPECT_EQ(*result.haltReason,
                      "\"Take 14\": The Region inspector's \"Gain\" did not take -3.0 (it reads -3.2). Stopped.");
        } else {
            ASSERT_EQ(result.outcomes.size(), 1u);
            EXPECT_TRUE(result.outcomes[0].gainSet);
            EXPECT_FALSE(result.outcomes[0].fadesSet);
            EXPECT_EQ(result.undoSteps, std::vector<std::string>{"Undo Region Gain Change"});
            EXPECT_DOUBLE_EQ(logic.regions(14)[0].gainDb, -3);
        }
    }
}

TEST_F(LogicCleanupHostTest, TakingStepsBackStopsAtAChangedTitle) {
    session();
    logic.pushUndo("A");
    logic.pushUndo("B");
    logic.pushUndo("C");
    const auto report = Driver::undoSteps({"Undo A", "Undo X", "Undo C"}, pid());
    EXPECT_EQ(report.taken, 1);
    EXPECT_EQ(report.stopped, "Edit \u203A Undo reads \"Undo B\", not \"Undo X\". Stopped.");
}

TEST_F(LogicCleanupHostTest, SelectedRegionsAreCleanedOnceAndTakenBack) {
    session();
    logic.setRemoveSilence({});
    logic.setInspector({.shown = true});
    selectRegion(2);
    selectRegion(3);
    const auto selection = Driver::readSelection(pid());
    ASSERT_EQ(selection.size(), 2u);
    auto plan = planFor(2, true, 1.5);
    const auto result = Driver::cleanSelectedRegions(plan, selection, pid());
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_TRUE(result.outcomes[0].stripped && result.outcomes[0].gainSet && result.outcomes[0].fadesSet);
    EXPECT_EQ(logic.regions(3).size(), 2u);
    EXPECT_DOUBLE_EQ(logic.regions(3)[1].fadeOutMs, 10);
    const auto back = Driver::undoSteps(result, pid());
    EXPECT_EQ(back.taken, static_cast<int>(result.undoSteps.size()));
    EXPECT_EQ(logic.regions(3).size(), 1u);
}

// --- Mute ------------------------------------------------------------------------------

TEST_F(LogicCleanupHostTest, MuteReadsBackAndPressesOnlyWhenNeeded) {
    session();
    logic.track(36).muted();
    EXPECT_TRUE(LogicCleanTracks::setMute(36, true, pid()));
    EXPECT_EQ(logic.mutePresses(), 0);

    logic.setMuteButtons({.readDelay = Seconds{0.5}});
    EXPECT_TRUE(LogicCleanTracks::setMute(36, false, pid()));
    EXPECT_FALSE(logic.trackMuted(36));

    // Deaf to the press, it follows the pointer.
    logic.setMuteButtons({.ignoresPress = true});
    EXPECT_TRUE(LogicCleanTracks::setMute(37, true, pid()));
    EXPECT_TRUE(logic.trackMuted(37));
    EXPECT_EQ(logic.muteClicks(), 1);

    // No element described "Mute": nothing pressed.
    const int presses = logic.mutePresses();
    for (const auto& child : logic.rowNode(37)->children())
        if (child->getAs<std::string>("AXDescription") == "Mute") child->set("AXDescription", "M");
    EXPECT_FALSE(LogicCleanTracks::setMute(37, false, pid()));
    EXPECT_EQ(logic.mutePresses(), presses);
}

TEST_F(LogicCleanupHostTest, SelectingATrackAloneByName) {
    session();
    EXPECT_EQ(LogicCleanTracks::selectAlone("Take 29", pid()), 29);
    EXPECT_EQ(logic.selectedNumbers(), std::vector<int>{29});
    logic.track(2).rename("Take 29");
    EXPECT_EQ(LogicCleanTracks::selectAlone("Take 29", pid()), std::nullopt);
    EXPECT_TRUE(LogicCleanTracks::rowsNamed(LogicCleanTracks::readAll(pid()), "take 29").empty());
}

// --- Phrase gains ---------------------------------------------------------------------------

class PhraseGainHostTest : public LogicCleanupHostTest {
protected:
    using Piece = Cleanup::PhraseLevels::Piece;

    // Track 2 plays the take from 1 s to 5 s: 20 points a second.
    void vocals(double gainDb = 0) {
        session();
        logic.track(2).regions(0).addRegion({.name = "Vox", .start = 20, .length = 80});
        logic.track(2).editRegion(0, [&](SimulatedRegion& r) { r.gainDb = gainDb; });
        logic.setInspector({.shown = false});
    }

    static PhraseGainWriter::Plan plan(std::vector<Piece> pieces, int regionCount = 1) {
        return {2, 120, regionCount, {{1.0, 4.0, 0, std::move(pieces)}}};
    }
};

TEST_F(PhraseGainHostTest, CutsRightToLeftThenGainsLeftToRightAndTakesItBack) {
    vocals();
    std::vector<std::string> said;
    const auto outcome = PhraseGainWriter::apply(
        plan({Piece{1, 2.5, 0}, Piece{2.5, 4, 1.0}, Piece{4, 5, -1.5}}), pid(),
        [&](const std::string& text) { said.push_back(text); });
    ASSERT_FALSE(outcome.stoppedAt) << *outcome.stoppedAt;
    EXPECT_EQ(outcome.cutsMade, 2);
    EXPECT_EQ(outcome.gainsSet, 2);
    EXPECT_EQ(outcome.steps, (std::vector<std::string>{"cut at 4.000 s", "cut at 2.500 s",
                                                       "2.50 s: 0.0 \u2192 1.0 dB", "4.00 s: 0.0 \u2192 -1.5 dB"}));
    EXPECT_EQ(said.front(), "cutting at 4.00 s");
    const auto regions = logic.regions(2);
    ASSERT_EQ(regions.size(), 3u);
    // The inspector the run showed is hidden again.
    EXPECT_FALSE(logic.inspectorShown());
    EXPECT_EQ(logic.inspectorToggles(), 2);

    ASSERT_EQ(outcome.undoSteps.size(), 4u);
    EXPECT_EQ(outcome.undoSteps.front(), "Undo Split Regions");
    EXPECT_EQ(outcome.undoSteps.back(), "Undo Region Gain Change");
    const auto back = Driver::undoSteps(outcome.undoSteps, pid());
    EXPECT_EQ(back.taken, 4) << back.stopped.value_or("");
    EXPECT_EQ(logic.regions(2).size(), 1u);
}

TEST_F(PhraseGainHostTest, GainsRoundAwayFromZeroOnTheCurrentValue) {
    vocals(0.25);
    const auto outcome = PhraseGainWriter::apply(plan({Piece{1, 5, 1.0}}), pid());
    ASSERT_FALSE(outcome.stoppedAt) << *outcome.stoppedAt;
    EXPECT_EQ(outcome.steps, std::vector<std::string>{"1.00 s: 0.2 \u2192 1.3 dB"});
    EXPECT_DOUBLE_EQ(logic.regions(2)[0].gainDb, 1.3);
}

TEST_F(PhraseGainHostTest, StopsBeforeAnyCutWhenTheCountDiffers) {
    vocals();
    const auto outcome = PhraseGainWriter::apply(plan({Piece{1, 2.5, 0}, Piece{2.5, 5, 1.0}}, 2), pid());
    EXPECT_EQ(outcome.stoppedAt,
              "1 of track 2's 2 regions are in view \u2014 show the whole track (zoom out) and try again.");
    EXPECT_EQ(outcome.cutsMade, 0);
    EXPECT_EQ(logic.regions(2).size(), 1u);
    EXPECT_FALSE(logic.inspectorShown());
}

TEST_F(PhraseGainHostTest, TwoNewEdgesStopTheRunWithBothListed) {
    vocals();
    logic.setTimeline({120, 20, true});
    const auto outcome = PhraseGainWriter::apply(plan({Piece{1, 3, 0}, Piece{3, 5, 1.0}}), pid());
    // The cut at 3 s lies at x 1040 (the lanes start at 1000); the faulty
    // split adds another halfway along the right part.
    ASSERT_TRUE(outcome.stoppedAt);
    EXPECT_TRUE(outcome.stoppedAt->starts_with("The cut is not where it was meant to be (expected at x 360.0; new "
                                               "edges 360.0, 380.0). Stopped."))
        << *outcome.stoppedAt;
    EXPECT_FALSE(logic.inspectorShown());
}

}  // namespace
}  // namespace tavrel::test
