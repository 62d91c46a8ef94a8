// The region bouncer on the simulated Logic: the regions selected there
// bounced onto a new track, the written files read back.

#include "QVXCore/Organise/RegionBouncer.h"

#include "QVXCore/Organise/StopNow.h"

#include "BounceHostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel {
namespace {

using namespace platform;
using Spec = SimulatedBounces::Spec;

class RegionBouncerHostTest : public test::BounceHostTest {
protected:
    RegionBouncer::Result bounce(const BounceSpec& spec, bool replace, double limit = 600) {
        return RegionBouncer::run(spec, replace, logic.pid(), limit, std::nullopt);
    }
    // Its header selected: its regions follow.
    void selectRegionsOf(const std::string& name) { logic.trackNamed(name).selected(); }
    void with(const std::function<void(Spec&)>& change) {
        auto spec = bounces.spec();
        change(spec);
        bounces.setSpec(spec);
    }
    static bool holds(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(RegionBouncerHostTest, SelectedRegionsBecomeOneFileEachOnANewTrack) {
    selectRegionsOf("Keys");
    BounceSpec spec;
    BounceOptions regions;
    regions.files = BounceOptions::Files::perRegion;
    spec.regions = regions;
    spec.printEffects = false;
    const auto result = bounce(spec, true);
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(result.settings, (std::vector<std::string>{"destination: new track, the regions deleted",
                                                         "files: one file per region", "effects: bypassed",
                                                         "automation: on", "normalise: Off"}));
    EXPECT_TRUE(holds(result.inventory, "AXRadioButton title=\"New Track\" value=\"1\"")) << result.inventory.size();
    EXPECT_TRUE(holds(result.inventory, "AXTextField value=\"Keys bounce\""));
    ASSERT_EQ(result.filesWritten.size(), 2u);
    for (const auto& relative : result.filesWritten)
        EXPECT_FALSE(StemVerifier::measureFile(file(relative), -70)->silent) << relative;
    EXPECT_TRUE(logic.regions(logic.trackNamed("Keys").number()).empty());
    EXPECT_EQ(result.returnPoint.steps, std::vector<std::string>{"Undo Bounce Regions in Place"});
    EXPECT_EQ(result.summary(), "Bounced the selected regions in place: 2 new audio file(s), each with sound in it.");
}

// A greyed box is left as Logic shows it and said so.
TEST_F(RegionBouncerHostTest, AGreyedBoxIsListedInTheSettings) {
    selectRegionsOf("Bass");
    with([](Spec& s) { s.regionsSheet.greyed = {"Include Instrument Multi-Outputs"}; });
    BounceSpec spec;
    BounceOptions regions;
    regions.setOn(BounceOptions::Box::instrumentMultiOutputs, true);
    spec.regions = regions;
    const auto result = bounce(spec, false);
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(result.settings.at(0), "destination: new track");
    EXPECT_EQ(result.settings.at(1), "files: one file");
    EXPECT_EQ(result.settings.back(), "greyed out in Logic, left as it was: Include Instrument Multi-Outputs");
    EXPECT_TRUE(holds(result.inventory, "AXCheckBox title=\"Include Instrument Multi-Outputs\" value=\"0\" disabled"));
}

TEST_F(RegionBouncerHostTest, HaltsWithItsSentence) {
    EXPECT_EQ(bounce({}, false).haltReason,
              "No regions are selected in Logic. Select the regions to bounce, then print again.");
    selectRegionsOf("Bass");
    with([](Spec& s) { s.stopsItself = true; });
    EXPECT_EQ(bounce({}, false).haltReason,
              "Logic stopped the bounce itself: no audio file is left. Nothing was changed.");
}

// The user's Esc cancels Logic's bounce: the run ends once the progress is
// gone, with the user's stop, not after the time limit.
TEST_F(RegionBouncerHostTest, AnEscThatCancelsTheBounceEndsTheWait) {
    selectRegionsOf("Bass");
    with([this](Spec& s) {
        s.duringBounce = [this] {
            DriveStop::press();
            (void)StopNow::cancelOpenWork(logic.pid());
        };
    });
    const auto start = platform::clock().monotonicNow();
    const auto result = bounce({}, false);
    EXPECT_EQ(result.haltReason, "Stopped: you pressed Esc.");
    EXPECT_EQ(bounces.stopped(), 1);
    EXPECT_LT(std::chrono::duration<double>(platform::clock().monotonicNow() - start).count(), 60);
}

}  // namespace
}  // namespace tavrel
