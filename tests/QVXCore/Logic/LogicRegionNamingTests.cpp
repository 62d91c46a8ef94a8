// Naming regions after their track on a hand-built Logic window: the exact
// name check, one track at a time, the shared press with and without
// read-back, the missing command, and the user's Esc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QVXCore/Logic/LogicRegionNaming.h"
#include "RegionNamingBoard.h"

namespace tavrel::test {
namespace {

using LogicRegionNaming::Outcome;
using Region = LogicRegions::Region;
using ::testing::ElementsAre;

constexpr int32_t pid = RegionNamingBoard::pid;
const std::string nameCommand{RegionNamingBoard::nameCommand};

class LogicRegionNamingTest : public ::testing::Test {
protected:
    LogicRegionNamingTest() {
        board.addTrack(1, "Kick", 0xC93C12);
        board.addTrack(2, "Snare", 0x5AC90D);
        board.addTrack(3, "Bass", 0x2696CF);
        board.addTrack(4, "Pad", 0x7739D4);
        board.addRegion(1, "Audio 1", 0x303030, 400);
        board.addRegion(1, "Audio 1.2", 0x303030, 500);
        board.addRegion(2, "Audio 2", 0x303030, 400);
        board.addRegion(3, "Bass old", 0x303030, 450, 80, true);
    }

    const LogicRegionNaming::WantedNames everyTrack{{1, "Kick"}, {2, "Snare"}, {3, "Bass"}, {4, "Pad"}};
    RegionNamingBoard board;
};

TEST(LogicRegionNamingCheckTest, NamesMustMatchCharacterForCharacter) {
    const auto region = [](int64_t track, std::string name) {
        return Region{track, std::move(name), false, false, 0, 0};
    };
    struct Case {
        const char* what;
        std::vector<Region> regions;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"all read it", {region(1, "Kick"), region(2, "Other"), region(1, "Kick")}, Outcome::named(2)},
        {"letter case differs", {region(1, "Kick"), region(1, "kick")}, Outcome::mismatch("Kick", {"Kick", "kick"})},
        {"a trailing space", {region(1, "Kick ")}, Outcome::mismatch("Kick", {"Kick "})},
        {"only other tracks", {region(2, "Kick")}, Outcome::noneInView()},
        {"nothing read", {}, Outcome::noneInView()},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicRegionNaming::checkNames(1, "Kick", c.regions), c.expected) << c.what;

    EXPECT_TRUE(Outcome::named(0, false).isFine());
    EXPECT_FALSE(Outcome::named(2, false).confirmed());
    EXPECT_TRUE(Outcome::noneInView().isFine());
    EXPECT_FALSE(Outcome::mismatch("a", {}).isFine());
    EXPECT_FALSE(Outcome::commandNotFound().isFine());
    EXPECT_NE(Outcome::named(2), Outcome::named(3));
    EXPECT_NE(Outcome::notSelectable("a"), Outcome::notSelectable("b"));
}

TEST_F(LogicRegionNamingTest, OneTrackIsSelectedPressedAndReadBackEvenWithoutVerification) {
    board.commandDelay = platform::Seconds(0.45);
    ASSERT_FALSE(Verify::isOn());

    EXPECT_EQ(LogicRegionNaming::nameTrack(1, "Kick", pid), Outcome::named(2));
    EXPECT_THAT(board.namesOf(1), ElementsAre("Kick", "Kick"));
    EXPECT_EQ(board.namesOf(2), std::vector<std::string>{"Audio 2"}) << "only the selected regions";
    EXPECT_EQ(board.commandPresses[nameCommand], 1);
    EXPECT_FALSE(board.anyMenuOpen());
    // The track's regions stay selected.
    EXPECT_EQ(board.tracksWithSelection(), (std::set<int64_t>{1}));
    // The name showed on the fifth read, 0.1 s apart.
    EXPECT_NEAR(board.sinceCommand(), 0.5, 1e-6);

    // A muted region reads its name without the ending; regions that read
    // the name already are still pressed for.
    EXPECT_EQ(LogicRegionNaming::nameTrack(3, "Bass", pid), Outcome::named(1));
    EXPECT_EQ(LogicRegionNaming::nameTrack(3, "Bass", pid), Outcome::named(1));
    EXPECT_EQ(board.commandPresses[nameCommand], 3);
    EXPECT_EQ(board.tracksWithSelection(), (std::set<int64_t>{3}));
}

TEST_F(LogicRegionNamingTest, ATrackThatCannotBeNamedSaysWhy) {
    // No region in view: nothing selected, no menu opened.
    EXPECT_EQ(LogicRegionNaming::nameTrack(4, "Pad", pid), Outcome::noneInView());
    EXPECT_EQ(board.selectionWrites, 0);
    EXPECT_EQ(board.menuOpenings(), 0);

    // Logic names the regions otherwise: the names of the last of 20 reads.
    board.nameFor = [](int64_t) { return std::optional<std::string>("Kick 2"); };
    EXPECT_EQ(LogicRegionNaming::nameTrack(1, "Kick", pid), Outcome::mismatch("Kick", {"Kick 2", "Kick 2"}));
    EXPECT_NEAR(board.sinceCommand(), 2.0, 1e-6);

    // The command is in no menu: every menu is searched and closed again.
    board.menuItems["Functions"] = {"Color Regions by Track Color"};
    const int openedBefore = board.menuOpenings();
    EXPECT_EQ(LogicRegionNaming::nameTrack(2, "Snare", pid), Outcome::commandNotFound());
    EXPECT_EQ(board.menuOpenings() - openedBefore, 3);
    EXPECT_FALSE(board.anyMenuOpen());

    // Logic does not let the selection be set.
    board.regionsOf(3).front()->node->settable("AXSelected", false);
    EXPECT_EQ(LogicRegionNaming::nameTrack(3, "Bass", pid),
              Outcome::notSelectable(std::string(LogicRegionNaming::notSettableMessage)));

    EXPECT_EQ(Outcome::mismatch("Kick", {"Kick 2", "Old"}).describe(1),
              "Track 1's regions read \"Kick 2\", \"Old\" instead of \"Kick\"; Edit \u203A Undo in Logic takes the "
              "naming back.");
    EXPECT_EQ(Outcome::commandNotFound().describe(2),
              "Track 2's regions were not named: no menu of the Tracks area has \"Name Regions by Track Name\".");
    EXPECT_EQ(Outcome::notSelectable("no region of track 3's is in view").describe(3),
              "Track 3's regions were not named: no region of track 3's is in view.");
}

TEST_F(LogicRegionNamingTest, WithReadBackOneSharedPressNamesEveryTrackInView) {
    Verify::setOn(true);
    board.commandDelay = platform::Seconds(0.25);

    const auto result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(board.commandPresses[nameCommand], 1);
    EXPECT_EQ(result.outcomes.at(1), Outcome::named(2));
    EXPECT_EQ(result.outcomes.at(2), Outcome::named(1));
    EXPECT_EQ(result.outcomes.at(3), Outcome::named(1));
    EXPECT_EQ(result.outcomes.at(4), Outcome::noneInView());
    EXPECT_TRUE(result.allConfirmed());
    EXPECT_EQ(result.summary(),
              "Named the regions of 3 track(s) after their track, each read back. 1 track(s) had no region in view.");
}

TEST_F(LogicRegionNamingTest, WithReadBackATrackTheSharedPressMissedIsNamedByItself) {
    Verify::setOn(true);
    int naming = 0;
    board.onCommand = [&](const std::string& title) {
        if (title == nameCommand) ++naming;
    };
    // The first press leaves Snare's region as it was.
    board.nameFor = [&](int64_t track) -> std::optional<std::string> {
        if (track == 2 && naming == 1) return std::nullopt;
        return board.tracks.at(track).name;
    };

    const auto result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(result.presses, 2);
    EXPECT_EQ(naming, 2);
    EXPECT_EQ(result.outcomes.at(2), Outcome::named(1));
    EXPECT_TRUE(result.allConfirmed());
    EXPECT_EQ(board.tracksWithSelection(), (std::set<int64_t>{2})) << "the regions named last stay selected";
    // 20 reads waited for Snare before it was named by itself.
    EXPECT_GE(board.elapsed(), 2.0);
}

TEST_F(LogicRegionNamingTest, WithoutReadBackTheSharedPressSaysWhatWasAndWasNotSeen) {
    // Logic takes a moment; the one read made at once still shows the old names.
    board.commandDelay = platform::Seconds(0.2);
    auto result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(result.outcomes.at(1), Outcome::named(2, false));
    EXPECT_EQ(result.outcomes.at(2), Outcome::named(1, false));
    EXPECT_EQ(result.outcomes.at(3), Outcome::named(1, false));
    EXPECT_EQ(result.outcomes.at(4), Outcome::noneInView());
    EXPECT_THAT(result.unconfirmedTracks(), ElementsAre(1, 2, 3));
    EXPECT_FALSE(result.allConfirmed());
    EXPECT_EQ(result.summary(),
              "Asked Logic to name the regions of tracks 1, 2, 3 after their track; their names were not read back. "
              "1 track(s) had no region in view.");
    EXPECT_EQ(result.outcomes.at(1).describe(1),
              "Track 1: Logic was asked to name its 2 region(s) after the track; not read back.");
    EXPECT_EQ(board.sinceCommand(), 0) << "nobody waited for Logic";

    // When Logic answers at once, that read shows it; a wrong name is not
    // taken for a confirmed one.
    board.commandDelay = platform::Seconds(0);
    board.nameFor = [&](int64_t track) -> std::optional<std::string> {
        if (track == 3) return std::string("Bass 2");
        return board.tracks.at(track).name;
    };
    result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(result.presses, 1);
    EXPECT_THAT(result.confirmedTracks(), ElementsAre(1, 2));
    EXPECT_THAT(result.unconfirmedTracks(), ElementsAre(3));
    EXPECT_EQ(result.summary(),
              "Named the regions of 2 track(s) after their track, each read back. Asked Logic to name the regions of "
              "track 3 after their track; their names were not read back. 1 track(s) had no region in view.");
}

TEST_F(LogicRegionNamingTest, ASinglePendingTrackIsNamedOnItsOwn) {
    auto result = LogicRegionNaming::run({{1, "Kick"}, {4, "Pad"}}, pid);
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(result.outcomes.at(1), Outcome::named(2)) << "read back whatever the mode";
    EXPECT_EQ(result.summary(),
              "Named the regions of 1 track(s) after their track, each read back. 1 track(s) had no region in view.");

    // A mismatch follows a press too.
    board.nameFor = [](int64_t) { return std::optional<std::string>("Other"); };
    result = LogicRegionNaming::run({{2, "Snare"}}, pid);
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(result.outcomes.at(2), Outcome::mismatch("Snare", {"Other"}));
    EXPECT_FALSE(result.allConfirmed());
    EXPECT_EQ(result.summary(),
              "No region was named. Track 2's regions read \"Other\" instead of \"Snare\"; Edit \u203A Undo in Logic "
              "takes the naming back.");

    EXPECT_EQ(LogicRegionNaming::run({}, pid), LogicRegionNaming::RunResult{});
    EXPECT_EQ(LogicRegionNaming::RunResult{}.summary(), "No track was given, so no region was named.");
}

TEST_F(LogicRegionNamingTest, WithoutTheCommandEveryTrackIsTriedByItselfAndNothingIsPressed) {
    board.menuItems["Functions"] = {"Color Regions by Track Color"};
    const auto result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(result.presses, 0);
    for (const int64_t track : {1, 2, 3}) EXPECT_EQ(result.outcomes.at(track), Outcome::commandNotFound()) << track;
    EXPECT_EQ(board.menuOpenings(), 12) << "three menus for the shared press and for each track";
    EXPECT_FALSE(board.anyMenuOpen());
    EXPECT_EQ(result.summary(),
              "No region was named. 1 track(s) had no region in view. "
              "Track 1's regions were not named: no menu of the Tracks area has \"Name Regions by Track Name\". "
              "Track 2's regions were not named: no menu of the Tracks area has \"Name Regions by Track Name\". "
              "Track 3's regions were not named: no menu of the Tracks area has \"Name Regions by Track Name\".");
}

TEST_F(LogicRegionNamingTest, EscStopsTheRunAndSaysWhatWasLeft) {
    Verify::setOn(true);
    // A press from an earlier drive does not stop this one.
    DriveStop::press();

    // Esc during the shared press, which missed Bass: Bass is not pressed for again.
    int naming = 0;
    board.onCommand = [&](const std::string& title) {
        if (title != nameCommand) return;
        ++naming;
        DriveStop::press();
    };
    board.nameFor = [&](int64_t track) -> std::optional<std::string> {
        if (track == 3) return std::nullopt;
        return board.tracks.at(track).name;
    };
    auto result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(naming, 1);
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(result.stopped, std::string(DriveStop::message));
    EXPECT_EQ(result.outcomes.at(3), Outcome::stopped(std::string(DriveStop::message)));
    EXPECT_EQ(result.summary(),
              "Stopped: you pressed Esc. Named the regions of 2 track(s) after their track, each read back. 1 track(s) "
              "had no region in view. The regions of track 3 were not named.");

    // Esc while the selection is written: nothing is pressed.
    board.onCommand = nullptr;
    board.nameFor = [&](int64_t track) { return std::optional<std::string>(board.tracks.at(track).name); };
    for (auto& region : board.regions) region.node->set("AXSelected", false);
    board.onSelectionWrite = [] { DriveStop::press(); };
    result = LogicRegionNaming::run(everyTrack, pid);
    EXPECT_EQ(result.presses, 0);
    EXPECT_EQ(board.commandPresses[nameCommand], 1);
    EXPECT_EQ(result.summary(),
              "Stopped: you pressed Esc. 1 track(s) had no region in view. The regions of tracks 1, 2, 3 were not "
              "named.");
    EXPECT_EQ(LogicRegionNaming::nameTrack(2, "Snare", pid), Outcome::stopped(std::string(DriveStop::message)));
    EXPECT_EQ(board.commandPresses[nameCommand], 1);
}

}  // namespace
}  // namespace tavrel::test
