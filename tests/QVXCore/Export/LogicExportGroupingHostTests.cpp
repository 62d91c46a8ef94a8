// Grouping loose tracks for an export, on the simulated Logic with its
// Create Track Stack.
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Organise/OrganiseHostFixture.h"
#include "QVXCore/Organise/StackOrganizer.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

class LogicExportGroupingTest : public test::OrganiseHostTest {};

TEST_F(LogicExportGroupingTest, looseTracksOfAKindBecomeAStackNamedAfterItsKind) {
    LogicExportEnvironment env(logic.pid());
    ASSERT_TRUE(env.save());
    const auto budget = env.passPoint()->maxUndoSteps;
    const auto report = env.groupLooseTracks();
    EXPECT_TRUE(report.ok) << report.summary;
    // "Drums" is taken by the stack already there.
    EXPECT_EQ(report.summary, "Grouped: Drums 2, Music.");
    EXPECT_TRUE(logic.trackNamed("Drums 2"));
    ASSERT_TRUE(env.passPoint());
    EXPECT_GT(env.passPoint()->maxUndoSteps, budget);
    EXPECT_EQ(std::ranges::count(env.passPoint()->steps, std::string(StackOrganizer::undoTitle)), 1);
}

TEST_F(LogicExportGroupingTest, noTwoLooseTracksOfAKindLeaveTheFoldersAsTheyAre) {
    for (const char* name : {"Clap", "Keys"}) logic.removeTrack(number(name));
    LogicExportEnvironment env(logic.pid());
    const auto report = env.groupLooseTracks();
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.summary, LogicExportEnvironment::noGroups);
    EXPECT_FALSE(logic.trackNamed("Drums 2"));
}

}  // namespace
}  // namespace tavrel
