// Stems by soloing tracks by name in the simulated Logic: the refusals that
// come before any bounce.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "QVXCore/StemExport/SoloBouncer.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

class SoloBouncerTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        logic.attach(*workspace);
        logic.setProjectName("Song");
        (void)logic.masterBounce();
    }
    void TearDown() override {
        logic.quit();
        platform::resetPasteboard();
    }
    SoloBouncer::Result run(const std::vector<std::string>& names) {
        DriveStop::Drive drive;
        return SoloBouncer::bounce(names, MasterSpec::standard(), logic.pid(), dir.path() / "Stems", 48000);
    }
    ScopedWorkspace workspace;
    TempDir dir;
};

TEST_F(SoloBouncerTest, ATrackAlreadySoloedStopsEverythingFirst) {
    logic.addTrack("Kick");
    logic.addTrack("Pad").soloed();
    logic.install();
    const auto result = run({"Kick"});
    EXPECT_EQ(result.failure, "\"Pad\" is already soloed. Take its solo off first, so each stem is only itself.");
    EXPECT_TRUE(result.bounced.empty());
    EXPECT_TRUE(logic.masterBounce().done().empty());
}

TEST_F(SoloBouncerTest, ANameTwiceInTheListCannotBeSoloed) {
    logic.addTrack("Vox");
    logic.addTrack("Vox");
    logic.install();
    const auto result = run({"Vox"});
    EXPECT_EQ(result.failure, "\"Vox\" is in Logic's track list 2 times, so it cannot be soloed by name.");
}

TEST_F(SoloBouncerTest, NoNamesBounceNothingAndPassTheCount) {
    logic.addTrack("Kick");
    logic.install();
    const auto result = run({});
    EXPECT_EQ(result.failure, std::nullopt);
    ASSERT_EQ(result.checks.size(), 1u);
    EXPECT_EQ(result.checks[0].name, "Every stem was bounced");
    EXPECT_EQ(result.checks[0].detail, "0 of 0");
    EXPECT_TRUE(result.checks[0].passed);
}

}  // namespace
}  // namespace tavrel::test
