// Region names by track, from the regions Logic's main window shows.

#include "QVXCore/Audio/TrackAudioLocator.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::MemoryAXNode;

TEST(TrackAudioLocatorTest, RegionNamesAreGroupedByTrackOncePerName) {
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    auto window = ax->addApplication(7)->addChild(MemoryAXNode::make("AXWindow"));
    const auto lane = [&](const std::string& description, std::vector<std::string> regions) {
        auto node = window->addChild(MemoryAXNode::make("AXLayoutArea"));
        node->set("AXDescription", description);
        for (const auto& name : regions) node->addChild(MemoryAXNode::make("AXLayoutItem"))->set("AXDescription", name);
    };
    lane("Track 4 \u201CVox\u201D", {"Vox.1", "Vox.2, muted", "Vox.1"});
    lane("Track 1 \u201CKick\u201D", {"Kick"});
    lane("Track 2 \u201CEmpty\u201D", {});

    const auto byTrack = TrackAudioLocator::regionsByTrack(7);
    EXPECT_EQ(byTrack, (std::map<int, std::set<std::string>>{{1, {"Kick"}}, {4, {"Vox.1", "Vox.2"}}}));
    EXPECT_TRUE(TrackAudioLocator::regionsByTrack(8).empty());
}

}  // namespace
}  // namespace tavrel::test
