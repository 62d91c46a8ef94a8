// The tidy's Logic environment: its pass point, region naming, colours,
// export summaries and reading the list again, and a whole tidy on the
// simulated Logic through a scripted stem exporter.

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Organise/LogicPrepEnvironment.h"
#include "QVXCore/Organise/TidyLog.h"

#include "Platform/SimulatedLogic/SimulatedBounces.h"
#include "OrganiseHostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel {
namespace {

using SessionPrep::Report;
using Outcome = LogicRegionNaming::Outcome;

TEST(LogicPrepEnvironmentParts, MergingAddsNewTitlesAndTheAllowance) {
    ProjectSafety::ReturnPoint pass;
    pass.savedBefore = true;
    pass.document = "/p/Song.logicx";
    pass.steps = {"Undo Renaming"};
    pass.maxUndoSteps = 8;
    pass.stepCount = 3;
    ProjectSafety::ReturnPoint other;
    other.steps = {"Undo Create Track Stack", "Undo Renaming"};
    other.maxUndoSteps = 14;
    other.stepCount = 4;
    other.savedBefore = false;
    LogicPrepEnvironment::merge(pass, other);
    EXPECT_EQ(pass.steps, (std::vector<std::string>{"Undo Renaming", "Undo Create Track Stack"}));
    EXPECT_EQ(pass.maxUndoSteps, 22);
    EXPECT_EQ(pass.stepCount, 7);
    EXPECT_TRUE(pass.savedBefore);
}

TEST(LogicPrepEnvironmentParts, ExportSummaries) {
    auto result = [](std::size_t files, std::vector<StemCheck> checks) {
        StemExportResult r;
        r.files.resize(files);
        r.checks = std::move(checks);
        r.folder = "/out/Song Stems";
        return r;
    };
    struct Case {
        StemExportResult result;
        bool ok;
        std::string summary;
        std::vector<std::string> details;
    };
    StemExportResult failed;
    failed.failure = "Logic's export dialog did not open.";
    for (const auto& c : std::vector<Case>{
             {result(4, {{"Lengths", true, "all 3:10"}, {"Rates", true, "48 kHz"}, {"Sum", false, "-40 dB", true}}), true,
              "4 stem(s) exported, 1 warning.", {"Warning \u2014 Sum: -40 dB"}},
             {result(4, {{"Peaks", false, "+1 dB", true}, {"Sum", false, "-40 dB", true}}), true,
              "4 stem(s) exported, 2 warnings.",
              {"Warning \u2014 Peaks: +1 dB", "Warning \u2014 Sum: -40 dB"}},
             {result(3, {{"Lengths", true, "ok"}}), true, "3 stem(s) exported and every check passed.", {}},
             {result(3, {}), false, "3 stem(s) exported \u2014 0 check(s) did not pass.", {}},
             {result(2, {{"Rates", false, "44.1 kHz"}, {"Sum", false, "-40 dB", true}}), false,
              "2 stem(s) exported \u2014 1 check(s) did not pass.",
              {"Rates: 44.1 kHz", "Warning \u2014 Sum: -40 dB"}},
             {failed, false, "Logic's export dialog did not open.", {}},
         }) {
        const auto report = LogicPrepEnvironment::exportReport(c.result);
        EXPECT_EQ(report.ok, c.ok) << c.summary;
        EXPECT_EQ(report.summary, c.summary);
        EXPECT_EQ(report.details, c.details) << c.summary;
        EXPECT_EQ(report.folder, c.result.folder);
    }
}

TEST(LogicPrepEnvironmentParts, ColourChangesWithoutABeforeAndUnchangedOnes) {
    const std::vector<LogicTrackColor::Change> changes{{3, "Kick", std::nullopt, 73}, {4, "Bass", 91, 91},
                                                       {5, "Pad", 12, 93}};
    const auto entries = LogicPrepEnvironment::colourEntries(changes, "Song", platform::WallTime{});
    ASSERT_EQ(entries.size(), 2u) << "a change to the same colour is no change";
    EXPECT_EQ(entries[0].before, "colour ?");
    EXPECT_EQ(entries[0].after, "colour 73");
    EXPECT_EQ(entries[1].before, "colour 12");
    EXPECT_EQ(entries[1].note, "Logic: prepare, colour by kind");
    EXPECT_TRUE(entries[1].verified);
}

TEST(LogicPrepEnvironmentParts, RegionOutcomesWrittenOut) {
    EXPECT_EQ(LogicPrepEnvironment::written(Outcome::named(3)), "named(count: 3)");
    EXPECT_EQ(LogicPrepEnvironment::written(Outcome::noneInView()), "noneInView");
    EXPECT_EQ(LogicPrepEnvironment::written(Outcome::commandNotFound()), "commandNotFound");
    EXPECT_EQ(LogicPrepEnvironment::written(Outcome::mismatch("Kick", {"Kick", "Old"})),
              "mismatch(expected: \"Kick\", read: [\"Kick\", \"Old\"])");
}

class LogicPrepEnvironmentHostTest : public test::OrganiseHostTest {
protected:
    LogicPrepEnvironmentHostTest() {
        TidyLog::setWriter([this](std::string_view line) { logLines.emplace_back(line); });
    }
    ~LogicPrepEnvironmentHostTest() override { TidyLog::setWriter({}); }

    std::vector<AuditEntry> entries() const { return log.recent(100); }
    std::vector<LiveTrack> liveTracks() const {
        std::vector<LiveTrack> tracks;
        for (int n : logic.listedNumbers()) {
            LiveTrack t;
            t.trackNumber = n;
            t.name = logic.trackName(n).value_or("");
            t.isFolder = n == 1;
            tracks.push_back(t);
        }
        return tracks;
    }

    AuditLog log{folder / "renames.jsonl"};
    std::vector<std::string> logLines;
    LogicPrepEnvironment environment{logic.pid(), "Song", log};
};

TEST_F(LogicPrepEnvironmentHostTest, ThePassPointAfterTheSaveAndThreeRenames) {
    ASSERT_TRUE(environment.saveFirst());
    ASSERT_TRUE(environment.passPoint());
    EXPECT_EQ(environment.passPoint()->maxUndoSteps, 2);
    EXPECT_TRUE(environment.passPoint()->steps.empty());

    const auto report = environment.rename({{4, "Kick", "Kick In"}, {5, "Clap", "Clap Top"}, {6, "Bass", "Bass DI"}},
                                           false);
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(environment.passPoint()->maxUndoSteps, 8);
    EXPECT_EQ(environment.passPoint()->steps, std::vector<std::string>{"Undo Renaming"});
    EXPECT_EQ(report.namesNow, (std::map<int, std::string>{{4, "Kick In"}, {5, "Clap Top"}, {6, "Bass DI"}}));
    EXPECT_EQ(entries().size(), 3u);

    // A run that renamed nothing leaves it as it was.
    const auto point = *environment.passPoint();
    (void)environment.rename({{40, "Gone", "Still Gone"}}, false);
    EXPECT_EQ(environment.passPoint()->maxUndoSteps, point.maxUndoSteps);
}

TEST_F(LogicPrepEnvironmentHostTest, AnEditedProjectIsSavedFirst) {
    logic.trackNamed("Pad").rename("Pads");
    logic.setEdited(true);
    ASSERT_TRUE(environment.saveFirst());
    EXPECT_EQ(logic.saveCount(), 1);
    EXPECT_FALSE(logic.edited());
}

TEST_F(LogicPrepEnvironmentHostTest, RegionNamingIsSummedUpAndAudited) {
    ASSERT_TRUE(environment.saveFirst());
    environment.regionNamer = [](const LogicRegionNaming::WantedNames& wanted, int32_t) {
        LogicRegionNaming::RunResult result;
        result.outcomes = {{4, Outcome::named(3)}, {5, Outcome::noneInView()}, {7, Outcome::commandNotFound()}};
        result.presses = 1;
        EXPECT_EQ(wanted, (LogicRegionNaming::WantedNames{{4, "Kick In"}, {5, "Clap Top"}, {7, "Pads"}}));
        return result;
    };
    const auto report =
        environment.rename({{4, "Kick", "Kick In"}, {5, "Clap", "Clap Top"}, {7, "Pad", "Pads"}}, true);
    ASSERT_TRUE(report.ok);
    const std::string renamed = report.summary.substr(0, report.summary.find(" Named "));
    EXPECT_EQ(report.summary, renamed +
                                  " Named 3 region(s) after their track; 1 track(s) had none in view; the regions of 1 "
                                  "track(s) kept their names: track 7 (commandNotFound).");
    EXPECT_TRUE(report.details.empty());
    auto regions = entries();
    std::erase_if(regions, [](const AuditEntry& e) { return e.before != "(regions)"; });
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].note, "Logic: regions named after the track \u2014 named(count: 3)");
    EXPECT_TRUE(regions[0].verified && regions[1].verified);
    EXPECT_FALSE(regions[2].verified);
    EXPECT_EQ(regions[2].trackNumber, 7);
    EXPECT_EQ(environment.passPoint()->maxUndoSteps, 2 + 6 + 1);
}

TEST_F(LogicPrepEnvironmentHostTest, ColouringLeavesAPassPointThatStillLeadsBack) {
    ASSERT_TRUE(environment.saveFirst());
    const auto report = environment.colour(liveTracks(), {{4, TrackRole::kick}, {6, TrackRole::bass}}, {},
                                           std::map<int, std::vector<int>>{{1, {2, 3}}});
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(environment.colourChanges().size(), 2u);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("Tavrel colour timing: buses read ")) << logLines[0];

    // The newest step is the colouring's, so going back is still offered.
    const auto options = ProjectSafety::returnOptions(*environment.passPoint(), logic.pid());
    EXPECT_NE(std::ranges::find(options, ProjectSafety::ReturnOption::revertToSaved), options.end())
        << logic.undoTitle();
}

TEST_F(LogicPrepEnvironmentHostTest, ReadingTheListAgainStopsAtOnceOnEsc) {
    logic.projectWindow().close();
    DriveStop::Drive tidy;
    DriveStop::press();
    const auto scan = environment.readTrackNames();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->attempts, 1);
    EXPECT_NE(std::ranges::find(scan->warnings, "Stopped: you pressed Esc. The track list may not be complete."),
              scan->warnings.end());
}

TEST_F(LogicPrepEnvironmentHostTest, AWholeTidyEndsWithTheWayBackToTheSavedProject) {
    auto keys = logic.trackNamed("Keys");
    keys.kind(platform::SimulatedTrackKind::instrument).regions(2);
    logic.trackNamed("Pad").regions(1);
    logic.setEdited(false);
    auto bounces = logic.bounces();

    std::optional<LogicStemExport::Request> asked;
    LogicPrepEnvironment env(logic.pid(), "Song", log, [&](const StemExporter& exporter, const auto& request) {
        EXPECT_EQ(exporter.timeout, 900);
        asked = request;
        StemExportResult result;
        result.folder = request.parent / "Song Stems";
        result.files.resize(request.tracksWithRegions.size());
        result.checks = {{"Lengths", true, "equal"}};
        return result;
    });

    SessionPrep::Plan plan;
    for (int n : logic.listedNumbers()) plan.names[n] = *logic.trackName(n);
    plan.renames = {{4, "Kick", "Kick In"}, {6, "Bass", "Bass DI"}};
    plan.bounce = {8};
    plan.colouring = SessionPrep::Colouring{{},
                                            {{2, TrackRole::snare}, {3, TrackRole::hat}, {4, TrackRole::kick},
                                             {5, TrackRole::clap}, {6, TrackRole::bass}, {7, TrackRole::pad},
                                             {8, TrackRole::keys}},
                                            {1},
                                            std::map<int, std::vector<int>>{{1, {2, 3}}},
                                            {}};
    plan.folders = {{"Drums 2", TrackRole::Family::drums, {4, 5}}, {"Music", TrackRole::Family::instrument, {7, 8}}};
    plan.exportSpec = DeliverySpec::mixEngineer();
    plan.exportParent = folder / "Exports";

    const auto outcome = SessionPrep::run(plan, env, {});
    for (const auto& [step, status] : outcome.statuses)
        EXPECT_EQ(status.kind, SessionPrep::Status::Case::done) << SessionPrep::rawValue(step) << ": " << status.text;
    EXPECT_EQ(outcome.summary(), "Tidied in one go.");
    ASSERT_EQ(bounces.done().size(), 1u);
    EXPECT_EQ(bounces.done()[0].tracks, std::vector<std::string>{"Keys"});
    EXPECT_TRUE(logic.trackNamed("Music"));
    EXPECT_EQ(logic.trackName(logic.trackNamed("Drums 2").number() + 1), "Kick In");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->parent, folder / "Exports");
    EXPECT_NE(std::ranges::find(asked->stackTracks, "Music"), asked->stackTracks.end());
    EXPECT_EQ(outcome.exportFolder, folder / "Exports" / "Song Stems");
    EXPECT_GE(entries().size(), 2u);
    EXPECT_EQ(entries()[0].after, "Kick In");

    const auto& pass = env.passPoint();
    ASSERT_TRUE(pass);
    const auto options = ProjectSafety::returnOptions(*pass, logic.pid());
    ASSERT_NE(std::ranges::find(options, ProjectSafety::ReturnOption::revertToSaved), options.end())
        << logic.undoTitle();
    const auto back = ProjectSafety::revertToSaved(*pass, logic.pid());
    EXPECT_TRUE(back.isDone()) << back.sentence();
    EXPECT_EQ(logic.trackName(4), "Kick");
    EXPECT_FALSE(logic.trackNamed("Music"));
}

}  // namespace
}  // namespace tavrel
