// Deleting empty tracks from the simulated Logic: Logic's Unused pick, the
// selection and the regions it shows are all confirmed before Track ›
// Delete Track, and the list is read back afterwards.

#include "QVXCore/Logic/EmptyTracks.h"

#include "SimulatedLogicTest.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using EmptyTracks::Candidate;
using EmptyTracks::Outcome;
using Names = std::vector<std::string>;

// 1 Kick, 2 Snare, 3 Pad, 4 Bass, 5 Verb Bus, 6 Keys, 7 Strings, 8 Vox;
// 3, 5 and 7 hold no regions.
class EmptyTracksHostTest : public test::SimulatedLogicTest {
protected:
    void SetUp() override {
        setWorkspace(workspace);
    }

    void TearDown() override {
        logic.quit();
        resetWorkspace();
    }

    void session(const Names& names = {"Kick", "Snare", "Pad", "Bass", "Verb Bus", "Keys", "Strings", "Vox"},
                 const std::set<int>& empty = {3, 5, 7}, int visibleRows = 12) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto track = logic.addTrack(names[i]);
            if (!empty.contains(static_cast<int>(i) + 1)) track.regions(1);
        }
        logic.setVisibleRows(visibleRows);
        logic.attach(*workspace);
        logic.install();
    }

    std::vector<Candidate> chosen(const std::vector<int>& numbers) const {
        std::vector<Candidate> list;
        for (int number : numbers) {
            const auto name = logic.trackName(number).value_or("");
            list.push_back({number, name, EmptyTracks::mayBeBus(name)});
        }
        return list;
    }

    Outcome deleteTracks(const std::vector<int>& numbers) { return EmptyTracks::deleteTracks(chosen(numbers), pid()); }

    Names names() const {
        Names list;
        for (int number : logic.listedNumbers()) list.push_back(logic.trackName(number).value_or("?"));
        return list;
    }

    MemoryAXNode::Ptr menuItem(const std::vector<std::string>& path) { return logic.menus().item(path); }
    int presses(const std::vector<std::string>& path) {
        const auto item = menuItem(path);
        return item ? item->actionCount("AXPress") : 0;
    }

    int deletePresses() { return presses({"Track", "Delete Track"}) + presses({"Track", "Delete Tracks"}); }

    int32_t pid() const { return logic.pid(); }

    static const Names everyTrack;

    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
};

const Names EmptyTracksHostTest::everyTrack{"Kick", "Snare", "Pad", "Bass", "Verb Bus", "Keys", "Strings", "Vox"};

TEST_F(EmptyTracksHostTest, DeletesExactlyTheChosenTracksAndReadsTheListBack) {
    session();
    logic.track(8).selected();
    FolderMemory::store("/p/Song.logicx", "Undo Something", {{"2|Drums|3-4", {ListRow(3, "Snare", false, {}, true)}}});

    const auto outcome = deleteTracks({3, 5});
    EXPECT_EQ(outcome, Outcome::deleted(2)) << outcome;
    EXPECT_EQ(names(), (Names{"Kick", "Snare", "Bass", "Keys", "Strings", "Vox"}));
    EXPECT_EQ(deletePresses(), 1);
    EXPECT_FALSE(FolderMemory::peekBook("/p/Song.logicx"));
}

TEST_F(EmptyTracksHostTest, TheEmptyTracksAlreadySelectedAreDeleted) {
    session();
    for (int n : {3, 5, 7}) logic.track(n).selected();
    logic.setSelectTracksDelay(Seconds(0.3));
    const auto outcome = deleteTracks({3, 5, 7});
    EXPECT_EQ(outcome, Outcome::deleted(3)) << outcome;
    EXPECT_EQ(names(), (Names{"Kick", "Snare", "Bass", "Keys", "Vox"}));
}

TEST_F(EmptyTracksHostTest, NothingChosenStillForgetsTheStacks) {
    session();
    FolderMemory::store("/p/Song.logicx", "Undo Something", {{"2|Drums|3-4", {ListRow(3, "Snare", false, {}, true)}}});
    EXPECT_EQ(EmptyTracks::deleteTracks({}, pid()), Outcome::refused("No tracks were chosen."));
    EXPECT_FALSE(FolderMemory::peekBook("/p/Song.logicx"));
}

TEST_F(EmptyTracksHostTest, TracksThatChangedSinceTheScanAreRefused) {
    session();
    EXPECT_EQ(EmptyTracks::deleteTracks({{20, "Gone", false}}, pid()),
              Outcome::refused("Track 20 is not in Logic's list any more. Nothing was deleted \u2014 scan again."));
    EXPECT_EQ(EmptyTracks::deleteTracks({{5, "Verb Bus", true}, {3, "Old Pad", false}}, pid()),
              Outcome::refused("Track 3 is now called \"Pad\", not \"Old Pad\". Nothing was deleted \u2014 scan again."));
    EXPECT_EQ(names(), everyTrack);
    EXPECT_EQ(deletePresses(), 0);
}

TEST_F(EmptyTracksHostTest, TracksLogicDoesNotCallUnusedAreNamed) {
    session();
    logic.track(3).regions(2);
    EXPECT_EQ(deleteTracks({3, 5}),
              Outcome::refused("Logic says \"Pad\" now has regions. Nothing was deleted \u2014 scan again."));
    logic.track(5).regions(1);
    EXPECT_EQ(deleteTracks({3, 5, 7}),
              Outcome::refused("Logic says \"Pad\", \"Verb Bus\" now have regions. Nothing was deleted \u2014 scan again."));

    // Greyed out: Logic picks nothing, so every candidate is named.
    SimulatedMenuBar::setEnabled(menuItem({"Edit", "Select Tracks", "Unused"}), false);
    EXPECT_EQ(deleteTracks({7}),
              Outcome::refused("Logic says \"Strings\" now has regions. Nothing was deleted \u2014 scan again."));
    EXPECT_EQ(names(), everyTrack);
    EXPECT_EQ(deletePresses(), 0);
}

TEST_F(EmptyTracksHostTest, OnlyTheChosenAreDeletedWhenLogicPicksMore) {
    session();
    EXPECT_EQ(deleteTracks({5}), Outcome::deleted(1));
    EXPECT_EQ(names(), (Names{"Kick", "Snare", "Pad", "Bass", "Keys", "Strings", "Vox"}));
}

TEST_F(EmptyTracksHostTest, DeleteTracksIsTheSecondTry) {
    session();
    SimulatedMenuBar::setTitle(menuItem({"Track", "Delete Track"}), "Delete Tracks");
    EXPECT_EQ(deleteTracks({3, 7}), Outcome::deleted(2));
    EXPECT_EQ(names(), (Names{"Kick", "Snare", "Bass", "Verb Bus", "Keys", "Vox"}));
}

TEST_F(EmptyTracksHostTest, NoDeleteCommandClearsTheSelection) {
    session();
    SimulatedMenuBar::setEnabled(menuItem({"Track", "Delete Track"}), false);
    const int deselects = presses({"Edit", "Select", "Deselect All"});
    EXPECT_EQ(deleteTracks({3, 7}), Outcome::refused("Logic's Track \u203A Delete Track could not be found or was "
                                                     "greyed out. Nothing was deleted."));
    EXPECT_EQ(names(), everyTrack);
    EXPECT_GT(presses({"Edit", "Select", "Deselect All"}), deselects);
    EXPECT_TRUE(logic.selectedNumbers().empty());
}

TEST_F(EmptyTracksHostTest, ASlowDeletionIsWaitedFor) {
    session();
    logic.setDeleteDelay(Seconds(1.4));
    const auto start = clock->elapsed();
    EXPECT_EQ(deleteTracks({3, 5}), Outcome::deleted(2));
    EXPECT_GE((clock->elapsed() - start).count(), 1.4);
    EXPECT_EQ(names(), (Names{"Kick", "Snare", "Bass", "Keys", "Strings", "Vox"}));
}

TEST_F(EmptyTracksHostTest, AListThatDoesNotReadBackIsAMismatchWithTheWayBack) {
    session();
    logic.setDeleteDelay(Seconds(10));  // longer than the six reads
    EXPECT_EQ(deleteTracks({3, 5}),
              Outcome::mismatch("Logic's track list now has 8 tracks where 6 were expected. Stopped. Edit \u203A Undo "
                                "in Logic puts the deleted tracks back."));
}

TEST_F(EmptyTracksHostTest, AnUnansweredUnusedPickIsNeverTakenForTheUnusedTracks) {
    session();
    // The user's own selection is exactly the candidates, and Logic does not
    // answer: the unchanged selection must not pass for Logic's pick.
    logic.track(3).selected();
    logic.track(5).selected();
    logic.setSelectTracksDelay(Seconds(5));
    EXPECT_EQ(deleteTracks({3, 5}),
              Outcome::refused("Logic's Select Tracks \u203A Unused could not be used, so emptiness cannot be "
                               "checked. Nothing was deleted."));
    EXPECT_EQ(names(), everyTrack);
    EXPECT_EQ(deletePresses(), 0);
}

TEST_F(EmptyTracksHostTest, ASelectionChangedBeforeTheDeletionIsRefused) {
    session();
    // The user clicks Kick while the chosen tracks stand selected.
    bool clicked = false;
    clock->onEverySleep([&] {
        const auto selected = logic.selectedNumbers();
        if (clicked || selected != std::vector<int>{3, 5}) return;
        clicked = true;
        UserActivity::noteInput(clock->monotonicNow());
        clock->schedule(Seconds(0.3), [&] {
            UserActivity::noteInput(clock->monotonicNow());
            logic.track(1).selected();
        });
    });
    EXPECT_EQ(deleteTracks({3, 5}), Outcome::refused("Logic's selection changed before the deletion (track 1 was "
                                                     "selected as well). Nothing was deleted."));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(names(), everyTrack);
    EXPECT_EQ(deletePresses(), 0);
    EXPECT_TRUE(logic.selectedNumbers().empty());
}

TEST_F(EmptyTracksHostTest, ARegionShownOnACandidateStopsTheDeletion) {
    session();
    // Logic's lane of track 3 shows a region its Unused pick does not know of.
    auto lane = logic.windowNode()->addChild(MemoryAXNode::make("AXLayoutArea"));
    lane->set("AXDescription", "Track 3 \u201CPad\u201D");
    lane->addChild(MemoryAXNode::make("AXLayoutItem"))->set("AXDescription", "Pad Take 2");
    EXPECT_EQ(deleteTracks({3, 5}),
              Outcome::refused("Logic shows regions on \"Pad\". Nothing was deleted \u2014 scan again."));
    EXPECT_EQ(names(), everyTrack);
    EXPECT_EQ(deletePresses(), 0);
}

TEST_F(EmptyTracksHostTest, WaitsForTheUserAndStopsOnEsc) {
    session();
    UserActivity::noteInput(clock->monotonicNow());
    EXPECT_EQ(deleteTracks({3}), Outcome::deleted(1));
    EXPECT_GE(UserActivity::statistics().waitCount, 1);

    // The user keeps working, then presses Esc: nothing is asked or deleted.
    const int asked = presses({"Edit", "Select Tracks", "Unused"});
    UserActivity::noteInput(clock->monotonicNow());
    clock->schedule(Seconds(0.4), [&] {
        UserActivity::noteInput(clock->monotonicNow());
        DriveStop::press();
    });
    EXPECT_EQ(deleteTracks({4}), Outcome::refused("Stopped: you pressed Esc. Nothing was deleted."));
    EXPECT_EQ(presses({"Edit", "Select Tracks", "Unused"}), asked);
    EXPECT_EQ(deletePresses(), 1);
}

TEST_F(EmptyTracksHostTest, EscAfterTheDeletionLeavesItUncheckedButSaysSo) {
    session();
    bool pressed = false;
    clock->onEverySleep([&] {
        if (!pressed && logic.listedNumbers().size() == 6) {
            pressed = true;
            DriveStop::press();
        }
    });
    EXPECT_EQ(deleteTracks({3, 5}),
              Outcome::mismatch("Stopped: you pressed Esc after the tracks were deleted, before Logic's track list "
                                "was read back. Edit \u203A Undo in Logic puts the deleted tracks back."));
    EXPECT_EQ(names(), (Names{"Kick", "Snare", "Bass", "Keys", "Strings", "Vox"}));
}

TEST_F(EmptyTracksHostTest, ARefusedDeletionPutsTheUsersSelectionBack) {
    session();
    const struct {
        const char* label;
        std::function<void()> arrange;
        std::vector<int> chosen;
    } cases[] = {
        {"Logic says a candidate has regions", [] {}, {3, 4}},
        {"Logic never answers the Unused pick", [this] { logic.setSelectTracksDelay(Seconds(5)); }, {3, 5}},
        {"no Delete Track command",
         [this] {
             logic.setSelectTracksDelay(Seconds(0.1));
             SimulatedMenuBar::setEnabled(menuItem({"Track", "Delete Track"}), false);
         },
         {3, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        logic.track(1).selected();
        logic.track(8).selected();
        c.arrange();
        EXPECT_EQ(deleteTracks(c.chosen).kind(), Outcome::Kind::refused);
        EXPECT_EQ(names(), everyTrack);
        EXPECT_EQ(logic.selectedNumbers(), (std::vector<int>{1, 8})) << "the user's selection, as it was";
    }
}

TEST_F(EmptyTracksHostTest, TracksTooFarApartAreNotSelected) {
    Names many;
    for (int i = 1; i <= 40; ++i) many.push_back(fmt::format("Track name {}", i));
    session(many, {2, 35}, 8);
    EXPECT_EQ(deleteTracks({2, 35}), Outcome::refused("Exactly those tracks could not be selected in Logic (they may "
                                                      "be too far apart, or inside a closed folder). Nothing was "
                                                      "deleted."));
    EXPECT_EQ(logic.listedNumbers().size(), 40u);
    EXPECT_EQ(deletePresses(), 0);
    EXPECT_TRUE(logic.selectedNumbers().empty());
}

}  // namespace
}  // namespace tavrel
