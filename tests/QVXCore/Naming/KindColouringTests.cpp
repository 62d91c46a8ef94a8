// Colouring by kind on fakes of Logic's colour operations: what is coloured
// and in which order, what counts as already right, stacks by their
// members, when the regions and the selection are dealt with, and the
// sentences told afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Naming/KindColouring.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackColors.h"

namespace tavrel {
namespace {

using KindColouring::Chosen;
using KindColouring::Drivers;
using KindColouring::Members;
using KindColouring::Result;
using KindColouring::Target;
using LogicRegionColor::EveryRegion;
using LogicRegionColor::TrackSet;
using LogicTrackColor::Change;
using LogicTrackColor::LeftAlone;
using LogicTrackColor::Outcome;
using R = TrackRole;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

int kindColour(ColourKind kind) { return TrackColors::defaultColour(kind, DAWKind::logic); }
int slotOf(int colour) { return TrackColors::nearestLogicSlot(colour); }

LiveTrack track(int number, std::string name, std::optional<int> colour = std::nullopt, bool isFolder = false) {
    LiveTrack t(number, std::move(name), isFolder, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    t.color = colour;
    return t;
}
LiveTrack stack(int number, std::string name, std::optional<int> colour = std::nullopt) {
    return track(number, std::move(name), colour, true);
}

// --- The plan -------------------------------------------------------------------

TEST(KindColouringPlanTest, RolesGiveKindsAndTheUsersColoursInListOrder) {
    const std::vector<LiveTrack> tracks{track(4, "Vox"),   track(1, "Kick"),  track(2, "Bass"), track(3, "Gtr"),
                                        track(5, "Bus A"), track(6, "Noise"), track(7, "Keys")};
    const std::map<int, TrackRole> roles{{4, R::vocalLead}, {1, R::kick}, {2, R::bass},
                                         {3, R::guitar},    {5, R::bus},  {7, R::keys}};
    // Drums chosen, bass kept, keys on a colour outside the palette (ignored).
    const Chosen chosen{{"logic.drums", 0xA33A19}, {"logic.bass", -1}, {"logic.keys", 0x123456}};

    const auto plan = KindColouring::plan(tracks, roles, chosen, std::nullopt);
    EXPECT_EQ(plan.tracks, (std::vector<Target>{{4, "Vox", kindColour(ColourKind::vocals)},
                                                {1, "Kick", 0xA33A19},
                                                {3, "Gtr", kindColour(ColourKind::guitar)},
                                                {7, "Keys", kindColour(ColourKind::keys)}}));
    EXPECT_THAT(plan.stacks, IsEmpty());
    EXPECT_THAT(plan.tracksAlreadyRight, IsEmpty());
}

TEST(KindColouringPlanTest, ATrackOnTheWantedSlotIsAlreadyRight) {
    const int drums = kindColour(ColourKind::drums);
    const int nearDrums = drums + 0x010101;  // another colour, the same slot
    ASSERT_EQ(slotOf(nearDrums), slotOf(drums));
    const std::vector<LiveTrack> tracks{track(1, "Kick", drums), track(2, "Snare", nearDrums),
                                        track(3, "Hat", kindColour(ColourKind::bass)), track(4, "Clap")};
    const std::map<int, TrackRole> roles{{1, R::kick}, {2, R::snare}, {3, R::hat}, {4, R::clap}};

    const auto plan = KindColouring::plan(tracks, roles, {}, std::nullopt);
    EXPECT_EQ(plan.tracks, (std::vector<Target>{{3, "Hat", drums}, {4, "Clap", drums}}));
    EXPECT_THAT(plan.tracksAlreadyRight, ElementsAre(1, 2));
}

TEST(KindColouringPlanTest, StacksTakeTheColourTheirMembersAgreeOn) {
    const std::vector<LiveTrack> tracks{stack(1, "Band"),
                                        track(2, "Gtr"),
                                        track(3, "Keys"),
                                        track(4, "Pad"),  // instruments
                                        stack(5, "Rhythm"),
                                        track(6, "Kick"),
                                        track(7, "Snare"),
                                        track(8, "Bass"),  // mostly drums
                                        stack(9, "Mix"),
                                        track(10, "Kick 2"),
                                        track(11, "Vox"),  // no majority
                                        stack(12, "Already", 0xC93C12),
                                        track(13, "Hat"),  // shows it already
                                        stack(14, "Odd"),
                                        track(15, "Thing")};  // no roles
    const std::map<int, TrackRole> roles{{2, R::guitar}, {3, R::keys},  {4, R::pad},        {6, R::kick}, {7, R::snare},
                                         {8, R::bass},   {10, R::kick}, {11, R::vocalLead}, {13, R::hat}};
    const Members members{{9, {10, 11}}, {5, {6, 7, 8}}, {1, {2, 3, 4}}, {12, {13}}, {14, {15}}};

    const auto plan = KindColouring::plan(tracks, roles, {}, members);
    EXPECT_EQ(plan.stacks, (std::vector<Target>{{1, "Band", 0x5AC90D}, {5, "Rhythm", 0xC93C12}}));
    EXPECT_EQ(plan.stacksAlreadyRight, 1);
    // Stacks are never coloured by their own role.
    EXPECT_THAT(plan.tracks,
                ::testing::Each(::testing::Field(&Target::number, ::testing::Not(::testing::AnyOf(1, 5, 9, 12, 14)))));

    EXPECT_THAT(KindColouring::plan(tracks, roles, {}, std::nullopt).stacks, IsEmpty());
}

// --- Colouring on fakes ---------------------------------------------------------------

// Logic's operations, recorded; each answers what the test sets.
class KindColouringTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriveStop::resetForTests();
        Verify::resetForTests();
    }
    void TearDown() override {
        Verify::resetForTests();
        DriveStop::resetForTests();
    }

    Drivers drivers() {
        Drivers d;
        d.readMembers = [this](int32_t pid, int last) {
            calls.push_back("members");
            EXPECT_EQ(pid, 77);
            lastTrackNumber = last;
            clock->sleep(platform::Seconds(2));
            return membersRead;
        };
        d.colourTracks = [this](const std::vector<Target>& targets, int32_t) {
            calls.push_back("tracks");
            coloured = targets;
            clock->sleep(platform::Seconds(5));
            if (outcome) return *outcome;
            std::vector<Change> changes;
            for (const auto& t : targets) changes.push_back({t.number, t.name, 0, slotOf(t.colour)});
            std::ranges::sort(changes, {}, &Change::number);
            return Outcome::coloured(changes, {}, Verify::isOn());
        };
        d.colourRegions = [this](const TrackSet& set, int32_t) {
            calls.push_back("regions");
            regionTracks = set;
            clock->sleep(platform::Seconds(3));
            return regions;
        };
        d.clearSelection = [this](int32_t) {
            calls.push_back("deselect");
            clock->sleep(platform::Seconds(0.3));
        };
        return d;
    }

    Result run(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen = {},
               const std::optional<Members>& members = std::nullopt) {
        return KindColouring::colour(tracks, roles, chosen, 77, members, drivers());
    }

    static EveryRegion regionsPressed(int presses) {
        EveryRegion r;
        r.presses = presses;
        r.selected = 2 * presses;
        r.landed = presses > 0;
        return r;
    }

    platform::ScopedManualClock clock;
    StackMembers::Result membersRead;
    std::optional<Outcome> outcome;
    EveryRegion regions = regionsPressed(1);

    std::vector<std::string> calls;
    int lastTrackNumber = -1;
    std::vector<Target> coloured;
    TrackSet regionTracks;
};

TEST_F(KindColouringTest, TracksThenStacksAreColouredThenTheirRegions) {
    const std::vector<LiveTrack> tracks{stack(1, "Band"),           track(2, "Gtr"),  track(3, "Keys"), track(4, "Pad"),
                                        track(6, "Kick", 0xC93C12), track(5, "Snare")};
    const std::map<int, TrackRole> roles{{2, R::guitar}, {3, R::keys}, {4, R::pad}, {5, R::snare}, {6, R::kick}};
    membersRead.members = {{1, {2, 3, 4}}};

    const auto result = run(tracks, roles);
    EXPECT_THAT(calls, ElementsAre("members", "tracks", "regions"));
    EXPECT_EQ(lastTrackNumber, 6);
    EXPECT_EQ(coloured, (std::vector<Target>{{2, "Gtr", kindColour(ColourKind::guitar)},
                                             {3, "Keys", kindColour(ColourKind::keys)},
                                             {4, "Pad", kindColour(ColourKind::pad)},
                                             {5, "Snare", 0xC93C12},
                                             {1, "Band", 0x5AC90D}}));
    EXPECT_THAT(result.stacks, ElementsAre(1));
    // The regions of every coloured track and of the one already right, none of the stack's.
    EXPECT_EQ(regionTracks, (TrackSet{2, 3, 4, 5, 6}));
    EXPECT_EQ(result.alreadyRight, 1);
    EXPECT_EQ(result.seconds, (Result::Seconds{2, 5, 3}));
    EXPECT_TRUE(result.regionsAgree());
    EXPECT_EQ(result.summary(),
              "Coloured 4 track(s) by kind in Logic (1 already had it). 1 bus(es) or folder(s) took their tracks' "
              "colour. The colours were not read back. Color Regions by Track Color changed the colours of the 2 "
              "selected region(s); they were not read back against their tracks.");
}

TEST_F(KindColouringTest, TheCallersMembersAreUsedAsGiven) {
    const std::vector<LiveTrack> tracks{stack(1, "Drums"), track(2, "Kick"), track(3, "Snare"), track(4, "Bass")};
    const std::map<int, TrackRole> roles{{2, R::kick}, {3, R::snare}, {4, R::bass}};

    const auto result = run(tracks, roles, {}, Members{{1, {2, 3, 4}}});
    EXPECT_THAT(calls, ElementsAre("tracks", "regions"));
    EXPECT_EQ(coloured.back(), (Target{1, "Drums", 0xC93C12}));
    EXPECT_FALSE(result.stackProblem);
}

TEST_F(KindColouringTest, ProblemsReadingStacksAreToldAndTheFoundMembersUsed) {
    const std::vector<LiveTrack> tracks{stack(1, "Drums"), track(2, "Kick"), stack(3, "Keys"), track(4, "Piano")};
    const std::map<int, TrackRole> roles{{2, R::kick}, {4, R::keys}};
    membersRead = {{{1, {2}}}, "stack 3 did not shut"};

    const auto result = run(tracks, roles);
    EXPECT_EQ(coloured.back(), (Target{1, "Drums", 0xC93C12}));
    EXPECT_EQ(result.stackProblem, "stack 3 did not shut");
    EXPECT_THAT(result.summary(),
                ::testing::HasSubstr(" took their tracks' colour. The colours were not read back. Not every bus "
                                     "could be read: stack 3 did not shut. Color Regions"));

    // A refusal still tells of a stack that may have been left shut.
    EXPECT_EQ(run(tracks, {}).summary(),
              "No track has a kind to colour by. Not every bus could be read: stack 3 did not shut.");
}

TEST_F(KindColouringTest, NothingToColourIsRefusedAtOnce) {
    const std::vector<LiveTrack> tracks{track(1, "Kick"), track(2, "Thing"), track(3, "Bus")};
    struct Case {
        std::string what;
        std::map<int, TrackRole> roles;
        Chosen chosen;
        std::string sentence;
    };
    Chosen keepAll;
    for (ColourKind kind : ColourKind::allCases()) keepAll[KindColours::key(kind, DAWKind::logic)] = KindColours::keep;
    const std::vector<Case> cases{
        {"no roles", {}, {}, "No track has a kind to colour by."},
        {"only routing", {{3, R::bus}}, {}, "No track has a kind to colour by."},
        {"the only kind is kept", {{1, R::kick}}, {{"logic.drums", -1}}, "No track has a kind to colour by."},
        {"every kind kept",
         {{1, R::kick}},
         keepAll,
         "Every kind is set to keep its own colour, so nothing was coloured."},
    };
    for (const auto& c : cases) {
        calls.clear();
        const auto result = run(tracks, c.roles, c.chosen);
        EXPECT_EQ(result.outcome, Outcome::refused(c.sentence)) << c.what;
        EXPECT_EQ(result.summary(), c.sentence) << c.what;
        EXPECT_THAT(calls, IsEmpty()) << c.what;
        EXPECT_EQ(result.seconds, Result::Seconds{}) << c.what;
        EXPECT_THAT(result.changes(), IsEmpty());
    }
}

TEST_F(KindColouringTest, EveryTrackAlreadyRightStillGetsItsRegionsColoured) {
    const std::vector<LiveTrack> tracks{track(1, "Kick", 0xC93C12), track(2, "Snare", 0xCA3D13)};
    const std::map<int, TrackRole> roles{{1, R::kick}, {2, R::snare}};
    Verify::setOn(true);
    regions.compared = true;
    regions.checked = 4;
    regions.matching = 4;

    auto result = run(tracks, roles);
    EXPECT_THAT(calls, ElementsAre("regions"));
    EXPECT_TRUE(result.outcome.isColoured());
    EXPECT_THAT(result.changes(), IsEmpty());
    EXPECT_EQ(regionTracks, (TrackSet{1, 2}));
    EXPECT_EQ(result.summary(),
              "Coloured 0 track(s) by kind in Logic, each read back (2 already had it). Every region now has its "
              "track's colour (4 in view checked).");

    Verify::setOn(false);
    calls.clear();
    regions = regionsPressed(0);
    result = run(tracks, roles);
    // The region run pressed nothing, so the selection is cleared here.
    EXPECT_THAT(calls, ElementsAre("regions", "deselect"));
    EXPECT_EQ(result.summary(),
              "Coloured 0 track(s) by kind in Logic (2 already had it). No region colours were changed.");
}

TEST_F(KindColouringTest, SentencesSayWhatWasColouredAndWhatWasChecked) {
    Result base;
    base.stacks = {1};
    const std::vector<Change> changes{
        {1, "Band", 3, 80}, {2, "Gtr", 0, 75}, {3, "Keys", std::nullopt, 77}, {4, "Pad", 93, 93}};
    EveryRegion checked;
    checked.compared = true;
    checked.checked = 6;
    checked.presses = 1;
    EveryRegion mismatch = checked;
    mismatch.mismatched = {3};

    struct Case {
        Outcome outcome;
        int alreadyRight;
        std::optional<EveryRegion> regions;
        std::optional<std::string> stackProblem;
        std::string summary;
    };
    const std::vector<Case> cases{
        {Outcome::coloured(changes, {}, true), 1, checked, std::nullopt,
         "Coloured 2 track(s) by kind in Logic, each read back (2 already had it). 1 bus(es) or folder(s) took their "
         "tracks' colour. Every region now has its track's colour (6 in view checked)."},
        {Outcome::coloured({changes[1]}, {}, false), 0, std::nullopt, "stack 1 did not shut",
         "Coloured 1 track(s) by kind in Logic. The colours were not read back. Not every bus could be read: stack 1 "
         "did not shut."},
        {Outcome::coloured({changes[1]}, {{5, "Vox", LeftAlone::Why::renamed}}, true), 0, mismatch, std::nullopt,
         "Coloured 1 track(s) by kind in Logic, each read back. Track 5 is not named as it was when scanned, so it "
         "was left alone. Regions coloured, but 1 track(s) read another colour: 3."},
        {Outcome::stopped({changes[1], changes[2]}, "Stopped: you pressed Esc. The rest were left alone.", {}, false),
         0, std::nullopt, std::nullopt,
         "Coloured 2, then stopped: Stopped: you pressed Esc. The rest were left alone. The colours were not read "
         "back."},
        {Outcome::stopped({}, "Stopped: you pressed Esc. The rest were left alone.", {}, true), 0, std::nullopt,
         std::nullopt, "Coloured 0, then stopped: Stopped: you pressed Esc. The rest were left alone."},
        {Outcome::refused("Logic's colour window did not open. Nothing was coloured."), 0, std::nullopt, std::nullopt,
         "Logic's colour window did not open. Nothing was coloured."},
    };
    for (const auto& c : cases) {
        auto result = base;
        result.outcome = c.outcome;
        result.alreadyRight = c.alreadyRight;
        result.regions = c.regions;
        result.stackProblem = c.stackProblem;
        EXPECT_EQ(result.summary(), c.summary);
    }
}

TEST_F(KindColouringTest, RegionsAgreeOnlyWhenEveryTracksRegionsWereColoured) {
    Result result;
    EXPECT_TRUE(result.regionsAgree()) << "no region colouring ran";
    EveryRegion fine;
    fine.presses = 1;
    auto with = [&](auto change) {
        auto r = fine;
        change(r);
        result.regions = r;
        return result.regionsAgree();
    };
    EXPECT_TRUE(with([](EveryRegion&) {}));
    EXPECT_FALSE(with([](EveryRegion& r) { r.stopped = "Stopped: you pressed Esc."; }));
    EXPECT_FALSE(with([](EveryRegion& r) { r.mismatched = {4}; }));
    EXPECT_FALSE(with([](EveryRegion& r) { r.unreachable = {9}; }));
    EXPECT_FALSE(with([](EveryRegion& r) { r.leftOver = {12}; }));
}

TEST_F(KindColouringTest, AStoppedOrRefusedColouringSkipsTheRegionsAndClearsTheSelection) {
    const std::vector<LiveTrack> tracks{track(1, "Kick"), track(2, "Bass")};
    const std::map<int, TrackRole> roles{{1, R::kick}, {2, R::bass}};
    for (const auto& answer :
         {Outcome::stopped({{1, "Kick", 0, 73}}, "Stopped: you pressed Esc. The rest were left alone."),
          Outcome::refused("No tracks to colour.")}) {
        calls.clear();
        outcome = answer;
        const auto result = run(tracks, roles);
        EXPECT_THAT(calls, ElementsAre("tracks", "deselect"));
        EXPECT_FALSE(result.regions);
        EXPECT_NEAR(result.seconds.regions, 0.3, 1e-9);
    }
    EXPECT_EQ(run(tracks, roles).changes(), std::vector<Change>{}) << "a refusal made no change";
}

TEST_F(KindColouringTest, EscPressedWhileStacksAreReadStopsTheColouringThatFollows) {
    const std::vector<LiveTrack> tracks{stack(1, "Drums"), track(2, "Kick")};
    const std::map<int, TrackRole> roles{{2, R::kick}};
    membersRead.members = {{1, {2}}};
    auto d = drivers();
    const auto read = d.readMembers;
    d.readMembers = [&](int32_t pid, int last) {
        DriveStop::press();
        return read(pid, last);
    };
    bool stopSeen = false;
    d.colourTracks = [&](const std::vector<Target>&, int32_t) {
        DriveStop::Drive inner;  // as Logic's colouring opens its own
        stopSeen = DriveStop::isPressed();
        return Outcome::stopped({}, "Stopped: you pressed Esc. The rest were left alone.");
    };
    const auto result = KindColouring::colour(tracks, roles, {}, 77, std::nullopt, d);
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(result.summary(), "Coloured 0, then stopped: Stopped: you pressed Esc. The rest were left alone.");
}

}  // namespace
}  // namespace tavrel
