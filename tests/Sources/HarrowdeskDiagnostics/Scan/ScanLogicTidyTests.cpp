// Tidying a Logic session from the review on the simulated Logic holding
// "daduvoru": planning, the refusals, the one-go prep with its step
// statuses, what it wrote and the check of it, and taking it back.

#include "StudioTest.h"

#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Naming/TrackColors.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Session/TidyRules.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

#include <gmock/gmock.h>

#include <deque>

namespace tavrel::app {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using Step = SessionPrep::Step;
using Case = SessionPrep::Status::Case;
using ProjectSafety::ReturnOption;

// Counts the times the application asked to come to the front.
class CountingActivation final : public Activation {
public:
    bool isActive() const override { return true; }
    void activate() override { ++activations; }
    void openSelf(std::function<void()> done) override { done(); }
    int activations = 0;
};

class ScanLogicTidyTest : public test::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        setActivation(activation);
    }
    void TearDown() override {
        std::filesystem::remove(model.auditLog().url());
        setActivation(nullptr);
        StudioTest::TearDown();
    }
    // "daduvoru" read into the model, its sure rows ticked.
    void readDaduvoru(platform::StudioSession session = DemoSession::forSimulator()) {
        startStudio(std::move(session));
        model.scan();
        settle();
        ASSERT_TRUE(model->lastScan);
        ASSERT_FALSE(model->lastScan->failure);
        ASSERT_FALSE(model.tidyPlan().isEmpty());
        // Opening the stack to read it marks the project edited; the user saved since.
        logic().setEdited(false);
    }
    // Work handed to the background waits here until the test runs it.
    void holdBackgroundWork() {
        BackgroundTasks::setRunner([this](std::function<void()> work) { held.push_back(std::move(work)); });
    }
    void runHeldWork() {
        while (!held.empty()) {
            auto work = std::move(held.front());
            held.pop_front();
            work();
        }
        settle();
    }
    // Lets the scheduled follow-ups run (bringing the application forward).
    void later(double seconds = 2.0) {
        platform::clock().sleep(platform::Seconds(seconds));
        settle();
    }
    platform::SimulatedLogic& logic() { return *studio->logic(); }
    std::map<int, std::string> logicNames() {
        std::map<int, std::string> names;
        for (int n = 1; n <= 16; ++n) names[n] = logic().trackName(n).value_or("");
        return names;
    }

    // "daduvoru" whose tracks start on colours of Logic's palette, so the
    // tidy knows each colour it replaced.
    static platform::StudioSession onPalette() {
        auto session = DemoSession::forSimulator();
        const auto& table = TrackColors::table(DAWKind::logic);
        int slot = 40;
        for (auto& track : session.tracks) track.colour = uint32_t(table[std::size_t(slot++)]);
        return session;
    }
    // The ticks that only rename and colour, run and finished.
    void tidyWithoutStacks() {
        model.setTidyGroups(false);
        model.applyTidy();
        settle();
        later();
        ASSERT_TRUE(model->lastPrep);
    }

    std::shared_ptr<CountingActivation> activation = std::make_shared<CountingActivation>();
    std::deque<std::function<void()>> held;
    ScanViewModel model;
};

TEST_F(ScanLogicTidyTest, ATidyWithoutNewStacksRunsEveryStepAndUpdatesTheReviewInPlace) {
    readDaduvoru();
    model.setTidyGroups(false);
    model.update([](ScanViewModel::State& s) { s.edits[2] = "Snare Top"; });
    const auto board = model.tidyPlan();
    ASSERT_GT(board.renameCount(), 0);
    ASSERT_GT(board.colourCount(), 0);
    const auto before = *model->lastScan;

    // Every status the page was shown while the run went.
    std::vector<std::map<Step, SessionPrep::Status>> shown;
    int reads = 0;
    QObject::connect(&model, &ScanViewModel::changed, [&] {
        if (model->isPreparing) shown.push_back(model->prepStatuses);
        if (model->isScanning) ++reads;
    });
    model.applyTidy();
    settle();
    later();

    ASSERT_TRUE(model->lastPrep);
    const auto& statuses = model->lastPrep->statuses;
    EXPECT_EQ(statuses.at(Step::save).kind, Case::done);
    EXPECT_EQ(statuses.at(Step::rename).kind, Case::done) << statuses.at(Step::rename).text;
    EXPECT_EQ(statuses.at(Step::bounce).kind, Case::skipped);
    EXPECT_EQ(statuses.at(Step::organize).kind, Case::done) << statuses.at(Step::organize).text;
    EXPECT_EQ(statuses.at(Step::exportStems).kind, Case::skipped);
    EXPECT_EQ(model->prepStatuses, statuses);
    EXPECT_FALSE(model->isPreparing);
    EXPECT_FALSE(model->tidyNeedsSave);

    // The page saw each step run in turn.
    EXPECT_TRUE(std::ranges::any_of(shown, [](const auto& s) {
        return s.at(Step::save).kind == Case::done && s.at(Step::rename).kind == Case::running;
    }));
    EXPECT_TRUE(std::ranges::any_of(shown, [](const auto& s) { return s.at(Step::organize).kind == Case::running; }));

    // Logic holds the new names; the review shows them without a read.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(logic().trackName(2), "Snare Top");
    for (const auto& track : model->lastScan->tracks)
        EXPECT_EQ(logic().trackName(track.trackNumber), track.name);
    EXPECT_EQ(model->scan->tracks[1].name, "Snare Top");
    EXPECT_TRUE(model->writtenNames.contains("Snare Top"));
    EXPECT_TRUE(model->edits.empty()) << "the typed names are Logic's now";
    EXPECT_FALSE(model->nameReveal);

    // The colours shown are the ones Logic holds.
    int recoloured = 0;
    for (const auto& track : model->lastScan->tracks) {
        if (track.color != before.tracks[std::size_t(track.trackNumber - 1)].color) ++recoloured;
        if (track.color) {
            EXPECT_EQ(logic().trackColour(track.trackNumber), uint32_t(*track.color)) << track.name;
        }
    }
    EXPECT_GT(recoloured, 0);
    EXPECT_TRUE(model->lastColourChanges.empty()) << "daduvoru's colours lie off Logic's palette: none to put back";

    ASSERT_TRUE(model->tidyWritten);
    EXPECT_TRUE(model->tidyWritten->names.contains("Snare Top"));
    EXPECT_EQ(model->tidyWritten->names.size(), std::size_t(board.renameCount()));
    EXPECT_FALSE(model->tidyWritten->colours.empty());
    EXPECT_THAT(model->prepReturns,
                ElementsAre(ReturnOption::undoOperation, ReturnOption::revertToSaved, ReturnOption::keep));

    const auto audit = model.auditLog().recent(100);
    EXPECT_TRUE(std::ranges::any_of(audit, [](const AuditEntry& e) { return e.after == "Snare Top" && e.verified; }));
    EXPECT_TRUE(std::ranges::any_of(audit, [](const AuditEntry& e) { return e.after.starts_with("colour "); }));
    EXPECT_GT(activation->activations, 0) << "the application comes back to the front";
}

TEST_F(ScanLogicTidyTest, ARunThatMadeStacksReadsTheSessionAgain) {
    readDaduvoru();
    ASSERT_FALSE(model.tidyPlan().groups.empty());
    int reads = 0;
    QObject::connect(&model, &ScanViewModel::changed, [&] {
        if (model->isScanning) ++reads;
    });
    model.applyTidy();
    settle();
    later();
    ASSERT_TRUE(model->lastPrep);
    EXPECT_EQ(model->lastPrep->statuses.at(Step::organize).kind, Case::done)
        << model->lastPrep->statuses.at(Step::organize).text << model->lastPrep->statuses.at(Step::rename).text;
    EXPECT_GT(reads, 0);
    EXPECT_GT(model->lastScan->tracks.size(), 16u) << "the new stacks are in the reading";
}

TEST_F(ScanLogicTidyTest, EscDuringTheRunStopsItAndReadsAgain) {
    readDaduvoru();
    model.setTidyGroups(false);
    studio->logic()->onScroll([] { DriveStop::press(); });
    int reads = 0;
    QObject::connect(&model, &ScanViewModel::changed, [&] {
        if (model->isScanning) ++reads;
    });
    model.applyTidy();
    DriveStop::press();
    settle();
    later();
    ASSERT_TRUE(model->lastPrep);
    ASSERT_TRUE(model->lastPrep->stoppedAt);
    EXPECT_EQ(model->prepStatuses.at(*model->lastPrep->stoppedAt).kind, Case::stopped);
    EXPECT_GT(reads, 0);
}

TEST_F(ScanLogicTidyTest, RightAfterTheStartEveryStepWaits) {
    readDaduvoru();
    model.update([](ScanViewModel::State& s) {
        s.lastPrep = SessionPrep::Outcome{};
        s.prepReturns = {ReturnOption::keep};
    });
    holdBackgroundWork();
    model.prepareSession();
    ASSERT_TRUE(model->isPreparing);
    ASSERT_EQ(model->prepStatuses.size(), 5u);
    for (auto step : SessionPrep::allSteps) EXPECT_EQ(model->prepStatuses.at(step), SessionPrep::Status::waiting());
    EXPECT_FALSE(model->lastPrep);
    EXPECT_TRUE(model->prepReturns.empty());
    EXPECT_FALSE(model.canChangeSession());

    // A second start while it runs does nothing.
    model.update([](ScanViewModel::State& s) { s.included.erase(s.included.begin()); });
    model.prepareSession();
    EXPECT_EQ(held.size(), 1u);

    runHeldWork();
    EXPECT_FALSE(model->isPreparing);
    // A report after the end is dropped.
    model.reportPrepStatus(Step::save, SessionPrep::Status::running());
    settle();
    EXPECT_EQ(model->prepStatuses.at(Step::save).kind, Case::done);
}

TEST_F(ScanLogicTidyTest, RefusalsStartNothing) {
    struct Refusal {
        const char* what;
        std::function<void(ScanViewModel&, platform::SimulatedStudio&)> arrange;
    };
    const std::vector<Refusal> refusals{
        {"a plan that changes nothing", [](auto& m, auto&) { m.update([](auto& s) { s.included.clear(); }); }},
        {"a Live session", [](auto& m, auto&) { m.update([](auto& s) { s.sessionDAW = DAWKind::ableton; }); }},
        {"Logic not running", [](auto&, auto& studio) { studio.quitLogic(); }},
        {"a failed read",
         [](auto& m, auto&) { m.update([](auto& s) { s.lastScan->failure = "Logic did not answer."; }); }},
        {"a plan with a problem",
         [](auto& m, auto&) { m.update([](auto& s) { s.groupNames[TrackRole::Family::drums] = "Vox Lead"; }); }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        studio.reset();
        model.clearSession();
        readDaduvoru();
        refusal.arrange(model, *studio);
        holdBackgroundWork();
        model.prepareSession();
        EXPECT_FALSE(model->isPreparing);
        EXPECT_TRUE(held.empty());
        EXPECT_TRUE(model->prepStatuses.empty());
        BackgroundTasks::runInPlace();
    }
}

TEST_F(ScanLogicTidyTest, UnsavedOrUnknownChangesAskToSaveFirst) {
    struct Case {
        const char* what;
        std::function<void(platform::SimulatedLogic&)> arrange;
        std::optional<std::string> projectName;
        std::string note;
    };
    const std::vector<Case> cases{
        {"unsaved", [](auto& logic) { logic.setEdited(true); }, "daduvoru",
         "daduvoru has unsaved changes. Tidy saves the project first."},
        {"unsaved, no name", [](auto& logic) { logic.setEdited(true); }, std::nullopt,
         "This project has unsaved changes. Tidy saves the project first."},
        // The window's edited state cannot be read: it counts as unsaved.
        {"unknown", [](auto& logic) { logic.projectWindow().closeButton(false); }, "daduvoru",
         "daduvoru has unsaved changes. Tidy saves the project first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        studio.reset();
        model.clearSession();
        model.update([](auto& s) { s.tidyNeedsSave.reset(); });
        readDaduvoru();
        model.setTidyGroups(false);
        c.arrange(logic());
        model.update([&](auto& s) { s.lastScan->projectName = c.projectName; });
        const int undoBefore = logic().undoCount();
        model.applyTidy();
        settle();
        EXPECT_FALSE(model->isPreparing);
        EXPECT_FALSE(model->lastPrep);
        EXPECT_EQ(logic().undoCount(), undoBefore) << "nothing was changed in Logic";
        ASSERT_TRUE(model->tidyNeedsSave);
        const auto notes = TidyRules::notes(model.state(), {});
        EXPECT_TRUE(std::ranges::any_of(notes, [&](const TidyRules::Note& n) { return n.text == c.note; }));
    }
}

TEST_F(ScanLogicTidyTest, SaveAndTidySavesThenRuns) {
    readDaduvoru();
    model.setTidyGroups(false);
    logic().setEdited(true);
    model.applyTidy();
    settle();
    ASSERT_TRUE(model->tidyNeedsSave);
    model.saveAndTidy();
    settle();
    later();
    EXPECT_FALSE(model->tidyNeedsSave);
    ASSERT_TRUE(model->lastPrep);
    EXPECT_EQ(model->lastPrep->statuses.at(Step::save).kind, Case::done);
    EXPECT_EQ(model->lastPrep->statuses.at(Step::rename).kind, Case::done);
}

TEST_F(ScanLogicTidyTest, PlanningReadsTheStacksOnlyWhenTheyAreNotKnown) {
    struct Case {
        const char* what;
        std::map<int, std::vector<int>> known;
        std::optional<std::string> problem;
        std::map<int, std::vector<int>> after;
    };
    // {5: 6, 7} is wrong on purpose: only a fresh read puts it right.
    const std::vector<Case> cases{
        {"known, no problem: kept", {{5, {6, 7}}}, std::nullopt, {{5, {6, 7}}}},
        {"a problem: read again", {{5, {6, 7}}}, "Which tracks are in each folder could not be read (x).",
         {{5, {6}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        studio.reset();
        model.clearSession();
        model.update([](auto& s) { s.isPreparing = false; });
        readDaduvoru();
        model.update([&](auto& s) {
            s.stackMembers = c.known;
            s.stackProblem = c.problem;
        });
        holdBackgroundWork();
        const int activationsBefore = activation->activations;
        model.applyTidy();
        EXPECT_TRUE(model->isPlanning);
        EXPECT_FALSE(model.canChangeSession());
        ASSERT_EQ(held.size(), 1u);
        auto planning = std::move(held.front());
        held.clear();
        planning();
        settle();  // the run that follows waits in `held`
        EXPECT_FALSE(model->isPlanning);
        EXPECT_EQ(model->stackMembers, c.after);
        EXPECT_FALSE(model->stackProblem);
        EXPECT_GT(activation->activations, activationsBefore) << "back in front after planning";
        held.clear();
        BackgroundTasks::runInPlace();
    }
}

TEST_F(ScanLogicTidyTest, WhatARunWroteComesFromTheNamesReadBackAndThePalette) {
    const auto& palette = TrackColors::table(DAWKind::logic);
    const std::vector<LiveTrack> before{{1, "Audio 1", false, false, {}, {}, {}, {}},
                                        {2, "Audio 2", false, false, {}, {}, {}, {}},
                                        {3, "Bass", false, false, {}, {}, {}, {}}};
    SessionPrep::Outcome outcome;
    outcome.namesAfter = {{1, "Kick"}, {2, "Snare"}, {3, "Bass"}};
    const std::vector<RenameRequest> renames{{1, "Audio 1", "Kick"}, {2, "Audio 2", "Snare"}};
    const std::vector<LogicTrackColor::Change> changes{
        {1, "Audio 1", 3, 10},  // by the name read back
        {3, "Bass", std::nullopt, 20},
        {3, "Bass", 20, 21},    // the later change wins
        {4, "Gone", 2, 30},     // no name anywhere
        {2, "Audio 2", 1, 97},  // off the palette
        {2, "Audio 2", 1, -1},
    };
    const auto written = ScanViewModel::writtenBy(outcome, renames, changes, before);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->names, (std::set<std::string>{"Kick", "Snare"})) << "Bass was not renamed";
    EXPECT_EQ(written->colours, (std::map<std::string, int>{{"Kick", palette[10]}, {"Bass", palette[21]}}));

    outcome.namesAfter.clear();
    EXPECT_FALSE(ScanViewModel::writtenBy(outcome, renames, {}, before));
    // Without names read back, a colour goes by the name the track had.
    const auto colourOnly = ScanViewModel::writtenBy(outcome, renames, {{2, "Audio 2", 1, 5}}, before);
    ASSERT_TRUE(colourOnly);
    EXPECT_EQ(colourOnly->colours, (std::map<std::string, int>{{"Audio 2", palette[5]}}));
}

TEST_F(ScanLogicTidyTest, TheInPlaceUpdateWritesOnlyRealChanges) {
    const auto& palette = TrackColors::table(DAWKind::logic);
    LiveTrack kick{1, "Kick", false, false, {}, {}, {}, {}};
    kick.color = 0x123456;
    SessionScan scan({kick, {2, "Snare", false, false, {}, {}, {}, {}}}, 2, "Song", std::nullopt, {}, std::nullopt,
                     true, 0, {}, std::nullopt);
    const auto [copy, names] = ScanViewModel::updatedInPlace(
        scan, {{1, "Kick"}, {2, "Snare Top"}, {9, "Ghost"}},
        {{1, "Kick", std::nullopt, 12}, {1, "Kick", 12, 12}, {1, "Kick", 3, 14}, {2, "Snare", 1, 200}});
    EXPECT_EQ(names, (std::map<int, std::string>{{2, "Snare Top"}}));
    EXPECT_EQ(copy.tracks[1].name, "Snare Top");
    EXPECT_EQ(copy.tracks[0].color, palette[14]) << "the later change shows";
    EXPECT_EQ(copy.tracks[1].color, std::nullopt) << "off the palette: as read";
}

TEST_F(ScanLogicTidyTest, ANameSkippedByTheRunKeepsTheTypedNames) {
    readDaduvoru();
    model.setTidyNames(false);
    model.setTidyGroups(false);
    model.update([](auto& s) { s.edits[2] = "Snare Top"; });
    model.applyTidy();
    settle();
    later();
    ASSERT_TRUE(model->lastPrep);
    EXPECT_EQ(model->lastPrep->statuses.at(Step::rename).kind, Case::skipped);
    EXPECT_EQ(model->edits.at(2), "Snare Top");
}

TEST_F(ScanLogicTidyTest, NothingWrittenMeansNothingToCheck) {
    readDaduvoru();
    model.update([](auto& s) { s.tidyWritten = ScanViewModel::State::Written{{"Kick"}, {}}; });
    // A run that wrote neither names nor colours.
    model.setTidyNames(false);
    model.setTidyColours(false);
    model.setTidyGroups(false);
    model.update([](auto& s) { s.tidyBounce = false; });
    ScanViewModel::PrepEnd end;
    end.outcome.statuses = {{Step::save, SessionPrep::Status::done("Saved.")}};
    model.finishPrep(end);
    EXPECT_FALSE(model->tidyWritten);
    model.checkTidy();
    EXPECT_FALSE(model->isCheckingTidy);
    EXPECT_FALSE(model->isScanning);
}

TEST_F(ScanLogicTidyTest, TheCheckSentence) {
    auto track = [](int number, std::string name, std::optional<int> colour) {
        LiveTrack t{number, std::move(name), false, false, {}, {}, {}, {}};
        t.color = colour;
        return t;
    };
    auto read = [](std::vector<LiveTrack> tracks) {
        const int count = int(tracks.size());
        return SessionScan(std::move(tracks), count, "Song", std::nullopt, {}, std::nullopt, true, 0, {},
                           std::nullopt);
    };
    const ScanViewModel::State::Written written{{"Bass", "Kick", "Snare"}, {{"Kick", 0x111111}, {"Snare", 0x222222}}};
    const auto inPlace = read({track(1, "Kick", 0x111111), track(2, "Snare", 0x222222), track(3, "Bass", {})});
    const auto byHand = read({track(1, "Kick 2", 0x999999), track(2, "Snare", 0x222222), track(3, "Bass", {})});
    const auto recoloured = read({track(1, "Kick", 0x111111), track(2, "Snare", {}), track(3, "bass ", {})});
    // Two tracks named Kick: the first one's colour is compared.
    const auto twice = read({track(1, "Kick", 0x999999), track(2, "Kick", 0x111111), track(3, "Snare", 0x222222),
                             track(4, "Bass", {})});
    const ScanViewModel::State::Written eight{{"A", "B", "C", "D", "E", "F", "G", "H"}, {}};
    auto failed = inPlace;
    failed.failure = "Logic did not answer.";

    struct Case {
        std::optional<SessionScan> read;
        ScanViewModel::State::Written written;
        std::string sentence;
    };
    for (const auto& c : std::vector<Case>{
             {inPlace, written, "Checked: all 3 name(s) and 2 colour(s) are as written."},
             {byHand, written, "Checked: not named as written: Kick. Tidy again to redo them."},
             {recoloured, written,
              "Checked: not named as written: Bass; not the colour given: Snare. Tidy again to redo them."},
             {twice, written, "Checked: not the colour given: Kick. Tidy again to redo them."},
             {read({}), eight, "Checked: not named as written: A, B, C, D, E, F. Tidy again to redo them."},
             {failed, written, "The track list could not be read to check it."},
             {std::nullopt, written, "The track list could not be read to check it."},
         })
        EXPECT_EQ(ScanViewModel::tidyCheckSentence(c.read, c.written), c.sentence);
}

TEST_F(ScanLogicTidyTest, TheCheckReadsLogicAgainAndFindsAHandRename) {
    readDaduvoru(onPalette());
    tidyWithoutStacks();
    ASSERT_TRUE(model->tidyWritten);
    const auto names = model->tidyWritten->names.size();
    const auto colours = model->tidyWritten->colours.size();
    ASSERT_GT(colours, 0u);
    model.checkTidy();
    EXPECT_TRUE(model->isCheckingTidy);
    settle();
    EXPECT_FALSE(model->isCheckingTidy);
    EXPECT_EQ(model->tidyCheck,
              fmt::format("Checked: all {} name(s) and {} colour(s) are as written.", names, colours));

    logic().trackNamed("Kick").rename("Kick 2");
    model.checkTidy();
    settle();
    EXPECT_EQ(model->tidyCheck, "Checked: not named as written: Kick. Tidy again to redo them.");
    EXPECT_TRUE(model->tidyWritten) << "the same tidy can be checked again";
}

TEST_F(ScanLogicTidyTest, KeepForgetsTheOutcomeWithoutTouchingLogic) {
    readDaduvoru();
    tidyWithoutStacks();
    const auto returns = model->prepReturns;
    const int undos = logic().undoCount();
    model.update([](auto& s) { s.isPrepPresented = true; });
    model.takeTidyBack(ReturnOption::keep);
    settle();
    EXPECT_FALSE(model->lastPrep);
    EXPECT_FALSE(model->isPrepPresented);
    EXPECT_EQ(model->prepReturns, returns);
    EXPECT_EQ(logic().undoCount(), undos);
    EXPECT_FALSE(model->returnMessage);
}

TEST_F(ScanLogicTidyTest, UndoAfterColouringPutsTheColoursBackThenReads) {
    readDaduvoru(onPalette());
    std::map<int, std::optional<uint32_t>> coloursBefore;
    for (int n = 1; n <= 16; ++n) coloursBefore[n] = logic().trackColour(n);
    const auto namesBefore = logicNames();
    tidyWithoutStacks();
    ASSERT_FALSE(model->lastColourChanges.empty());
    ASSERT_THAT(model->prepReturns, Contains(ReturnOption::undoOperation));

    holdBackgroundWork();
    model.takeTidyBack(ReturnOption::undoOperation);
    EXPECT_EQ(model->returnMessage, "Taking tidy back…");
    EXPECT_FALSE(model->lastPrep);
    EXPECT_TRUE(model->prepReturns.empty());
    BackgroundTasks::runInPlace();
    runHeldWork();
    later();

    EXPECT_EQ(logicNames(), namesBefore);
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(logic().trackColour(n), coloursBefore[n]) << n;
    EXPECT_TRUE(model->lastColourChanges.empty());
    EXPECT_FALSE(model->isPuttingColoursBack);
    ASSERT_TRUE(model->returnMessage);
    EXPECT_THAT(*model->returnMessage, ::testing::HasSubstr("Put back the colour of "));
    EXPECT_FALSE(model->isScanning);
    EXPECT_EQ(model->lastScan->tracks[1].name, namesBefore.at(2)) << "the session was read again";
    const auto audit = model.auditLog().recent(200);
    EXPECT_TRUE(std::ranges::any_of(
        audit, [](const AuditEntry& e) { return e.note == std::optional<std::string>("Logic: colour put back"); }));
}

TEST_F(ScanLogicTidyTest, BackToSavedForgetsTheColourChanges) {
    readDaduvoru(onPalette());
    const auto namesBefore = logicNames();
    tidyWithoutStacks();
    ASSERT_FALSE(model->lastColourChanges.empty());
    ASSERT_THAT(model->prepReturns, Contains(ReturnOption::revertToSaved));
    model.takeTidyBack(ReturnOption::revertToSaved);
    settle();
    later(70);
    EXPECT_TRUE(model->lastColourChanges.empty());
    EXPECT_EQ(logicNames(), namesBefore);
    ASSERT_TRUE(model->returnMessage);
    EXPECT_NE(*model->returnMessage, "Taking tidy back…");
}

TEST_F(ScanLogicTidyTest, TakingBackWithLogicClosedDoesNothing) {
    readDaduvoru();
    tidyWithoutStacks();
    const auto returns = model->prepReturns;
    studio->quitLogic();
    model.takeTidyBack(ReturnOption::undoOperation);
    settle();
    EXPECT_EQ(model->prepReturns, returns);
    EXPECT_TRUE(model->lastPrep);
    EXPECT_FALSE(model->returnMessage);
}

TEST_F(ScanLogicTidyTest, TheDemoTidyRewritesTheDemoAndSaysWhatItDid) {
    struct Case {
        const char* what;
        bool tickAll;  // the unsure instruments too, so they get a bus of their own
        std::string buses;
    };
    for (const auto& c : std::vector<Case>{{"one bus", false, "1 new bus."}, {"buses", true, " new buses."}}) {
        SCOPED_TRACE(c.what);
        ScanViewModel demo;
        demo.enterDemo();
        demo.update([&](auto& s) {
            s.edits[1] = "Kick In";
            s.chosenKinds.insert_or_assign(2, std::pair<std::string, TrackRole>{"Snare", TrackRole::snare});
        });
        if (c.tickAll) {
            const auto rows = demo.tickableRows();
            demo.update([&](auto& s) { s.included.insert(rows.begin(), rows.end()); });
        }
        const auto plan = demo.tidyPlan();
        ASSERT_EQ(plan.groups.size() > 1, c.tickAll);
        // What was heard of each track, by the name the tidy gives it.
        std::map<std::string, AudioAnalysis> heard;
        for (const auto& row : demo->rows)
            if (auto it = demo->audioAnalyses.find(row.id()); it != demo->audioAnalyses.end())
                heard.emplace(row.id() == 1 ? "Kick In" : row.suggestion.suggestedName, it->second);
        ASSERT_FALSE(heard.empty());

        demo.applyTidy();
        ASSERT_TRUE(demo->demoNote);
        EXPECT_EQ(*demo->demoNote, fmt::format("Tidied here: {} names, {} colours, {}{} Open one of your projects in "
                                               "Logic to tidy it for real.",
                                               plan.renameCount(), plan.colourCount(),
                                               c.tickAll ? std::to_string(plan.groups.size()) : "", c.buses));
        EXPECT_TRUE(demo->included.empty());
        EXPECT_TRUE(demo->edits.empty());
        EXPECT_TRUE(demo->chosenKinds.empty());
        EXPECT_EQ(demo->scan->tracks.size(), 16 + plan.groups.size());
        EXPECT_EQ(demo->scan->tracks, demo->lastScan->tracks);
        // Each listening result sits on its track's new number.
        for (const auto& track : demo->lastScan->tracks)
            if (auto it = heard.find(track.name); it != heard.end() && !track.isFolder) {
                ASSERT_TRUE(demo->audioAnalyses.contains(track.trackNumber)) << track.name;
                EXPECT_EQ(demo->audioAnalyses.at(track.trackNumber), it->second) << track.name;
            }

        EXPECT_TRUE(demo->isPlayingDemo);
        later(0.9);
        EXPECT_TRUE(demo->isPlayingDemo);
        later(0.1);
        EXPECT_FALSE(demo->isPlayingDemo);
    }
}

}  // namespace
}  // namespace tavrel::app
