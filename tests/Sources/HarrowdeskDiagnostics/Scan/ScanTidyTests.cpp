// The tidy plan from the review: which parts run in which DAW, the names it
// plans, the ways a tidy starts, the one-part tidy and the demo's tidy.

#include "StudioTest.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <gmock/gmock.h>

namespace tavrel::app {
namespace {

using ::testing::ElementsAre;

struct Track {
    int number;
    std::string current;
    std::string suggested;
    TrackRole role = TrackRole::unknown;
    bool folder = false;
    std::optional<int> parent = std::nullopt;
};

class ScanTidyTest : public test::StudioTest {
protected:
    // A read session of these tracks with these suggestions, all ticked,
    // shown for `daw` and ready to be changed outside Logic.
    void show(DAWKind daw, const std::vector<Track>& tracks) {
        std::vector<LiveTrack> read;
        for (const auto& t : tracks) {
            LiveTrack track(t.number, t.current, t.folder, false, {}, {}, {}, {});
            track.parentFolder = t.parent;
            read.push_back(track);
        }
        SessionScan scan(read, int(read.size()), "Song", std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
        model.stage(scan, {}, std::nullopt, {}, daw);
        model.update([&](ScanViewModel::State& s) {
            s.rows.clear();
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                Suggestion suggestion;
                suggestion.trackNumber = tracks[i].number;
                suggestion.currentName = tracks[i].current;
                suggestion.suggestedName = tracks[i].suggested;
                suggestion.role = tracks[i].role;
                s.rows.push_back({read[i], suggestion});
            }
            s.included.clear();
            for (const auto& t : tracks) s.included.insert(t.number);
            s.liveBridge.kind = LiveBridgeState::Kind::matching;
            s.proTools.kind = ProToolsState::Kind::matching;
            s.proToolsColours = true;
        });
    }
    // Drivers that record what they were asked and keep the rename's completion.
    void recordDrivers() {
        ScanViewModel::TidyDrivers drivers;
        auto rename = [this](const char* daw) {
            return [this, daw](ScanViewModel::TidyDrivers::RenameDone done) {
                calls.push_back(daw);
                renameDone = std::move(done);
                return true;
            };
        };
        drivers.applyNamesInProTools = rename("renames in pro tools");
        drivers.applyNamesInLive = rename("renames in live");
        drivers.colourByKind = [this](std::set<int> tracks) {
            calls.push_back("colours");
            coloured = tracks;
        };
        drivers.tidyInLogic = [this] { calls.push_back("logic"); };
        model.setTidyDrivers(drivers);
    }
    static RenameRun run(bool halted) { return RenameRun({}, 1, halted, std::nullopt, {}, 0.1); }

    ScanViewModel model;
    std::vector<std::string> calls;
    ScanViewModel::TidyDrivers::RenameDone renameDone;
    std::set<int> coloured;
};

const std::vector<Track> mixed{{1, "Kick", "Kick", TrackRole::kick},
                               {2, "Audio 2", "Snare", TrackRole::snare},
                               {3, "bass", "Bass", TrackRole::bass},
                               {4, "Audio 4", "Lead Vox", TrackRole::vocalLead}};

TEST_F(ScanTidyTest, TheRowsNewNameIsTheTypedOneOrTheSuggestionAndOnlyARealChange) {
    show(DAWKind::logic, mixed);
    model.update([](ScanViewModel::State& s) {
        s.edits = {{2, "   \t"}, {3, " bass "}, {4, "Vox"}};
    });
    const auto tracks = model.boardTracks(model->rows);
    std::vector<std::optional<std::string>> names;
    for (const auto& track : tracks) names.push_back(track.newName);
    // Spaces only: the suggestion; typed back to the present name: no rename.
    EXPECT_THAT(names, ElementsAre(std::nullopt, "Snare", std::nullopt, "Vox"));
    EXPECT_EQ(tracks[2].role, TrackRole::bass);
    model.setTidyColours(false);
    model.setTidyGroups(false);
    const auto plan = model.tidyPlan();
    EXPECT_EQ(plan.renameCount(), 2);
    EXPECT_FALSE(plan.rows.at(3).renames);
    EXPECT_EQ(model.tidyPlan(), plan) << "no change, the same plan";
}

TEST_F(ScanTidyTest, EachDAWAllowsItsOwnParts) {
    struct Case {
        DAWKind daw;
        bool proToolsColours;
        std::optional<std::string> stackProblem;
        bool names, colours, groups, bounce;
    };
    const std::vector<Case> cases{
        {DAWKind::logic, false, std::nullopt, true, true, true, true},
        {DAWKind::logic, false, "Which tracks are in each folder could not be read (x), so nothing is grouped.", true,
         true, false, true},
        {DAWKind::ableton, false, std::nullopt, true, true, false, false},
        {DAWKind::proTools, true, std::nullopt, true, true, false, false},
        {DAWKind::proTools, false, std::nullopt, true, false, false, false},
    };
    for (const auto& c : cases) {
        show(c.daw, mixed);
        model.update([&](ScanViewModel::State& s) {
            s.tidyBounce = true;
            s.proToolsColours = c.proToolsColours;
            s.stackProblem = c.stackProblem;
        });
        const auto parts = model.tidyParts();
        const auto label = fmt::format("{} colours={} problem={}", displayWord(c.daw), c.proToolsColours,
                                       c.stackProblem.has_value());
        EXPECT_EQ(parts.names, c.names) << label;
        EXPECT_EQ(parts.colours, c.colours) << label;
        EXPECT_EQ(parts.groups, c.groups) << label;
        EXPECT_EQ(parts.bounce, c.bounce) << label;
    }
    // A Live plan with everything switched on still groups and bounces nothing.
    show(DAWKind::ableton, mixed);
    model.update([](ScanViewModel::State& s) {
        s.tidyBounce = true;
        s.bounceable = std::set{1, 2, 3, 4};
    });
    const auto live = model.tidyPlan();
    EXPECT_TRUE(live.groups.empty());
    EXPECT_EQ(live.bounceCount(), 0);
}

TEST_F(ScanTidyTest, OnlyOnePartFollowsTidyOnlyAndBounceWaitsForBounceable) {
    show(DAWKind::logic, mixed);
    model.update([](ScanViewModel::State& s) {
        s.tidyNames = false;
        s.tidyOnly = TidyPart::names;
        s.tidyBounce = true;
    });
    const auto parts = model.tidyParts();
    EXPECT_TRUE(parts.names) << "the one part wins over its switch";
    EXPECT_FALSE(parts.colours || parts.groups || parts.bounce);
    model.update([](ScanViewModel::State& s) { s.tidyOnly.reset(); });
    EXPECT_EQ(model.tidyPlan().bounceCount(), 0) << "nothing bounces until the bounceable tracks are known";
}

TEST_F(ScanTidyTest, SwitchesAreStoredUnderTheirKeys) {
    model.setTidyNames(false);
    model.setTidyColours(false);
    model.setTidyGroups(false);
    model.update([](ScanViewModel::State& s) { s.groupKind = StackKind::bus; });
    EXPECT_EQ(settingBool("tidyNames"), false);
    EXPECT_EQ(settingBool("organizeColour"), false);
    EXPECT_EQ(settingBool("organizeGroup"), false);
    EXPECT_EQ(settingText("organizeKind"), "bus");
    ScanViewModel again;
    EXPECT_FALSE(again->tidyNames || again->tidyColours || again->tidyGroups);
    EXPECT_EQ(again->groupKind, StackKind::bus);
}

TEST_F(ScanTidyTest, AProToolsTidyColoursOnlyAfterRenamesThatDidNotHalt) {
    for (bool halted : {false, true}) {
        show(DAWKind::proTools, mixed);
        recordDrivers();
        calls.clear();
        model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
        model.askToApply();
        EXPECT_FALSE(model->isApplyConfirmationPresented);
        ASSERT_THAT(calls, ElementsAre("renames in pro tools"));
        renameDone(run(halted));
        if (halted)
            EXPECT_THAT(calls, ElementsAre("renames in pro tools")) << "a halted run colours nothing";
        else
            EXPECT_THAT(calls, ElementsAre("renames in pro tools", "colours"));
    }
    EXPECT_EQ(coloured, (std::set{1, 2, 3, 4}));
}

// A tidy of one part in Pro Tools used to leave `tidyOnly` set, so the next
// full tidy quietly did that one part again.
TEST_F(ScanTidyTest, AProToolsTidyOfOnePartEndsWithItsRun) {
    show(DAWKind::proTools, mixed);
    recordDrivers();
    model.applyTidyPart(TidyPart::names);
    ASSERT_THAT(calls, ElementsAre("renames in pro tools"));
    EXPECT_EQ(model->tidyOnly, TidyPart::names) << "the part holds while its run goes on";
    renameDone(run(false));
    EXPECT_FALSE(model->tidyOnly);
    EXPECT_TRUE(model.tidyParts().colours) << "the next tidy is a whole one";

    // A starter that refuses ends the run at once.
    model.setTidyDrivers({});
    model.applyTidyPart(TidyPart::names);
    EXPECT_FALSE(model->tidyOnly);
}

TEST_F(ScanTidyTest, ALiveTidyWithoutRenamesColoursAtOnceAndClearsThePart) {
    show(DAWKind::ableton, {{1, "Kick", "Kick", TrackRole::kick}, {2, "Bass", "Bass", TrackRole::bass}});
    recordDrivers();
    model.update([](ScanViewModel::State& s) { s.tidyOnly = TidyPart::colours; });
    model.applyTidy();
    EXPECT_THAT(calls, ElementsAre("colours"));
    EXPECT_FALSE(model->tidyOnly);
}

TEST_F(ScanTidyTest, ApplyTidyGoesWhereTheSessionLeads) {
    // Logic continues with its own steps; the confirmed apply only hides the sheet there.
    show(DAWKind::logic, mixed);
    recordDrivers();
    model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
    model.askToApply();
    EXPECT_FALSE(model->isApplyConfirmationPresented);
    EXPECT_TRUE(calls.empty());
    // Outside Logic nothing starts while the session may not change.
    show(DAWKind::proTools, mixed);
    recordDrivers();
    model.update([](ScanViewModel::State& s) { s.proTools.kind = ProToolsState::Kind::notRunning; });
    model.applyTidy();
    EXPECT_TRUE(calls.empty()) << "a session that may not change";
}

TEST_F(ScanTidyTest, ApplyTidyPartClearsThePartWhenNothingWouldRun) {
    show(DAWKind::proTools, mixed);
    recordDrivers();
    model.update([](ScanViewModel::State& s) { s.proToolsColours = false; });
    model.applyTidyPart(TidyPart::colours);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(model->tidyOnly);
}

TEST_F(ScanTidyTest, TheDemoTidiesInTheModel) {
    model.enterDemo();
    model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
    model.askToApply();
    EXPECT_EQ(model->demoNote, ScanViewModel::demoApplyNote);
    EXPECT_TRUE(model->isApplyConfirmationPresented) << "the demo leaves the sheet to its presenter";

    model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = false; });
    const auto plan = model.tidyPlan();
    ASSERT_FALSE(plan.isEmpty());
    const auto groups = plan.groups.size();
    model.applyTidy();
    EXPECT_EQ(model->demoNote,
              fmt::format("Tidied here: {} names, {} colours, {} new bus{}. Open one of your projects in Logic to tidy "
                          "it for real.",
                          plan.renameCount(), plan.colourCount(), groups, groups == 1 ? "" : "es"));
    EXPECT_TRUE(model->included.empty());
    EXPECT_TRUE(model->edits.empty());
    EXPECT_TRUE(model->isPlayingDemo);
    EXPECT_FALSE(model.canChangeSession()) << "while the demo plays";
    platform::clock().sleep(platform::Seconds(1.0));
    MainScheduler::runDue();
    EXPECT_FALSE(model->isPlayingDemo);
}

TEST_F(ScanTidyTest, RangeTicksOnlyVisibleTickableRows) {
    // 3 is a folder holding 4; 5 already has its colour and name.
    std::vector<Track> tracks{{1, "Kick", "Kick", TrackRole::kick},
                              {2, "Audio 2", "Snare", TrackRole::snare},
                              {3, "Drums", "Drums", TrackRole::folder, true},
                              {4, "Audio 4", "Hat", TrackRole::hat, false, 3},
                              {5, "Pad", "Pad", TrackRole::unknown},
                              {6, "Audio 6", "Bass", TrackRole::bass}};
    show(DAWKind::logic, tracks);
    model.setTidyGroups(false);
    model.update([](ScanViewModel::State& s) {
        s.included.clear();
        s.closedFolders = {3};
    });
    const auto tickable = model.tickableRows();
    EXPECT_THAT(tickable, ElementsAre(1, 2, 4, 6)) << "a folder named as suggested and an unknown are left alone";
    model.setIncluded(1, false);
    model.setIncluded(6, true);
    EXPECT_EQ(model->included, (std::set{1, 2, 6})) << "4 is hidden in its shut folder, 3 and 5 untouchable";
    EXPECT_EQ(model.inclusionState(), ScanViewModel::Inclusion::some);
}

}  // namespace
}  // namespace tavrel::app
