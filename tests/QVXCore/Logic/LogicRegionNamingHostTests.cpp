// Naming regions after their track on the simulated Logic: the shared press
// and its read-back, what is said without read-back, and Esc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicRegionNaming.h"
#include "QVXCore/Logic/Verify.h"
#include "SimulatedLogicTest.h"

namespace tavrel::test {
namespace {

using LogicRegionNaming::Outcome;
using platform::Seconds;
using platform::SimulatedLogic;
using platform::SimulatedRegion;
using ::testing::ElementsAre;

class LogicRegionNamingHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        // Regions recorded before the tracks got their present names.
        logic.addTrack("Kick").addRegion({.name = "Audio 1", .start = 10}).addRegion({.name = "Audio 1", .start = 100});
        logic.addTrack("Snare").addRegion({.name = "Audio 2", .start = 10});
        logic.addTrack("Bass").addRegion({.name = "Audio 3", .start = 40, .muted = true});
        logic.addTrack("Pad");
        logic.install();
    }

    std::vector<std::string> names(int track) const {
        std::vector<std::string> found;
        for (const auto& region : logic.regions(track)) found.push_back(region.name);
        return found;
    }

    const LogicRegionNaming::WantedNames wanted{{1, "Kick"}, {2, "Snare"}, {3, "Bass"}, {4, "Pad"}};
};

TEST_F(LogicRegionNamingHostTest, WithReadBackOnePressNamesEveryTrackAndIsReadBack) {
    Verify::setOn(true);
    logic.setTracksAreaMenus({.commandDelay = Seconds(0.35)});

    const auto result = LogicRegionNaming::run(wanted, logic.pid());
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(logic.regionCommandCount(), 1);
    EXPECT_EQ(result.outcomes.at(1), Outcome::named(2));
    EXPECT_EQ(result.outcomes.at(2), Outcome::named(1));
    EXPECT_EQ(result.outcomes.at(3), Outcome::named(1)) << "a muted region reads its name";
    EXPECT_EQ(result.outcomes.at(4), Outcome::noneInView());
    EXPECT_THAT(names(1), ElementsAre("Kick", "Kick"));
    EXPECT_THAT(names(3), ElementsAre("Bass"));
    EXPECT_EQ(logic.undoTitle(), "Undo Name Regions by Track Name");
    EXPECT_EQ(result.summary(),
              "Named the regions of 3 track(s) after their track, each read back. 1 track(s) had no region in view.");
}

TEST_F(LogicRegionNamingHostTest, WithoutReadBackOnlyWhatTheOneReadShowedIsCalledReadBack) {
    // Logic takes a moment to name them; nobody waits for it.
    logic.setTracksAreaMenus({.commandDelay = Seconds(0.35)});
    auto result = LogicRegionNaming::run(wanted, logic.pid());
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(result.outcomes.at(1), Outcome::named(2, false));
    EXPECT_THAT(result.unconfirmedTracks(), ElementsAre(1, 2, 3));
    EXPECT_EQ(result.summary(),
              "Asked Logic to name the regions of tracks 1, 2, 3 after their track; their names were not read back. "
              "1 track(s) had no region in view.");
    EXPECT_THAT(names(1), ElementsAre("Audio 1", "Audio 1")) << "not named yet when the run ended";

    // Named at once: the one read sees it.
    logic.setTracksAreaMenus({});
    logic.track(2).editRegion(0, [](SimulatedRegion& region) { region.name = "Old"; });
    result = LogicRegionNaming::run({{1, "Kick"}, {2, "Snare"}}, logic.pid());
    EXPECT_TRUE(result.allConfirmed());
    EXPECT_EQ(result.summary(), "Named the regions of 2 track(s) after their track, each read back.");
}

TEST_F(LogicRegionNamingHostTest, OneTrackIsNamedByItselfAndItsRegionsStaySelected) {
    EXPECT_EQ(LogicRegionNaming::nameTrack(2, "Snare", logic.pid()), Outcome::named(1));
    EXPECT_THAT(names(2), ElementsAre("Snare"));
    EXPECT_TRUE(logic.regions(2).front().selected);
    EXPECT_FALSE(logic.regions(1).front().selected);

    // A wanted name the track does not have: Logic names the region after
    // the track, which is not what was asked for.
    EXPECT_EQ(LogicRegionNaming::nameTrack(1, "Kick Drum", logic.pid()),
              Outcome::mismatch("Kick Drum", {"Kick", "Kick"}));

    logic.setTracksAreaMenus({.nameCommand = ""});
    EXPECT_EQ(LogicRegionNaming::nameTrack(3, "Bass", logic.pid()), Outcome::commandNotFound());

    logic.setRegionSelectionSettable(false);
    EXPECT_EQ(LogicRegionNaming::nameTrack(1, "Kick", logic.pid()),
              Outcome::notSelectable(std::string(LogicRegionNaming::notSettableMessage)));
}

TEST_F(LogicRegionNamingHostTest, EscBeforeThePressLeavesEveryRegionAsItWas) {
    Verify::setOn(true);
    // Esc as the run starts reading Logic.
    logic.after(Seconds(0), [] { DriveStop::press(); });
    const auto result = LogicRegionNaming::run(wanted, logic.pid());
    EXPECT_EQ(result.presses, 0);
    EXPECT_EQ(logic.regionCommandCount(), 0);
    EXPECT_THAT(names(1), ElementsAre("Audio 1", "Audio 1"));
    EXPECT_EQ(result.outcomes.at(2), Outcome::stopped(std::string(DriveStop::message)));
    EXPECT_EQ(result.summary(),
              "Stopped: you pressed Esc. 1 track(s) had no region in view. The regions of tracks 1, 2, 3 were not "
              "named.");
}

}  // namespace
}  // namespace tavrel::test
