// The scan model against the simulated Pro Tools behind its gRPC front:
// reading the session, renaming with read-back, putting names back.

#include "StudioTest.h"

#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/ProTools/PTSLClient.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/Json.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace tavrel::app {
namespace {

using platform::SimulatedProTools;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "midnight drive": eight folders, each followed by its children, then three
// loose tracks, 42 in all; clips on every track that is not a folder.
const std::vector<std::pair<std::string, std::vector<std::string>>> midnightFolders = {
    {"DRUMS", {"Kick In", "Kick Out", "Snare Top", "Snare Bottom", "HH", "OH L", "OH R", "Room Mono"}},
    {"PERC", {"Shaker_loop_120bpm_final_v3", "Tamb", "Conga Hi"}},
    {"808 BUS", {"808 main", "Sub layer"}},
    {"KEYS", {"Rhodes DI", "Rhodes Amp", "Juno Pad wide", "Strings 1st violin section"}},
    {"GUITARS", {"Gtr L Clean", "Gtr R Clean", "Gtr Lead Solo take 4"}},
    {"LEAD VOX", {"Lead Vox Verse", "Lead Vox Chorus", "Lead Dbl"}},
    {"BGV", {"BGV Hi 1", "BGV Hi 2", "BGV Lo 1", "BGV Lo 2", "Adlibs"}},
    {"FX", {"Riser 8 bars", "Impact", "Reverse Cymbal"}},
};
const std::vector<std::string> midnightLoose = {"Audio 14", "Inst 7",
                                                "vox_comp_FINAL_FINAL_2_bounced_from_other_session"};

class ScanProToolsTest : public test::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        PTSLClient::resetForTests();
        ProTools::resetForTests();
        platform::setWorkspace(workspace);
        setRelease("2025.10");
        server = std::make_unique<platform::PTSLTestServer>(pt);
        setSettingValue("proToolsPort", server->port());
    }
    void TearDown() override {
        server.reset();
        PTSLClient::resetForTests();
        platform::resetWorkspace();
        StudioTest::TearDown();
    }

    // Pro Tools of this release runs.
    void setRelease(const std::string& release) {
        pt.setRelease(release);
        for (const auto& app : workspace->runningApplications()) workspace->remove(app.pid);
        workspace->add(pt.application());
    }

    std::filesystem::path sessionFolder(const std::string& name) const { return Places::productSupport() / name; }
    void open(const std::string& name, const std::vector<std::string>& tracks) {
        pt.openNewSession({.name = name, .folder = sessionFolder(name)});
        for (const auto& track : tracks) addClipped(track);
    }
    void addClipped(const std::string& name, std::optional<std::string> folder = std::nullopt) {
        pt.addTrack({.name = name, .parentFolder = folder});
        pt.addClip({.track = name, .start = 0, .end = 48'000});
    }
    void openMidnightDrive() {
        pt.openNewSession({.name = "midnight drive", .folder = sessionFolder("midnight drive")});
        for (const auto& [folder, children] : midnightFolders) {
            pt.addTrack({.name = folder, .type = "TT_BasicFolder"});
            // A folder holding clips of its own still holds no regions of a track.
            pt.addClip({.track = folder, .start = 0, .end = 480});
            for (const auto& child : children) addClipped(child, folder);
        }
        for (const auto& loose : midnightLoose) addClipped(loose);
    }
    void read() {
        model.startProToolsScan();
        settle();
    }
    std::vector<std::string> sessionNames() const {
        std::vector<std::string> names;
        for (const auto& track : pt.state().tracks) names.push_back(track.name);
        return names;
    }
    // The review of the session read, with these new names typed and ticked.
    void review(const std::map<int, std::string>& typed) {
        read();
        ASSERT_EQ(model->proTools.kind, ProToolsState::Kind::matching);
        model.update([&](ScanViewModel::State& s) {
            s.edits = typed;
            s.included.clear();
            for (const auto& [track, name] : typed) s.included.insert(track);
        });
    }
    std::optional<RenameRun> renameAll() {
        std::optional<RenameRun> finished;
        EXPECT_TRUE(model.applyNamesInProTools([&](const RenameRun& run) { finished = run; }));
        settle();
        return finished;
    }
    std::size_t renamesSent() const {
        const auto log = pt.commandLog();
        return std::size_t(std::ranges::count(log, int64_t(SimulatedProTools::renameTargetTrack)));
    }
    // Renames carried out by the test instead of the simulator, `before`
    // running first with the number of the call (from 1); a false answer
    // refuses that rename.
    void renameThrough(std::function<bool(int)> before) {
        auto calls = std::make_shared<int>(0);
        pt.setHandler(SimulatedProTools::renameTargetTrack, [this, calls, before](const SimulatedProTools::Request& r) {
            const auto body = Json::parse(r.body).value_or(Json::Value::object());
            if (!before(++*calls)) return SimulatedProTools::Answer::failure("PT_InvalidParameter", "Not now.");
            const auto from = body.value("current_name", std::string());
            const auto to = body.value("new_name", std::string());
            pt.edit([&](SimulatedProTools::State& s) {
                if (auto* track = s.track(from)) track->name = to;
            });
            return SimulatedProTools::Answer::done("{}");
        });
    }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    SimulatedProTools pt;
    std::unique_ptr<platform::PTSLTestServer> server;
    ScanViewModel model;
};

// ---- reading ----

TEST_F(ScanProToolsTest, MidnightDriveReadsEveryTrackAndOnlyNonFoldersHoldRegions) {
    openMidnightDrive();
    read();
    const auto& scan = *model->scan;
    EXPECT_EQ(scan.failure, std::nullopt);
    ASSERT_EQ(scan.tracks.size(), 42u);
    EXPECT_EQ(scan.projectTrackCount, 42);
    EXPECT_EQ(scan.projectName, "midnight drive");
    EXPECT_EQ(scan.anchorStrategy, "Pro Tools scripting server");
    EXPECT_EQ(scan.tracksWithRegions.size(), 34u);
    for (const auto& track : scan.tracks) {
        if (track.isFolder) EXPECT_FALSE(scan.tracksWithRegions.contains(track.trackNumber)) << track.name;
        else EXPECT_TRUE(scan.tracksWithRegions.contains(track.trackNumber)) << track.name;
    }
    EXPECT_EQ(scan.tracks[1].parentFolder, 1);  // Kick In in DRUMS
    EXPECT_EQ(model->proTools.kind, ProToolsState::Kind::matching);
    EXPECT_EQ(model->sessionDAW, DAWKind::proTools);
    EXPECT_TRUE(model->proToolsColours);
    EXPECT_THAT(scan.warnings, IsEmpty());
    ASSERT_TRUE(model->sessionSummary);
    EXPECT_EQ(model->sessionSummary->trackCount, 42);
    EXPECT_FALSE(model->isScanning);
    EXPECT_EQ(model->rows.size(), 42u);
}

TEST_F(ScanProToolsTest, FailedReadsSayWhyAndLeaveTheLinkNotRunning) {
    struct Case {
        const char* what;
        bool stopped;
        std::string failure;
    };
    const Case cases[] = {
        {"no session open", false, "PT_NoOpenedSession: No session is open in Pro Tools."},
        {"Pro Tools gone", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stopped) server->stop();
        read();
        ASSERT_TRUE(model->scan);
        ASSERT_TRUE(model->scan->failure);
        if (!c.failure.empty()) {
            EXPECT_EQ(*model->scan->failure, c.failure);
        }
        EXPECT_EQ(model->scan->projectName, "Pro Tools");
        EXPECT_EQ(model->proTools.kind, ProToolsState::Kind::notRunning);
        EXPECT_FALSE(model->isScanning);
    }
}

TEST_F(ScanProToolsTest, OnlyFrom2025_10DoesProToolsColourTracks) {
    struct Case {
        const char* release;
        bool colours;
    };
    for (const auto& c : {Case{"2025.09", false}, Case{"2025.10", true}}) {
        SCOPED_TRACE(c.release);
        setRelease(c.release);
        open("Song", {"Kick"});
        read();
        EXPECT_EQ(model->proToolsColours, c.colours);
        if (c.colours) {
            EXPECT_THAT(model->scan->warnings, IsEmpty());
        } else {
            EXPECT_THAT(model->scan->warnings,
                        ElementsAre("This Pro Tools can't colour tracks from outside (Pro Tools 2025.10 or later "
                                    "can), so tidy renames only."));
        }
    }
}

TEST_F(ScanProToolsTest, TheBackupsTempoIsKeptOnlyFrom20To400) {
    struct Case {
        double read;
        std::optional<double> kept;
    };
    const Case cases[] = {{19.9, std::nullopt}, {20, 20}, {400, 400}, {400.1, std::nullopt}};
    open("Song", {"Kick"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        std::filesystem::path asked;
        model.setSessionTempoReader([&](const std::filesystem::path& file) {
            asked = file;
            return std::optional(c.read);
        });
        read();
        EXPECT_EQ(asked, sessionFolder("Song") / "Song.ptx");
        ASSERT_TRUE(model->sessionSummary);
        EXPECT_EQ(model->sessionSummary->tempo, c.kept);
    }
}

// ---- renames ----

TEST_F(ScanProToolsTest, ASwapTakesATemporaryNameAndRecordsOneOutcomeTimedFromItsFirstStep) {
    open("Song", {"A", "B"});
    review({{1, "B"}, {2, "A"}});
    // Each rename takes Pro Tools a second.
    renameThrough([this](int) {
        (*clock).advance(platform::Seconds(1));
        return true;
    });
    const auto run = renameAll();
    ASSERT_TRUE(run);
    EXPECT_EQ(sessionNames(), (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(run->outcomes.size(), 2u);
    EXPECT_EQ(run->applied, 2);
    // "A" moves aside, "B" takes "A", then "A" finishes as "B".
    EXPECT_EQ(renamesSent(), 3u);
    EXPECT_EQ(run->outcomes[0].request.newName, "B");
    EXPECT_DOUBLE_EQ(run->outcomes[0].elapsedSeconds, 3);
    EXPECT_DOUBLE_EQ(run->outcomes[1].elapsedSeconds, 1);
    EXPECT_EQ(model->openStatus, "Renamed in Pro Tools — save the session in Pro Tools to keep the names.");
    EXPECT_FALSE(model->isApplying);
    EXPECT_EQ(model->applyProgress, std::nullopt);
    // The session was read again afterwards.
    EXPECT_EQ(model->scan->tracks[0].name, "B");
    const auto commands = pt.commandLog();
    EXPECT_EQ(commands.back(), SimulatedProTools::getTrackList);
    const auto audit = model.auditLog().recent(10);
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0].note, "Pro Tools");
    EXPECT_TRUE(audit[0].verified);
}

TEST_F(ScanProToolsTest, ARefusedOnlyPlanSendsNothingAndAuditsUnchanged) {
    open("Song", {"Kick", "Snare"});
    review({{1, "Snare"}});
    const auto run = renameAll();
    ASSERT_TRUE(run);
    EXPECT_EQ(renamesSent(), 0u);
    EXPECT_EQ(run->applied, 0);
    ASSERT_EQ(run->outcomes.size(), 1u);
    EXPECT_TRUE(run->outcomes[0].result.is(RenameOutcome::Result::Kind::refused));
    EXPECT_EQ(model->openStatus, std::nullopt);
    const auto audit = model.auditLog().recent(10);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].after, "(unchanged)");
    EXPECT_FALSE(audit[0].verified);
    EXPECT_THAT(*audit[0].note, ::testing::StartsWith("Pro Tools: refused(\""));
}

TEST_F(ScanProToolsTest, EscBeforeTheFirstStepLeavesEveryRequestNotAttempted) {
    open("Song", {"Kick", "Snare"});
    review({{1, "Kick In"}, {2, "Snare Top"}});
    // Esc while the run connects.
    pt.setHandler(SimulatedProTools::hostReadyCheck, [](const SimulatedProTools::Request&) {
        DriveStop::press();
        return SimulatedProTools::Answer::done();
    });
    const auto run = renameAll();
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->halted);
    EXPECT_EQ(run->haltReason, "Stopped: you pressed Esc.");
    EXPECT_THAT(run->outcomes, IsEmpty());
    EXPECT_EQ(run->notAttempted.size(), 2u);
    EXPECT_EQ(renamesSent(), 0u);
}

TEST_F(ScanProToolsTest, ARenameThatDoesNotReadBackIsAuditedWithBothNames) {
    open("Song", {"A"});
    review({{1, "B"}});
    // Pro Tools says yes but keeps the name.
    pt.setHandler(SimulatedProTools::renameTargetTrack,
                  [](const SimulatedProTools::Request&) { return SimulatedProTools::Answer::done("{}"); });
    const auto run = renameAll();
    ASSERT_TRUE(run);
    ASSERT_EQ(run->outcomes.size(), 1u);
    EXPECT_EQ(run->outcomes[0].result, RenameOutcome::Result::failedVerification("B", "A"));
    const auto audit = model.auditLog().recent(10);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].note, "Pro Tools: failedVerification(expected: \"B\", actual: \"A\")");
}

// A track moved to its temporary name gets its own name back when the run
// stops before the step that finishes it; the notes name a track that
// could not get it back.
TEST_F(ScanProToolsTest, NoTrackKeepsATemporaryNameWhenTheRunStopsBetweenSteps) {
    struct Case {
        const char* what;
        std::function<bool(int)> renames;  // by call number
        std::vector<std::string> session;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"Esc after the move aside",
         [](int call) {
             if (call == 1) DriveStop::press();
             return true;
         },
         {"A", "B"},
         {}},
        {"Pro Tools refusing from the second step on",
         [](int call) { return call == 1; },
         {"A (moving)", "B"},
         {"Track 1 keeps the temporary name \"A (moving)\" in Pro Tools; rename it to \"A\" there."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DriveStop::resetForTests();
        open("Song", {"A", "B"});
        review({{1, "B"}, {2, "A"}});
        renameThrough(c.renames);
        const auto run = renameAll();
        ASSERT_TRUE(run);
        EXPECT_EQ(sessionNames(), c.session);
        EXPECT_EQ(run->notes, c.notes);
        EXPECT_EQ(run->applied, 0);
        pt.setHandler(SimulatedProTools::renameTargetTrack, nullptr);
    }
}

// ---- putting names back ----

class ScanProToolsPutBackTest : public ScanProToolsTest {
protected:
    // A run that renamed these (before, after) pairs, shown for Pro Tools.
    void renamed(const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::vector<RenameOutcome> outcomes;
        int number = 0;
        for (const auto& [before, after] : pairs)
            outcomes.push_back({{++number, before, after}, RenameOutcome::Result::renamed(), before, after});
        model.update([&](ScanViewModel::State& s) {
            s.sessionDAW = DAWKind::proTools;
            s.lastRun = RenameRun(outcomes, int64_t(outcomes.size()), false, std::nullopt, {}, 0);
        });
    }
};

TEST_F(ScanProToolsPutBackTest, ReportsHowManyNamesWentBack) {
    struct Case {
        const char* what;
        std::vector<std::string> session;
        std::vector<std::pair<std::string, std::string>> run;
        bool reachable;
        ActionReport report;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"one", {"Kick In"}, {{"Kick", "Kick In"}}, true, {"Put 1 name back.", true}, {"Kick"}},
        {"two",
         {"Kick In", "Snare Top"},
         {{"Kick", "Kick In"}, {"Snare", "Snare Top"}},
         true,
         {"Put 2 names back.", true},
         {"Kick", "Snare"}},
        {"unreachable",
         {"Kick In"},
         {{"Kick", "Kick In"}},
         false,
         {"Put 0 back. Pro Tools could not be reached.", false},
         {"Kick In"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server = std::make_unique<platform::PTSLTestServer>(pt);
        setSettingValue("proToolsPort", server->port());
        open("Song", c.session);
        renamed(c.run);
        ASSERT_TRUE(model.canPutNamesBack());
        if (!c.reachable) server->stop();
        model.putNamesBack();
        settle();
        EXPECT_EQ(model->actionReport, c.report);
        EXPECT_EQ(sessionNames(), c.after);
        EXPECT_FALSE(model->isPuttingNamesBack);
    }
}

// A put-back that stopped part-way keeps what is left to undo.
TEST_F(ScanProToolsPutBackTest, OnlyAWholePutBackForgetsTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> session;
        bool reachable;
        std::optional<std::vector<std::string>> stillUndoable;  // new names; none: the run is forgotten
    };
    const Case cases[] = {
        {"every pair went back", {"Kick In", "Snare Top"}, true, std::nullopt},
        {"Snare Top renamed since in Pro Tools", {"Kick In", "Snare X"}, true, std::nullopt},
        {"Pro Tools unreachable", {"Kick In", "Snare Top"}, false, std::vector<std::string>{"Kick In", "Snare Top"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server = std::make_unique<platform::PTSLTestServer>(pt);
        setSettingValue("proToolsPort", server->port());
        open("Song", c.session);
        renamed({{"Kick", "Kick In"}, {"Snare", "Snare Top"}});
        if (!c.reachable) server->stop();
        model.putNamesBack();
        settle();
        EXPECT_EQ(model.canPutNamesBack(), c.stillUndoable.has_value());
        if (c.stillUndoable) {
            std::vector<std::string> left;
            for (const auto& outcome : model->lastRun->outcomes) left.push_back(*outcome.nameAfter);
            EXPECT_EQ(left, *c.stillUndoable);
        }
    }
}

TEST_F(ScanProToolsPutBackTest, APutBackThatStopsPartWayKeepsTheRestForAnotherTry) {
    open("Song", {"Kick In", "Snare Top"});
    renamed({{"Kick", "Kick In"}, {"Snare", "Snare Top"}});
    // Pro Tools takes the first name back and refuses the second.
    renameThrough([](int call) { return call == 1; });
    model.putNamesBack();
    settle();
    ASSERT_TRUE(model->actionReport);
    EXPECT_FALSE(model->actionReport->ok);
    EXPECT_THAT(model->actionReport->text, ::testing::StartsWith("Put 1 back. "));
    ASSERT_TRUE(model.canPutNamesBack());
    ASSERT_EQ(model->lastRun->outcomes.size(), 1u);
    EXPECT_EQ(model->lastRun->outcomes[0].nameAfter, "Snare Top");
}

TEST_F(ScanProToolsPutBackTest, OnlyProToolsSessionsOfferIt) {
    renamed({{"Kick", "Kick In"}});
    EXPECT_TRUE(model.canPutNamesBack());
    model.update([](ScanViewModel::State& s) { s.sessionDAW = DAWKind::ableton; });
    EXPECT_FALSE(model.canPutNamesBack());
}

}  // namespace
}  // namespace tavrel::app
