#include "QVXCore/Organise/SessionPrep.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/Verify.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

using namespace SessionPrep;
using Case = Status::Case;

// An environment that records every call and answers as told; each
// operation may run a hook first (a press of Esc, time passing).
class RecordingEnvironment final : public Environment {
public:
    bool saves = true;
    Report renameReport{true, "Renamed 1 track."};
    Report bounceReport{true, "Bounced."};
    Report colourReport{true, "Coloured."};
    Report organizeReport{true, "Grouped."};
    Report exportReport{true, "Exported."};
    std::vector<std::optional<SessionScan>> scans;  // answered in turn
    std::function<void(std::string_view)> during;

    std::vector<std::string> calls;
    std::vector<std::string> bounced;
    std::vector<LiveTrack> colouredTracks;
    std::map<int, TrackRole> colouredRoles;
    std::optional<std::map<int, std::vector<int>>> colouredMembers;
    std::vector<FolderGroup> groups;
    std::optional<KindColours> organizeKinds;
    std::vector<std::vector<std::string>> exported;

    bool saveFirst() override { return note("saveFirst"), saves; }
    Report rename(const std::vector<RenameRequest>&, bool) override { return note("rename"), renameReport; }
    Report bounce(const std::vector<std::string>& tracks, const BounceSpec&) override {
        note("bounce");
        bounced = tracks;
        return bounceReport;
    }
    Report colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const KindColours&,
                  const std::optional<std::map<int, std::vector<int>>>& members) override {
        note("colour");
        colouredTracks = tracks;
        colouredRoles = roles;
        colouredMembers = members;
        return colourReport;
    }
    void beginTrackListCaching() override { note("beginTrackListCaching"); }
    void restoreTrackList() override { note("restoreTrackList"); }
    void endTrackListCaching() override { note("endTrackListCaching"); }
    Report organize(const std::vector<FolderGroup>& g, StackOrganizer::StackKind,
                    const std::optional<KindColours>& kinds, const std::map<std::string, int>&) override {
        note("organize");
        groups = g;
        organizeKinds = kinds;
        return organizeReport;
    }
    std::optional<SessionScan> readTrackNames() override {
        note("readTrackNames");
        if (scans.empty()) return std::nullopt;
        auto scan = scans.front();
        scans.erase(scans.begin());
        return scan;
    }
    Report exportStems(const DeliverySpec&, const std::filesystem::path&, const std::vector<std::string>& all,
                       const std::vector<std::string>& withRegions, const std::vector<std::string>& stacks) override {
        note("exportStems");
        exported = {all, withRegions, stacks};
        return exportReport;
    }

private:
    void note(std::string_view call) {
        calls.emplace_back(call);
        if (during) during(call);
    }
};

SessionScan scanOf(std::vector<std::pair<int, std::string>> tracks, std::set<int> folders = {},
                   std::set<int> withRegions = {}) {
    std::vector<LiveTrack> live;
    for (auto& [number, name] : tracks)
        live.emplace_back(number, name, folders.contains(number), false, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt);
    SessionScan scan(std::move(live), std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, true, 0, {},
                     std::nullopt);
    scan.tracksWithRegions = std::move(withRegions);
    return scan;
}

class SessionPrepTest : public ::testing::Test {
protected:
    SessionPrepTest() {
        DriveStop::resetForTests();
        Verify::resetForTests();
    }
    ~SessionPrepTest() override {
        DriveStop::resetForTests();
        Verify::resetForTests();
    }

    Outcome run(const Plan& plan) {
        return SessionPrep::run(plan, env, [this](Step step, const Status& status) { heard.emplace_back(step, status); });
    }

    platform::ScopedManualClock clock;
    RecordingEnvironment env;
    std::vector<std::pair<Step, Status>> heard;
};

TEST_F(SessionPrepTest, AnEmptyPlanStillSaves) {
    env.during = [this](std::string_view call) {
        if (call == "saveFirst") clock->advance(platform::Seconds(2));
    };
    const Plan plan;
    ASSERT_TRUE(plan.isEmpty());
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::save), Status::done("Saved. This is the version to go back to."));
    EXPECT_EQ(outcome.statuses.at(Step::rename), Status::skipped("Nothing to rename."));
    EXPECT_EQ(outcome.statuses.at(Step::bounce), Status::skipped("No MIDI tracks chosen."));
    EXPECT_EQ(outcome.statuses.at(Step::organize), Status::skipped("Nothing to colour or group."));
    EXPECT_EQ(outcome.statuses.at(Step::exportStems), Status::skipped("Export not chosen."));
    EXPECT_EQ(outcome.seconds, (std::map<Step, double>{{Step::save, 2.0}}));
    EXPECT_EQ(outcome.summary(), "Tidied in one go.");
    EXPECT_EQ(env.calls, (std::vector<std::string>{"saveFirst", "beginTrackListCaching", "endTrackListCaching"}));
    // Running, then the final status of each step; no waiting announced.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard.front(), std::pair(Step::save, Status::running()));

    Verify::setOn(true);
    EXPECT_EQ(outcome.summary(), "Tidied. Every step finished and was checked.");
}

TEST_F(SessionPrepTest, AFailedSaveRunsNothingElse) {
    env.saves = false;
    Plan plan;
    plan.renames = {{1, "a", "b"}};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::save),
              Status::stopped("Logic did not confirm the save, so nothing else was done."));
    for (const auto step : {Step::rename, Step::bounce, Step::organize, Step::exportStems})
        EXPECT_EQ(outcome.statuses.at(step), Status::skipped("Not run \u2014 an earlier step stopped."));
    EXPECT_EQ(outcome.stoppedAt, Step::save);
    EXPECT_EQ(env.calls, (std::vector<std::string>{"saveFirst"}));
    EXPECT_EQ(outcome.summary(), "Stopped at save: Logic did not confirm the save, so nothing else was done.");
}

TEST_F(SessionPrepTest, EscBeforeRenameIsNotPrefixedTwiceAndEndsTheBracket) {
    env.during = [](std::string_view call) {
        if (call == "beginTrackListCaching") DriveStop::press();
    };
    Plan plan;
    plan.renames = {{1, "a", "b"}};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::rename),
              Status::stopped("Stopped: you pressed Esc. Nothing more was done; the saved version is the way back."));
    EXPECT_EQ(env.calls.back(), "endTrackListCaching");
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "rename"), 0);
    EXPECT_FALSE(outcome.seconds.contains(Step::rename));
}

TEST_F(SessionPrepTest, EscDuringTheBounceIsPrefixedToTheReport) {
    env.during = [](std::string_view call) {
        if (call == "bounce") DriveStop::press();
    };
    env.bounceReport = Report(false, "\"Pad\" could not be selected.", {"Pad: not on screen"}, {"Bounces/Pad.wav"});
    Plan plan;
    plan.names = {{1, "Pad"}};
    plan.bounce = {1};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::bounce),
              Status::stopped("Stopped: you pressed Esc. \"Pad\" could not be selected."));
    EXPECT_EQ(outcome.details.at(Step::bounce), (std::vector<std::string>{"Pad: not on screen"}));
    EXPECT_EQ(outcome.filesWritten, (std::vector<std::string>{"Bounces/Pad.wav"}));
    EXPECT_EQ(env.calls, (std::vector<std::string>{"saveFirst", "beginTrackListCaching", "restoreTrackList", "bounce",
                                                   "endTrackListCaching"}));
}

TEST_F(SessionPrepTest, ANumberGoneFromTheNamesStopsBeforeTheBounce) {
    Plan plan;
    plan.names = {{1, "Pad"}};
    plan.bounce = {1, 2};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::bounce),
              Status::stopped("A track chosen for bouncing is no longer in the session."));
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "restoreTrackList"), 0);
}

TEST_F(SessionPrepTest, RenamesUseTheNameLogicShows) {
    env.renameReport.namesNow = std::map<int, std::string>{{1, "Keys_1"}};
    Plan plan;
    plan.names = {{1, "Inst 1"}, {2, "Inst 2"}};
    plan.renames = {{1, "Inst 1", "Keys"}, {2, "Inst 2", "Pad"}};
    plan.bounce = {1, 2};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.namesAfter, (std::map<int, std::string>{{1, "Keys_1"}, {2, "Pad"}}));
    EXPECT_EQ(env.bounced, (std::vector<std::string>{"Keys_1", "Pad"}));
    EXPECT_EQ(outcome.summary(), "Tidied in one go.");
}

// Tracks 1 Kick, 2 Drums (a stack), 3 Pad, 4 Snare; the regions of Pad are
// bounced onto a new track after it, so Snare moves to 5.
Plan regionsPlan() {
    Plan plan;
    plan.names = {{1, "Kick"}, {2, "Drums"}, {3, "Pad"}, {4, "Snare"}};
    plan.bounce = {3};
    plan.bounceSpec = BounceSpec(true, true, DeliverySpec::Normalize::off, std::nullopt, BounceLength::regionsOnly);
    Colouring colouring;
    colouring.roles = {{1, TrackRole::kick}, {3, TrackRole::pad}, {4, TrackRole::snare}};
    colouring.stacks = {2};
    colouring.members = std::map<int, std::vector<int>>{{2, {}}};
    colouring.colours = {{1, 0xFF0000}, {4, 0x00FF00}, {9, 0x0000FF}};
    plan.colouring = colouring;
    plan.folders = {{"Drums 2", TrackRole::Family::drums, {4, 1}}};
    return plan;
}

TEST_F(SessionPrepTest, ARegionsOnlyBounceFindsTheTracksAgainByName) {
    env.bounceReport = Report(true, "Bounced the regions.", {}, {"Bounces/Pad_1.wav"});
    env.scans = {scanOf({{1, "Kick"}, {2, "Drums"}, {3, "Pad"}, {4, "Pad Bounce"}, {5, "Snare"}}, {2})};
    const auto outcome = run(regionsPlan());
    EXPECT_EQ(outcome.summary(), "Tidied in one go.");
    ASSERT_EQ(env.colouredTracks.size(), 5u);  // every track of the new list
    EXPECT_EQ(env.colouredTracks[3].name, "Pad Bounce");
    EXPECT_TRUE(env.colouredTracks[1].isFolder);
    EXPECT_EQ(env.colouredTracks[4].color, 0x00FF00);
    EXPECT_EQ(env.colouredTracks[0].color, 0xFF0000);
    EXPECT_EQ(env.colouredRoles,
              (std::map<int, TrackRole>{{1, TrackRole::kick}, {3, TrackRole::pad}, {5, TrackRole::snare}}));
    EXPECT_EQ(env.colouredMembers, std::nullopt);
    ASSERT_EQ(env.groups.size(), 1u);
    EXPECT_EQ(env.groups[0].members, (std::vector<std::string>{"Snare", "Kick"}));
    EXPECT_EQ(outcome.filesWritten, (std::vector<std::string>{"Bounces/Pad_1.wav"}));
}

TEST_F(SessionPrepTest, ARegionsOnlyBounceStopsWhenANameIsOnTwoTracks) {
    env.bounceReport = Report(true, "Bounced the regions.", {}, {"Bounces/Pad_1.wav", "Bounces/Pad_2.wav"});
    env.scans = {scanOf({{1, "Kick"}, {2, "Drums"}, {3, "Pad"}, {4, "Snare"}, {5, "Snare"}}, {2})};
    const auto outcome = run(regionsPlan());
    EXPECT_EQ(outcome.statuses.at(Step::bounce),
              Status::stopped("The regions were bounced, but the tracks could not all be found again by name, so "
                              "nothing was coloured or grouped."));
    EXPECT_EQ(outcome.filesWritten, (std::vector<std::string>{"Bounces/Pad_1.wav", "Bounces/Pad_2.wav"}));
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "colour"), 0);
    EXPECT_EQ(outcome.statuses.at(Step::organize), Status::skipped("Not run \u2014 an earlier step stopped."));
}

TEST_F(SessionPrepTest, OnlyARegionsOnlyBounceWithSomethingToOrganiseReadsTheListAgain) {
    for (const auto length : {std::optional<BounceLength>{}, std::optional(BounceLength::wholeTrack)}) {
        RecordingEnvironment fresh;
        auto plan = regionsPlan();
        plan.bounceSpec.length = length;
        SessionPrep::run(plan, fresh, {});
        EXPECT_EQ(std::count(fresh.calls.begin(), fresh.calls.end(), "readTrackNames"), 0);
    }
    auto plan = regionsPlan();
    plan.colouring.reset();
    plan.folders.clear();
    run(plan);
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "readTrackNames"), 0);
}

TEST_F(SessionPrepTest, ColouringAloneNeverRestoresTheListInTheOrganiseStep) {
    auto plan = regionsPlan();
    plan.bounce.clear();
    plan.folders.clear();
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::organize), Status::done("Coloured."));
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "restoreTrackList"), 0);
}

TEST_F(SessionPrepTest, FoldersWithoutColouringGetNoKindColours) {
    auto plan = regionsPlan();
    plan.bounce.clear();
    plan.colouring.reset();
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::organize), Status::done("Grouped."));
    EXPECT_EQ(env.organizeKinds, std::nullopt);
    EXPECT_EQ(env.groups[0].members, (std::vector<std::string>{"Snare", "Kick"}));
}

TEST_F(SessionPrepTest, EscBeforeGroupingSaysWhetherTracksWereColoured) {
    struct Row {
        bool colouring;
        std::string sentence;
        std::vector<std::string> details;
    };
    const std::vector<Row> rows{
        {true, "Stopped: you pressed Esc. The tracks were coloured; nothing was grouped.", {"Kick: red"}},
        {false, "Stopped: you pressed Esc. Nothing was grouped.", {}},
    };
    for (const auto& row : rows) {
        DriveStop::resetForTests();
        RecordingEnvironment fresh;
        fresh.colourReport.details = {"Kick: red"};
        fresh.during = [](std::string_view call) {
            if (call == "colour") DriveStop::press();
        };
        auto plan = regionsPlan();
        plan.bounce.clear();
        if (!row.colouring) plan.colouring.reset();
        // Without colouring, Esc comes once the organise step is under way.
        const auto outcome = SessionPrep::run(plan, fresh, [](Step step, const Status& status) {
            if (step == Step::organize && status.kind == Case::running) DriveStop::press();
        });
        EXPECT_EQ(outcome.statuses.at(Step::organize), Status::stopped(row.sentence));
        const auto details = outcome.details.find(Step::organize);
        EXPECT_EQ(details == outcome.details.end() ? std::vector<std::string>{} : details->second, row.details);
        EXPECT_EQ(std::count(fresh.calls.begin(), fresh.calls.end(), "organize"), 0);
        EXPECT_EQ(std::count(fresh.calls.begin(), fresh.calls.end(), "restoreTrackList"), 0);
        EXPECT_EQ(fresh.calls.back(), "endTrackListCaching");
    }
}

TEST_F(SessionPrepTest, AFailedOrganiseKeepsTheColourDetailsFirst) {
    env.colourReport.details = {"coloured 3"};
    env.organizeReport = Report(false, "Stopped after 0 folder(s). Track list not found.", {"Drums 2: gone"});
    auto plan = regionsPlan();
    plan.bounce.clear();
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::organize), Status::stopped("Stopped after 0 folder(s). Track list not found."));
    EXPECT_EQ(outcome.details.at(Step::organize), (std::vector<std::string>{"coloured 3", "Drums 2: gone"}));
}

TEST_F(SessionPrepTest, AMemberWithoutANameStopsTheOrganiseStep) {
    auto plan = regionsPlan();
    plan.bounce.clear();
    plan.folders[0].members = {4, 7};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::organize),
              Status::stopped("A track planned for \"Drums 2\" is no longer in the session."));
}

TEST_F(SessionPrepTest, ExportUsesTheListReadAgainAndKeepsTheFolderOfAFailedExport) {
    Plan plan;
    plan.exportSpec = DeliverySpec::mixEngineer();
    plan.exportParent = "/tmp/out";
    env.scans = {scanOf({{1, "Drums"}, {2, "Kick"}, {3, "Pad"}}, {1}, {2})};
    env.exportReport = Report(false, "2 stems failed their checks.", {"Kick: silent"}, {}, "/tmp/out/Stems");
    const auto outcome = run(plan);
    EXPECT_EQ(env.exported, (std::vector<std::vector<std::string>>{{"Drums", "Kick", "Pad"}, {"Kick"}, {"Drums"}}));
    EXPECT_EQ(outcome.exportFolder, std::filesystem::path("/tmp/out/Stems"));
    EXPECT_EQ(outcome.statuses.at(Step::exportStems), Status::stopped("2 stems failed their checks."));
    EXPECT_EQ(outcome.summary(), "Stopped at export: 2 stems failed their checks.");
}

TEST_F(SessionPrepTest, ExportStopsWhenTheListCannotBeReadAgain) {
    Plan plan;
    plan.exportSpec = DeliverySpec::mixEngineer();
    auto failed = scanOf({});
    failed.failure = "Logic's track list could not be found.";
    env.scans = {failed};
    const auto outcome = run(plan);
    EXPECT_EQ(outcome.statuses.at(Step::exportStems),
              Status::stopped("The track list could not be read again before exporting."));
}

TEST(SessionPrepStepTest, RawValues) {
    for (const auto step : allSteps) EXPECT_EQ(stepFromRawValue(rawValue(step)), step);
    EXPECT_EQ(rawValue(Step::exportStems), "export");
    EXPECT_EQ(stepFromRawValue("Export"), std::nullopt);
}

}  // namespace
}  // namespace tavrel
