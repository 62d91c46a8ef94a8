#include "MemoryExportEnvironment.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Organise/PrintRun.h"
#include "QVXCore/Organise/RunControl.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace ExportRun;
using test::MemoryExportEnvironment;

const std::string notRunText(notRun);

TEST(ExportRunModelTest, RawValuesTitlesAndWhatChangesTheProject) {
    EXPECT_EQ(afterPrintingFromRawValue("leaveAsItWas"), AfterPrinting::leaveAsItWas);
    EXPECT_EQ(afterPrintingFromRawValue("LeaveAsItWas"), std::nullopt);
    EXPECT_EQ(rawValue(Output::both), "both");
    EXPECT_EQ(rawValue(Step::mixes), "mixes");
    EXPECT_EQ(title(Step::mixes), "other mixes");
    EXPECT_EQ(stepFromRawValue("other mixes"), std::nullopt);
    for (const auto step : allSteps) EXPECT_EQ(stepFromRawValue(rawValue(step)), step);

    // The print run's step names, which its panel and summary show.
    EXPECT_EQ(PrintRun::label(PrintRun::Step::printMIDI), "midi \u2192 audio");
    EXPECT_EQ(PrintRun::stepFromRawValue("PrintMIDI"), std::nullopt);
    EXPECT_EQ(PrintRun::allSteps.front(), PrintRun::Step::save);
    EXPECT_EQ(PrintRun::allSteps.back(), PrintRun::Step::printRegions);

    struct Row {
        Output output;
        StemMethod method;
        bool makeGroups;
        bool groups;
        bool changes;
    };
    for (const auto& row : std::vector<Row>{
             {Output::master, StemMethod::groups, true, false, false},
             {Output::both, StemMethod::groups, true, true, true},
             {Output::stems, StemMethod::groups, false, false, false},
             {Output::both, StemMethod::bounceInPlace, false, false, true},
             {Output::master, StemMethod::bounceInPlace, false, false, false},
         }) {
        Plan plan;
        plan.output = row.output;
        plan.stemMethod = row.method;
        plan.makeGroups = row.makeGroups;
        EXPECT_EQ(plan.groupsLooseTracks(), row.groups) << rawValue(row.method);
        EXPECT_EQ(plan.changesProject(), row.changes) << rawValue(row.method);
    }
}

TEST(ExportRunModelTest, DefaultOtherMixesAreLogicOnly) {
    MemoryExportEnvironment live;
    live.daw = "Live";
    const auto report = live.makeOtherMixes({"Vox"}, MasterSpec::standard(), "/tmp", "Song - Instrumental");
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Other mixes are made in Logic only, for now.");
    EXPECT_TRUE(report.files.empty());
}

SessionOutcome session(std::string name, std::optional<Step> stoppedAt = std::nullopt, std::string stop = "",
                       int warnings = 0) {
    SessionOutcome outcome;
    outcome.name = std::move(name);
    outcome.stoppedAt = stoppedAt;
    if (stoppedAt) outcome.statuses[*stoppedAt] = Status::stopped(std::move(stop));
    for (int i = 0; i < warnings; ++i) outcome.warnings.push_back("Warning \u2014 w" + std::to_string(i));
    return outcome;
}

TEST(ExportRunModelTest, SummarySentences) {
    const std::vector<std::filesystem::path> two{"/p/C.logicx", "/p/D.logicx"};
    SessionOutcome asked = session("Song");
    asked.asks = {StemCheck("passed though a warning", true, "", true), StemCheck("failed", false, "")};
    SessionOutcome missing = session("Song");
    missing.notOnDisk = {"Mix.mp3"};
    struct Row {
        Outcome outcome;
        std::string summary;
    };
    const std::vector<Row> rows{
        {{{session("Song A", Step::mixes, "Stopped: you pressed Esc.")}, two},
         "Stopped at Song A, other mixes: Stopped: you pressed Esc. 2 more not started."},
        {{{session("Song A"), session("Song B", Step::stems, "x", 1), session("Song C")}, {}},
         "Exported 2 of 3 projects. Not exported: Song B. 1 note \u2014 in the report, and below."},
        {{{session("Song")}, {}}, "Exported. Every file was checked."},
        {{{}, two}, "Exported 0 projects. Every file was checked. 2 more not started."},
        {{{asked}, {}}, "Exported. Every file was checked. 1 note \u2014 in the report, and below."},
        {{{missing}, {}}, "Exported. Missing or silent on disk: Mix.mp3."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.outcome.summary(), row.summary);
}

TEST(ExportRunModelTest, ClipLineAndRateText) {
    EXPECT_EQ(clipLine("/x/mix.wav", std::pow(10.0, -0.92 / 20), std::pow(10.0, 0.98 / 20)),
              "mix.wav went 0.98 dB over full scale in the conversion (-0.92 dBFS as exported), and was clipped");
    EXPECT_EQ(rateText(48000), "48 kHz");
    EXPECT_EQ(rateText(44100), "44.1 kHz");
}

// ---- The run over the memory DAW ----

class ExportRunTest : public ::testing::Test {
protected:
    void SetUp() override { DriveStop::resetForTests(); }
    void TearDown() override { DriveStop::resetForTests(); }

    Plan plan(std::vector<std::string> names, Output output = Output::stems) {
        Plan p;
        for (const auto& name : names) p.projects.push_back(dir / (name + ".logicx"));
        p.output = output;
        p.destinationParent = dir / "Exports";
        return p;
    }
    std::filesystem::path project(const std::string& name) { return dir / (name + ".logicx"); }

    Outcome run(const Plan& p, RunControl* control = nullptr) {
        return ExportRun::run(
            p, env, control, [&](int, const URL& url) { started.push_back(url.stem().string()); },
            [&](int index, Step step, const Status& status) { heard.push_back({index, step, status}); });
    }

    struct Heard {
        int index;
        Step step;
        Status status;
    };

    platform::ScopedManualClock clock;
    test::TempDir dir;
    MemoryExportEnvironment env;
    std::vector<std::string> started;
    std::vector<Heard> heard;
};

TEST_F(ExportRunTest, AnUntitledFrontIsNeverExported) {
    env.frontName = "Untitled";
    const auto outcome = run(plan({}));
    ASSERT_EQ(outcome.sessions.size(), 1u);
    const auto& s = outcome.sessions[0];
    EXPECT_EQ(s.name, "Untitled");
    EXPECT_EQ(s.statuses.at(Step::open),
              Status::stopped("\u201CUntitled\u201D in Logic has never been saved. Save it first, then run again."));
    for (const auto step : {Step::save, Step::group, Step::stems, Step::master, Step::mixes, Step::close})
        EXPECT_EQ(s.statuses.at(step), Status::skipped(notRunText)) << rawValue(step);
    EXPECT_TRUE(env.calls.empty());
    // Every status change is heard, in order.
    EXPECT_EQ(heard.back().step, Step::close);
}

TEST_F(ExportRunTest, UnsavedChangesInFrontStopEveryProjectThatWouldChangeIt) {
    env.frontURL = project("A");
    env.frontName = "A";
    env.edited = true;
    auto p = plan({"A", "B"});
    p.stemMethod = StemMethod::bounceInPlace;
    const auto outcome = run(p);
    ASSERT_EQ(outcome.sessions.size(), 2u);
    EXPECT_EQ(outcome.sessions[0].statuses.at(Step::open),
              Status::stopped("It is open in Logic with unsaved changes, and this export changes the project. Save it "
                              "first, then run again."));
    EXPECT_EQ(outcome.sessions[1].statuses.at(Step::open),
              Status::stopped("Logic has a project with unsaved changes open. Opening another would ask about it "
                              "\u2014 save or close it first."));
    EXPECT_EQ(outcome.summary(), "Exported 0 of 2 projects. Not exported: A, B.");
    EXPECT_TRUE(env.calls.empty());
}

TEST_F(ExportRunTest, EscDuringTheSecondOfFourLeavesItOpenAndTheRestUnstarted) {
    env.before = [](const std::string& call, const std::string& name) {
        if (call == "stems" && name == "B") DriveStop::press();
    };
    const auto outcome = run(plan({"A", "B", "C", "D"}));
    EXPECT_EQ(outcome.summary(), "Exported 1 of 2 projects. Not exported: B. 2 more not started.");
    ASSERT_EQ(outcome.sessions.size(), 2u);
    EXPECT_EQ(outcome.sessions[1].statuses.at(Step::stems), Status::stopped("Stopped: you pressed Esc."));
    EXPECT_EQ(outcome.sessions[1].statuses.at(Step::close), Status::skipped(notRunText));
    EXPECT_EQ(outcome.notAttempted, (std::vector<URL>{project("C"), project("D")}));
    EXPECT_EQ(env.calls, (std::vector<std::string>{"open A", "stems A", "close A unsaved", "open B", "stems B"}));
    EXPECT_EQ(env.frontName, "B");
}

TEST_F(ExportRunTest, PauseReorderAndLeaveOutOnASharedControl) {
    auto p = plan({"A", "B", "C", "D"});
    RunControl control(p.projects);
    bool sawWaiting = false;
    env.before = [&](const std::string& call, const std::string& name) {
        if (call != "stems" || name != "A") return;
        control.pause();
        control.reorder({project("C"), project("B")}, {project("A")});
        control.setLeftOut(project("D"), true);
        clock->schedule(platform::Seconds(1), [&] {
            sawWaiting = control.waiting();
            control.resume();
        });
    };
    const auto before = clock->elapsed();
    const auto outcome = run(p, &control);
    EXPECT_TRUE(sawWaiting);
    EXPECT_GE(std::chrono::duration<double>(clock->elapsed() - before).count(), 1.0);
    EXPECT_EQ(started, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(outcome.leftOut, (std::vector<URL>{project("D")}));
    EXPECT_TRUE(outcome.notAttempted.empty());
    EXPECT_EQ(outcome.summary(), "Exported 3 projects. Every file was checked.");
}

TEST_F(ExportRunTest, EscDuringAPauseBetweenProjectsEndsTheRun) {
    auto p = plan({"A", "B", "C"});
    RunControl control(p.projects);
    env.before = [&](const std::string& call, const std::string&) {
        if (call != "close") return;
        control.pause();
        clock->schedule(platform::Seconds(0.5), [] { DriveStop::press(); });
    };
    const auto outcome = run(p, &control);
    EXPECT_EQ(started, (std::vector<std::string>{"A"}));
    EXPECT_EQ(outcome.notAttempted, (std::vector<URL>{project("B"), project("C")}));
}

TEST_F(ExportRunTest, AProjectOpenedByTheRunAndStoppedIsClosedUnsaved) {
    env.failButOpen = {project("A")};
    env.refuseOpen = {project("B")};
    const auto outcome = run(plan({"A", "B"}));
    EXPECT_EQ(outcome.sessions[0].statuses.at(Step::close),
              Status::done("Closed without saving \u2014 it stopped, so nothing in it was kept."));
    // B never opened, so nothing is closed for it.
    EXPECT_EQ(outcome.sessions[1].statuses.at(Step::close), Status::skipped(notRunText));
    EXPECT_EQ(env.calls, (std::vector<std::string>{"open A", "close A unsaved", "open B"}));
}

TEST_F(ExportRunTest, SavingAndClosingFollowWhatThePlanChanges) {
    struct Row {
        std::string name;
        AfterPrinting after;
        std::string daw;
        bool closes;
        std::string close;
        std::string lastCall;
    };
    const std::vector<Row> rows{
        {"keep printed", AfterPrinting::keepPrinted, "Logic", true, "Saved with the printed tracks, then closed.",
         "close A saved"},
        {"leave as it was", AfterPrinting::leaveAsItWas, "Logic", true,
         "Closed without saving \u2014 the project on disk is exactly as it was.", "close A unsaved"},
        {"Live's own words", AfterPrinting::leaveAsItWas, "Live", true, "Live closed the set.", "close A unsaved"},
        {"not closed", AfterPrinting::leaveAsItWas, "Logic", false, "Not closed \u2014 still open in Logic.",
         "close A unsaved"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        env = MemoryExportEnvironment{};
        env.daw = row.daw;
        env.closes = row.closes;
        auto p = plan({"A"});
        p.stemMethod = StemMethod::bounceInPlace;
        p.afterPrinting = row.after;
        const auto outcome = run(p);
        const auto& s = outcome.sessions[0];
        EXPECT_EQ(s.statuses.at(Step::save), Status::done("Saved. This is the version to go back to."));
        EXPECT_EQ(s.statuses.at(Step::close), Status::done(row.close));
        EXPECT_EQ(env.calls.back(), row.lastCall);
        if (!row.closes) {
            EXPECT_EQ(s.warnings, (std::vector<std::string>{"Warning \u2014 A was not closed: Logic kept the window open."}));
        }
    }
}

TEST_F(ExportRunTest, AnUnconfirmedSaveStopsBeforeAnythingChanges) {
    env.saves = false;
    env.frontURL = project("A");
    env.frontName = "A";
    auto p = plan({});
    p.stemMethod = StemMethod::groups;
    p.makeGroups = true;
    auto outcome = run(p);
    EXPECT_EQ(outcome.sessions[0].statuses.at(Step::save),
              Status::stopped("Logic did not confirm the save. Nothing was changed."));
    env.note = "The disk is full.";
    outcome = run(p);
    EXPECT_EQ(outcome.sessions[0].statuses.at(Step::save), Status::stopped("The disk is full. Nothing was changed."));
    EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "group A"), 0);
}

TEST_F(ExportRunTest, TheOpenDocumentWithUnsavedChangesStaysOpen) {
    env.frontURL = project("A");
    env.frontName = "A";
    env.edited = true;
    const auto outcome = run(plan({}));
    const auto& s = outcome.sessions[0];
    EXPECT_EQ(s.statuses.at(Step::open), Status::skipped("The project open in Logic."));
    EXPECT_EQ(s.statuses.at(Step::close),
              Status::skipped("It has unsaved changes \u2014 it stays open, nothing saved."));
    EXPECT_EQ(outcome.summary(), "Exported. Every file was checked.");
    EXPECT_TRUE(s.sheet.has_value());
}

}  // namespace
}  // namespace tavrel
