// Making track stacks through Create Track Stack on the simulated Logic, the
// summary, the colours of new stacks, and reading which tracks stand at the
// top level.

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include "OrganiseHostFixture.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Family = TrackRole::Family;
using StackKind = StackOrganizer::StackKind;
using Spec = platform::SimulatedStacks::Spec;

const FolderGroup drumsGroup{"Drums 2", Family::drums, {"Kick", "Clap"}};
const FolderGroup musicGroup{"Music", Family::instrument, {"Pad", "Keys"}};

TEST(StackOrganizerPlan, TheTakenNameMovesOnAndLoneOrDuplicatedTracksStay) {
    auto live = [](int n, std::string name) {
        LiveTrack t;
        t.trackNumber = n;
        t.name = std::move(name);
        return t;
    };
    const std::vector<LiveTrack> tracks{live(1, "Kick"), live(2, "Snare"), live(3, "Bass"), live(4, "Pad"),
                                        live(5, "Keys"), live(6, "Vox"),   live(7, "Vox"),  live(8, "Vox 2")};
    const std::map<int, TrackRole> roles{{1, TrackRole::kick},      {2, TrackRole::snare},        {3, TrackRole::bass},
                                         {4, TrackRole::pad},       {5, TrackRole::keys},         {6, TrackRole::vocalLead},
                                         {7, TrackRole::vocalLead}, {8, TrackRole::vocalBacking}};
    EXPECT_EQ(StackOrganizer::planGroups(tracks, roles, {1, 2, 3, 4, 5, 6, 7, 8}, {"Drums"}),
              (std::vector<FolderGroup>{{"Drums 2", Family::drums, {"Kick", "Snare"}},
                                        {"Music", Family::instrument, {"Pad", "Keys"}}}));
}

class StackOrganizerHostTest : public test::OrganiseHostTest {
protected:
    OrganizeResult run(const std::vector<FolderGroup>& groups, StackKind kind = StackKind::folder,
                       std::optional<ProjectSafety::ReturnPoint> earlier = std::nullopt) {
        return StackOrganizer::run(groups, logic.pid(), earlier, kind);
    }
};

TEST_F(StackOrganizerHostTest, AnEmptyPlanMakesNothingAndSaysSo) {
    EXPECT_EQ(run({}).summary(), "Created 0 folder(s).");
    const auto bus = run({}, StackKind::bus);
    EXPECT_FALSE(bus.halted);
    EXPECT_TRUE(bus.steps.empty());
    EXPECT_EQ(bus.summary(), "Created 0 bus(es).");
    EXPECT_EQ(stacks.presses(), 0);
}

TEST_F(StackOrganizerHostTest, UnsavedChangesWithoutAnEarlierSavedPointChangeNothing) {
    logic.setEdited(true);
    const auto result = run({drumsGroup});
    EXPECT_TRUE(result.halted);
    EXPECT_TRUE(result.steps.empty());
    EXPECT_EQ(result.haltReason, "The project has unsaved changes. Save it first, so Revert to Saved can undo "
                                 "everything this does and nothing else.");
    EXPECT_EQ(stacks.presses(), 0);

    // A pass point taken saved on the same file covers the edits since.
    logic.setEdited(false);
    const auto pass = ProjectSafety::makeReturnPoint(logic.pid(), false);
    logic.setEdited(true);
    EXPECT_FALSE(run({drumsGroup}, StackKind::folder, pass).halted);
}

TEST_F(StackOrganizerHostTest, TwoStacksAreMadeNamedAndRecordedForGoingBack) {
    const auto result = run({drumsGroup, musicGroup});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(result.steps, (std::vector<OrganizeStep>{{"Drums 2", true, true, true, std::nullopt},
                                                       {"Music", true, true, true, std::nullopt}}));
    EXPECT_EQ(result.summary(), "Created 2 folder(s).");
    // The second stack was registered though the Undo item already read so.
    ASSERT_EQ(stacks.made().size(), 2u);
    EXPECT_EQ(stacks.made()[1].members, (std::vector<std::string>{"Pad", "Keys"}));
    EXPECT_EQ(stacks.made()[1].kind, "Folder stack");
    const int drums2 = number("Drums 2");
    EXPECT_EQ(logic.trackName(drums2 + 1), "Kick");
    EXPECT_EQ(logic.trackName(drums2 + 2), "Clap");
    EXPECT_EQ(result.returnPoint.steps, (std::vector<std::string>{"Undo Create Track Stack", "Undo Renaming"}));
    EXPECT_EQ(result.returnPoint.maxUndoSteps, 14);
    EXPECT_EQ(result.returnPoint.stepCount, 4);

    // Going back undoes exactly the run.
    EXPECT_TRUE(ProjectSafety::undoSteps(result.returnPoint, logic.pid()).isDone());
    EXPECT_FALSE(logic.trackNamed("Music"));
    EXPECT_EQ(logic.listedNumbers().size(), 8u);
}

TEST_F(StackOrganizerHostTest, SummingStacksWithTheVerificationSwitchAreCheckedAndLeftOpen) {
    Verify::setOn(true);
    withStacks([](Spec& s) { s.createButton = "OK"; });
    const auto result = run({drumsGroup, musicGroup}, StackKind::bus);
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(result.summary(),
              "Created 2 bus(es). Each one was opened and checked to contain exactly its tracks.");
    EXPECT_EQ(stacks.made()[0].kind, "Summing stack");
    EXPECT_TRUE(logic.stackOpen(number("Drums 2")));
    EXPECT_TRUE(logic.stackOpen(number("Music")));
    EXPECT_EQ(result.returnPoint.steps, (std::vector<std::string>{"Undo Create Track Stack",
                                                                  "Undo Close/Disclose Track Stack", "Undo Renaming"}));
    EXPECT_EQ(result.returnPoint.stepCount, 8);  // per stack: made, shut, opened, named
}

TEST_F(StackOrganizerHostTest, AMemberRenamedSinceThePlanHaltsWithItsNote) {
    logic.trackNamed("Clap").rename("Clap 2");
    const auto result = run({drumsGroup});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, "Drums 2: the session changed since the plan was made.");
    EXPECT_EQ(result.steps, (std::vector<OrganizeStep>{
                                {"Drums 2", false, false, false,
                                 "Not every track in the group is visible at the top level any more."}}));
    EXPECT_EQ(result.summary(), "Stopped after 0 folder(s). Drums 2: the session changed since the plan was made.");
}

TEST_F(StackOrganizerHostTest, EveryHaltLeavesItsStepAndReason) {
    struct Case {
        std::string what;
        std::function<void(Spec&)> spec;
        StackKind kind;
        bool verify;
        std::string reason;
        OrganizeStep step;
    };
    const std::vector<Case> cases{
        {"no dialog", [](Spec& s) { s.opens = false; }, StackKind::folder, false,
         "Drums 2: the Create Track Stack dialog did not open.", {"Drums 2", false, false, false, std::nullopt}},
        {"no radio buttons", [](Spec& s) { s.hasRadios = false; }, StackKind::folder, false,
         "Drums 2: the dialog is not the one this build knows. Nothing was created.", {"Drums 2", false, false, false, std::nullopt}},
        {"an unknown button", [](Spec& s) { s.createButton = "Make"; }, StackKind::folder, false,
         "Drums 2: the dialog is not the one this build knows. Nothing was created.", {"Drums 2", false, false, false, std::nullopt}},
        {"folder will not stay",
         [](Spec& s) {
             s.selected = "Summing stack";
             s.stuckRadio = "Folder stack";
         },
         StackKind::folder, false,
         "Drums 2: Folder stack would not stay selected. A summing stack changes routing, so nothing was created.",
         {"Drums 2", false, false, false, std::nullopt}},
        {"summing will not stay", [](Spec& s) { s.stuckRadio = "Summing stack"; }, StackKind::bus, false,
         "Drums 2: Summing stack would not stay selected, so nothing was created.", {"Drums 2", false, false, false, std::nullopt}},
        {"no undo step", [](Spec& s) { s.recordsUndo = false; }, StackKind::folder, false,
         "Drums 2: Logic did not register a new stack.", {"Drums 2", false, false, false, std::nullopt}},
        {"named like an existing stack", [](Spec& s) { s.name = "Drums"; }, StackKind::folder, false,
         "Drums 2: expected exactly one new stack, found 0.", {"Drums 2", true, false, false, std::nullopt}},
        {"a stack holding another track", [](Spec& s) { s.alsoTakes = {"Bass"}; }, StackKind::folder, true,
         "Drums 2: the new stack does not contain exactly its tracks.",
         {"Drums 2", true, false, false, "Toggled, it holds 3 track(s) instead of 2."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stacks.setSpec({});
        withStacks(c.spec);
        Verify::setOn(c.verify);
        const auto before = logic.undoTitle();
        const auto result = run({drumsGroup, musicGroup}, c.kind);
        EXPECT_TRUE(result.halted);
        EXPECT_EQ(result.haltReason, c.reason);
        EXPECT_EQ(result.steps, std::vector<OrganizeStep>{c.step});
        EXPECT_TRUE(logic.dialogs().empty()) << "a dialog found wanting is cancelled";
        if (!c.step.created) {
            EXPECT_EQ(logic.undoTitle(), before);
        } else {
            ASSERT_TRUE(ProjectSafety::undoSteps(result.returnPoint, logic.pid()).isDone());
        }
        logic.setEdited(false);
    }
}

TEST_F(StackOrganizerHostTest, EscBeforeAGroupStopsThere) {
    DriveStop::Drive outer;
    DriveStop::press();
    const auto result = run({drumsGroup});
    EXPECT_EQ(result.haltReason, "Stopped: you pressed Esc.");
    EXPECT_TRUE(result.steps.empty());
    EXPECT_EQ(result.summary(), "Stopped after 0 folder(s). Stopped: you pressed Esc.");
}

TEST_F(StackOrganizerHostTest, AFailedRenameKeepsTheStepAndSkipsItsColour) {
    logic.setNameEditor({.opens = false});
    const auto result = run({drumsGroup});
    ASSERT_FALSE(result.halted);
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_TRUE(result.steps[0].created && result.steps[0].membersVerified);
    EXPECT_FALSE(result.steps[0].renamed);
    EXPECT_TRUE(result.steps[0].note->starts_with("Created and verified, but not renamed: refused(\""));
    const auto colouring = StackOrganizer::colourNewStacks(result, {drumsGroup}, StackOrganizer::KindColourMap{},
                                                           std::nullopt, logic.pid());
    EXPECT_TRUE(colouring.changes.empty());
    EXPECT_FALSE(colouring.sentence);
}

TEST_F(StackOrganizerHostTest, NewStacksTakeTheirKindsColour) {
    const auto result = run({drumsGroup, musicGroup});
    ASSERT_FALSE(result.halted);
    const StackOrganizer::KindColourMap kinds{{"logic.instrument", -1}};
    const auto colouring =
        StackOrganizer::colourNewStacks(result, {drumsGroup, musicGroup}, kinds, std::nullopt, logic.pid());
    EXPECT_EQ(colouring.sentence, "1 new folder(s) coloured like their tracks.");
    ASSERT_EQ(colouring.changes.size(), 1u);
    EXPECT_EQ(colouring.changes[0].name, "Drums 2");
    EXPECT_EQ(logic.trackColour(number("Drums 2")),
              static_cast<uint32_t>(TrackColors::defaultColour(ColourKind::drums, DAWKind::logic)));
}

TEST(StackOrganizerColours, ByKindOrLikeTheirTracks) {
    const std::vector<FolderGroup> groups{drumsGroup, musicGroup, {"FX", Family::routing, {"A", "B"}}};
    const int drums = TrackColors::defaultColour(ColourKind::drums, DAWKind::logic);
    const int onPalette = TrackColors::palette(DAWKind::logic).at(5);
    const int red = TrackColors::table(DAWKind::logic).at(TrackColors::nearestLogicSlot(0xFF0000));
    using Colours = std::optional<std::map<std::string, int>>;
    using Kinds = std::optional<StackOrganizer::KindColourMap>;
    struct Case {
        std::string what, name;
        Kinds kinds;
        Colours tracks;
        std::optional<int> colour;
    };
    for (const auto& c : std::vector<Case>{
             {"no key: the kind's own", "Drums 2", StackOrganizer::KindColourMap{}, {}, drums},
             {"left uncoloured", "Drums 2", StackOrganizer::KindColourMap{{"logic.drums", -1}}, {}, std::nullopt},
             {"off the palette", "Drums 2", StackOrganizer::KindColourMap{{"logic.drums", 0x123457}}, {}, drums},
             {"on the palette", "Drums 2", StackOrganizer::KindColourMap{{"logic.drums", onPalette}}, {}, onPalette},
             {"routing has no kind", "FX", StackOrganizer::KindColourMap{}, {}, std::nullopt},
             {"an unknown group", "Vocals", StackOrganizer::KindColourMap{}, {}, std::nullopt},
             {"like their tracks", "Drums 2", std::nullopt, Colours{{{"Kick", 0xFF0000}, {"Clap", 0xFE0101}}}, red},
             {"one member unknown", "Drums 2", std::nullopt, Colours{{{"Kick", 0xFF0000}}}, std::nullopt},
             {"members apart", "Drums 2", std::nullopt, Colours{{{"Kick", 0xFF0000}, {"Clap", 0x0000FF}}},
              std::nullopt},
         }) {
        const auto got = StackOrganizer::stackColour(c.name, groups, c.kinds, c.tracks);
        EXPECT_EQ(got ? std::optional<int>(got->second) : std::nullopt, c.colour) << c.what;
    }
}

// --- Membership --------------------------------------------------------------

class StackMembershipHostTest : public test::OrganiseHostTest {};

TEST_F(StackMembershipHostTest, TopLevelTracksLeaveTheStacksAsFound) {
    logic.addStack("Shut", {"In 1", "In 2"});  // shut: its members are not listed
    const auto top = StackOrganizer::topLevelTracks(logic.pid());
    ASSERT_TRUE(top.tracks);
    EXPECT_EQ(*top.tracks, (std::set<int>{1, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(top.stillShut);
    EXPECT_TRUE(logic.stackOpen(1));
    EXPECT_FALSE(logic.stackOpen(9));

    EXPECT_EQ(StackOrganizer::isStackOpen(logic.pid(), 1), true);
    EXPECT_EQ(StackOrganizer::isStackOpen(logic.pid(), 9), false);
    EXPECT_EQ(StackOrganizer::isStackOpen(logic.pid(), 4), std::nullopt) << "a track without a triangle";
    EXPECT_EQ(StackOrganizer::isStackOpen(logic.pid(), 40), std::nullopt);
}

TEST_F(StackMembershipHostTest, AStackThatWouldNotOpenAgainIsTriedOnceMore) {
    // It shuts, then refuses the first click that should open it again.
    auto drums = logic.trackNamed("Drums");
    logic.onToggle([this, drums](int) mutable {
        if (logic.stackOpen(drums.number()) || logic.toggleCount() > 1) return;
        drums.refusesToggle(true);
        logic.after(platform::Seconds{0.5}, [drums]() mutable { drums.refusesToggle(false); });
    });
    const auto top = StackOrganizer::topLevelTracks(logic.pid());
    EXPECT_FALSE(top.tracks);
    EXPECT_FALSE(top.stillShut);
    EXPECT_TRUE(logic.stackOpen(1)) << "left open as it was found";
}

TEST_F(StackMembershipHostTest, AStackThatStaysShutIsNamed) {
    auto drums = logic.trackNamed("Drums");
    logic.onToggle([this, drums](int) mutable {
        if (!logic.stackOpen(drums.number())) drums.refusesToggle(true);
    });
    const auto top = StackOrganizer::topLevelTracks(logic.pid());
    EXPECT_FALSE(top.tracks);
    EXPECT_EQ(top.stillShut,
              "Stack 1 was shut to read the top-level tracks and would not open again; open it in Logic.");
    EXPECT_FALSE(logic.stackOpen(1));
}

}  // namespace
}  // namespace tavrel
