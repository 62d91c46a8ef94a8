// Empty tracks from the scan model: the plan per DAW, deleting the ticked
// ones in the simulated Logic and in Live's script, and what the model
// shows afterwards.

#include "StudioTest.h"

#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Live/ScriptHost.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

namespace tavrel::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Track = AbletonBridge::Track;

SessionScan readOf(const std::vector<std::string>& names, const std::set<int>& empty, bool fromDAW,
                   const std::set<int>& folders = {}) {
    std::vector<LiveTrack> tracks;
    std::set<int> withRegions;
    for (const auto& name : names) {
        const int number = int(tracks.size()) + 1;
        tracks.emplace_back(number, name, folders.contains(number), false, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt);
        if (!empty.contains(number)) withRegions.insert(number);
    }
    SessionScan read(tracks, int(tracks.size()), "Night", std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
    read.tracksWithRegions = withRegions;
    read.contentFromDAW = fromDAW;
    return read;
}

class ScanEmptyTracksTest : public test::StudioTest {
protected:
    void show(SessionScan read, DAWKind daw) {
        model.stage(std::move(read), {}, std::nullopt, {}, daw);
        model.update([](ScanViewModel::State& s) { s.isSample = false; });
    }
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& row : model->rows) names.push_back(row.track.name);
        return names;
    }
    std::vector<int64_t> auditedNumbers(const std::string& note) const {
        std::vector<int64_t> numbers;
        for (const auto& entry : model.auditLog().recent(100))
            if (entry.note == note) numbers.push_back(entry.trackNumber);
        return numbers;
    }

    ScanViewModel model;
};

TEST_F(ScanEmptyTracksTest, ProToolsOnlyListsTheTracksWithoutClips) {
    std::vector<std::string> names;
    for (int n = 1; n <= 10; ++n) names.push_back(fmt::format("T{}", n));
    struct Case {
        const char* what;
        std::set<int> empty;
        std::set<int> folders;
        std::string report;
    };
    const Case cases[] = {
        {"eight", {1, 2, 3, 4, 5, 6, 7, 8}, {}, "8 track(s) have no clips: T1, T2, T3, T4, T5, T6, T7, T8."},
        {"nine", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "9 track(s) have no clips: T1, T2, T3, T4, T5, T6, T7, T8\u2026."},
        {"folders never count", {1, 2}, {1}, "1 track(s) have no clips: T2."},
        {"none", {}, {}, "Every track has clips on it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show(readOf(names, c.empty, true, c.folders), DAWKind::proTools);
        model.findEmptyTracks();
        ASSERT_TRUE(model->emptyPlan);
        EXPECT_EQ(model->emptyPlan->daw, DAWKind::proTools);
        EXPECT_THAT(model->emptyPlan->candidates, IsEmpty());
        EXPECT_EQ(model->emptyPlan->blocker,
                  "Tavrel doesn't delete Pro Tools tracks yet, so nothing is deleted here. " + c.report);
    }
}

TEST_F(ScanEmptyTracksTest, LogicCandidatesNeedTheReadToHaveAskedLogicAndBusLikeOnesStartUnticked) {
    show(readOf({"Kick", "Verb Bus", "Pad", "Drums"}, {2, 3, 4}, false, {4}), DAWKind::logic);
    model.update([](ScanViewModel::State& s) { s.emptyResult = ScanViewModel::State::EmptyResult{"old", false}; });
    model.findEmptyTracks();
    ASSERT_TRUE(model->emptyPlan);
    EXPECT_EQ(model->emptyPlan->blocker,
              "The last scan could not ask Logic which tracks are unused, so empty tracks cannot be told apart. Scan "
              "again with Logic in front.");
    EXPECT_FALSE(model->emptyResult);

    show(readOf({"Kick", "Verb Bus", "Pad", "Drums"}, {2, 3, 4}, true, {4}), DAWKind::logic);
    model.findEmptyTracks();
    ASSERT_TRUE(model->emptyPlan);
    EXPECT_FALSE(model->emptyPlan->blocker);
    ASSERT_EQ(model->emptyPlan->candidates.size(), 2u);
    EXPECT_TRUE(model->emptyPlan->candidates[0].mayBeBus);
    EXPECT_EQ(model->emptyChosen, std::set<int>{3});

    // A search while one runs changes nothing.
    const auto id = model->emptyPlan->id;
    model.update([](ScanViewModel::State& s) { s.isFindingEmpty = true; });
    model.findEmptyTracks();
    EXPECT_EQ(model->emptyPlan->id, id);
}

TEST_F(ScanEmptyTracksTest, TheLivePlanCountsClipsAndTellsTheDevices) {
    auto track = [](int64_t index, std::string name, std::optional<int64_t> clips, std::optional<int64_t> devices,
                    bool folder = false, std::optional<int64_t> arrangement = 0) {
        Track t;
        t.index = index;
        t.name = std::move(name);
        t.folder = folder;
        t.clipCount = clips;
        t.deviceCount = devices;
        t.arrangementClipCount = arrangement;
        return t;
    };
    const auto plan = ScanViewModel::liveEmptyPlan(std::vector<Track>{
        track(0, "Group", 0, 0, true), track(1, "Synth", 0, 1), track(2, "Keys", 0, 3), track(3, "Blank", 0, 0),
        track(4, "Vox", 0, 2, false, 1), track(5, "Bass", 2, 1), track(6, "FX Return", 0, std::nullopt)});
    std::vector<int> numbers;
    for (const auto& c : plan.candidates) numbers.push_back(c.number);
    EXPECT_THAT(numbers, ElementsAre(2, 3, 4, 7));
    EXPECT_EQ(plan.details, (std::map<int, std::string>{{2, "1 device on it"}, {3, "3 devices on it"}}));
    EXPECT_TRUE(plan.candidates.back().mayBeBus);
    EXPECT_FALSE(plan.blocker);

    struct Case {
        const char* what;
        AbletonBridge::Result<std::vector<Track>> reply;
        std::string blocker;
    };
    const Case cases[] = {
        {"an older script", std::vector<Track>{track(0, "A", 0, 0), track(1, "B", std::nullopt, 0)},
         "Tavrel's script in Live is an older version that cannot count clips. Update it in Settings \u203A Ableton "
         "Live, then restart Live."},
        {"no script", std::unexpected(AbletonBridge::Failure::timedOut()),
         "Live could not be reached through Tavrel's script (timedOut). Open the set in Live with the script "
         "connected \u2014 Settings \u203A Ableton Live."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refused = ScanViewModel::liveEmptyPlan(c.reply);
        EXPECT_THAT(refused.candidates, IsEmpty());
        EXPECT_EQ(refused.blocker, c.blocker);
    }
}

TEST_F(ScanEmptyTracksTest, NothingTickedClosesThePlanAndDeletesNothing) {
    show(readOf({"Kick", "Pad"}, {2}, true), DAWKind::logic);
    model.findEmptyTracks();
    model.update([](ScanViewModel::State& s) { s.emptyChosen.clear(); });
    model.deleteEmptyTracks();
    settle();
    EXPECT_FALSE(model->emptyPlan);
    EXPECT_FALSE(model->isDeletingEmpty);
    EXPECT_FALSE(model->emptyResult);
    EXPECT_EQ(model->rows.size(), 2u);
}

TEST_F(ScanEmptyTracksTest, MissingPluginsCanBeRemovedOnlyInLogicWithSomethingMissing) {
    const std::vector<MissingPluginPlan::Item> one{{0, "Vox", 1, "Old Verb"}};
    struct Case {
        DAWKind daw;
        std::optional<std::vector<MissingPluginPlan::Item>> plan;
        bool removing;
        bool can;
    };
    for (const auto& c : {Case{DAWKind::logic, one, false, true}, Case{DAWKind::logic, one, true, false},
                          Case{DAWKind::logic, std::vector<MissingPluginPlan::Item>{}, false, false},
                          Case{DAWKind::proTools, one, false, false}, Case{DAWKind::ableton, one, false, false}}) {
        model.update([&](ScanViewModel::State& s) {
            s.sessionDAW = c.daw;
            s.missingPlan = c.plan;
            s.isRemovingMissing = c.removing;
        });
        EXPECT_EQ(model.canRemoveMissingPlugins(), c.can);
    }
}

// --- Logic in the simulated studio ---------------------------------------------------

class ScanEmptyTracksLogicTest : public ScanEmptyTracksTest {
protected:
    // Eight tracks; 3 "Pad", 5 "Verb Bus" and 7 "Strings" hold no regions.
    void startEight() {
        platform::StudioSession session;
        session.projectName = "Eight";
        const std::vector<std::string> names{"Kick", "Snare", "Pad", "Bass", "Verb Bus", "Keys", "Strings", "Vox"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            platform::StudioSession::Track track;
            track.name = names[i];
            track.regions = i != 2 && i != 4 && i != 6;
            session.tracks.push_back(track);
        }
        startStudio(session);
        model.scanWhatIsOpen(std::nullopt);
        settle();
    }
    std::vector<std::string> logicNames() const {
        std::vector<std::string> names;
        for (int number : studio->logic()->listedNumbers()) names.push_back(studio->logic()->trackName(number).value_or("?"));
        return names;
    }
};

TEST_F(ScanEmptyTracksLogicTest, DeleteEmptyTracksListsSamplerAndLeavesFifteenRows) {
    startStudio();
    model.scanWhatIsOpen(std::nullopt);
    settle();
    ASSERT_EQ(model->rows.size(), 16u);
    model.findEmptyTracks();
    ASSERT_TRUE(model->emptyPlan);
    ASSERT_EQ(model->emptyPlan->candidates.size(), 1u);
    EXPECT_EQ(model->emptyPlan->candidates[0].name, "Sampler");
    model.deleteEmptyTracks();
    EXPECT_FALSE(model->emptyPlan);
    settle();
    ASSERT_TRUE(model->emptyResult);
    EXPECT_EQ(model->emptyResult->text,
              "Deleted 1 empty track in Logic \u2014 the track list read back as expected. Edit \u203A Undo in Logic "
              "puts it back.");
    EXPECT_FALSE(model->emptyResult->stopped);
    EXPECT_EQ(model->rows.size(), 15u);
    EXPECT_EQ(rowNames(), logicNames());
}

TEST_F(ScanEmptyTracksLogicTest, TickedTracksGoHighestFirstAndLaterTracksTakeTheirNewNumbers) {
    startEight();
    model.findEmptyTracks();
    ASSERT_TRUE(model->emptyPlan);
    model.update([](ScanViewModel::State& s) {
        s.emptyChosen = {3, 7, 5};  // the bus-like one ticked by hand
        s.edits = {{4, "Bass Typed"}, {8, "Lead Typed"}};
        s.selectedTrack = 6;
    });
    model.deleteEmptyTracks();
    settle();
    ASSERT_TRUE(model->emptyResult);
    EXPECT_EQ(model->emptyResult->text,
              "Deleted 3 empty tracks in Logic \u2014 the track list read back as expected. Edit \u203A Undo in Logic "
              "puts them back.");
    EXPECT_THAT(auditedNumbers("Logic: delete empty track"), ElementsAre(7, 5, 3));
    EXPECT_THAT(rowNames(), ElementsAre("Kick", "Snare", "Bass", "Keys", "Vox"));
    EXPECT_EQ(model->edits, (std::map<int, std::string>{{3, "Bass Typed"}, {5, "Lead Typed"}}));
    EXPECT_EQ(model->selectedTrack, 4);
}

TEST_F(ScanEmptyTracksLogicTest, AListThatDoesNotReadBackIsReadAgainInsteadOfGuessed) {
    startEight();
    // Logic takes longer than every read-back: the tracks are still there.
    studio->logic()->setDeleteDelay(platform::Seconds(100'000));
    model.findEmptyTracks();
    model.update([](ScanViewModel::State& s) { s.emptyChosen = {3, 7}; });
    model.deleteEmptyTracks();
    settle();
    ASSERT_TRUE(model->emptyResult);
    EXPECT_TRUE(model->emptyResult->stopped);
    EXPECT_THAT(model->emptyResult->text, ::testing::HasSubstr("Edit \u203A Undo"));
    EXPECT_EQ(rowNames(), logicNames());
    EXPECT_EQ(model->rows.size(), 8u);
    for (const auto& entry : model.auditLog().recent(10)) EXPECT_FALSE(entry.verified);
}

// --- Live through our script on the stub of Live ---------------------------------------

class ScanEmptyTracksLiveTest : public ScanEmptyTracksTest {
protected:
    void SetUp() override {
        ScanEmptyTracksTest::SetUp();
        if (const char* home = std::getenv("HOME")) savedHome = home;
    }
    void TearDown() override {
        host.reset();
        setenv("HOME", savedHome.c_str(), 1);
        ScanEmptyTracksTest::TearDown();
    }
    bool startScript() {
        if (!test::ScriptHost::pythonAvailable()) return false;
        host.emplace();
        if (!host->ready()) return false;
        setenv("HOME", host->home().c_str(), 1);
        return true;
    }
    std::vector<std::string> hostNames() {
        std::vector<std::string> names;
        const auto state = host->state();
        for (const auto& track : state["tracks"]) names.push_back(track["name"].get<std::string>());
        return names;
    }

    std::string savedHome;
    std::optional<test::ScriptHost> host;
};

TEST_F(ScanEmptyTracksLiveTest, TheTracksWithoutClipsAreDeletedEachReadBack) {
    if (!startScript()) GTEST_SKIP() << "the script does not run here";
    const auto names = hostNames();
    show(readOf(names, {}, true), DAWKind::ableton);
    model.findEmptyTracks();
    EXPECT_TRUE(model->isFindingEmpty || model->emptyPlan);
    settle();
    EXPECT_FALSE(model->isFindingEmpty);
    ASSERT_TRUE(model->emptyPlan);
    ASSERT_FALSE(model->emptyPlan->blocker) << *model->emptyPlan->blocker;
    std::vector<std::string> candidates;
    for (const auto& c : model->emptyPlan->candidates) candidates.push_back(c.name);
    // Vox holds an arrangement clip only; it is not empty.
    EXPECT_THAT(candidates, ElementsAre("Empty", "Blank"));
    EXPECT_EQ(model->emptyPlan->details, (std::map<int, std::string>{{6, "1 device on it"}}));

    model.deleteEmptyTracks();
    settle();
    ASSERT_TRUE(model->emptyResult);
    EXPECT_EQ(model->emptyResult->text,
              "Deleted 2 empty tracks in Live, each read back. Edit \u203A Undo in Live puts them back; save the set "
              "to keep the change.");
    EXPECT_FALSE(model->emptyResult->stopped);
    EXPECT_THAT(hostNames(), ElementsAre("Drums", "Kick", "Snare", "Bass", "Vox"));
    EXPECT_EQ(rowNames(), hostNames());
    EXPECT_THAT(auditedNumbers("Ableton Live: delete empty track"), ElementsAre(7, 6));
}

}  // namespace
}  // namespace tavrel::app
