// Reading the regions of Logic's tracks area from a hand-built window: lanes
// found at any depth, the ", muted" endings, the order, and the walk's
// budget.

#include "QVXCore/Logic/LogicRegions.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::MemoryAXNode;
using Region = LogicRegions::Region;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t pid = 4242;

class LogicRegionsTest : public ::testing::Test {
protected:
    LogicRegionsTest() {
        app = ax->addApplication(pid);
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        area = window->addChild(MemoryAXNode::make("AXGroup"))->addChild(MemoryAXNode::make("AXScrollArea"));
    }

    static MemoryAXNode::Ptr lane(const MemoryAXNode::Ptr& parent, const std::string& description) {
        auto node = parent->addChild(MemoryAXNode::make("AXLayoutArea"));
        node->set("AXDescription", description);
        return node;
    }

    static MemoryAXNode::Ptr region(const MemoryAXNode::Ptr& lane, const std::string& description, double x,
                                    double width = 40, std::optional<bool> selected = std::nullopt) {
        auto node = lane->addChild(MemoryAXNode::make("AXLayoutItem"));
        if (!description.empty()) node->set("AXDescription", description);
        node->frame({{x, 100}, {width, 30}});
        if (selected) node->set("AXSelected", *selected);
        return node;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app, window, area;
};

TEST_F(LogicRegionsTest, RegionsComeFromTrackLanesSortedByTrackThenPosition) {
    auto two = lane(area, "Track 2 \u201CBass\u201D");
    region(two, "Bass.3", 300, 50, true);
    region(two, "Bass.1", 100);
    auto one = lane(area, "Track 1 \u201CKick\u201D");
    region(one, "Kick", 80);
    region(one, "Kick copy", 80);  // same place: read order stays
    region(one, "", 10);           // no description: no region
    // Not lanes: another role, a description without a number. Their
    // children are walked like any others.
    auto notLane = area->addChild(MemoryAXNode::make("AXGroup"));
    notLane->set("AXDescription", "Track 9");
    region(notLane, "Stray", 5);
    auto ruler = lane(area, "Track list");
    lane(ruler, "Track 3")->addChild(MemoryAXNode::make("AXLayoutItem"))->set("AXDescription", "Pad");

    const auto regions = LogicRegions::read(pid);
    ASSERT_EQ(regions.size(), 5u);
    EXPECT_EQ(regions[0], (Region{1, "Kick", false, false, 80, 40}));
    EXPECT_EQ(regions[1].name, "Kick copy");
    EXPECT_EQ(regions[2], (Region{2, "Bass.1", false, false, 100, 40}));
    EXPECT_EQ(regions[3], (Region{2, "Bass.3", true, false, 300, 50}));
    // A region without a frame sits at 0.
    EXPECT_EQ(regions[4], (Region{3, "Pad", false, false, 0, 0}));

    const auto withElements = LogicRegions::readWithElements(pid);
    ASSERT_EQ(withElements.size(), 5u);
    EXPECT_EQ(withElements[3].second, two->children()[0]->element());
}

TEST_F(LogicRegionsTest, OnlyMutedEndingsComeOffInAnyCase) {
    auto one = lane(area, "Track 1");
    region(one, "Vox, MUTED, muted", 0);
    region(one, "Vox, muted take", 10);
    region(one, "Vox", 20);
    region(one, ", muted", 30);
    const auto regions = LogicRegions::read(pid);
    ASSERT_EQ(regions.size(), 4u);
    EXPECT_EQ(regions[0].name, "Vox");
    EXPECT_TRUE(regions[0].muted);
    EXPECT_EQ(regions[1].name, "Vox, muted take");
    EXPECT_FALSE(regions[1].muted);
    EXPECT_FALSE(regions[2].muted);
    EXPECT_EQ(regions[3].name, "");
    EXPECT_TRUE(regions[3].muted);
}

TEST_F(LogicRegionsTest, TheWalkStopsAtItsDepthItsElementCapAndItsDeadline) {
    // Depth: the window is 0, so a lane at depth 14 is read and one at 15 not.
    auto deep = window;
    for (int depth = 1; depth < 14; ++depth) deep = deep->addChild(MemoryAXNode::make("AXGroup"));
    region(lane(deep, "Track 1"), "At 14", 0);
    region(lane(deep->addChild(MemoryAXNode::make("AXGroup")), "Track 2"), "At 15", 0);
    EXPECT_THAT(LogicRegions::read(pid), ElementsAre(::testing::Field(&Region::name, "At 14")));

    // Elements: 8,001 are entered at most (the window, two lanes and 7,998
    // groups here); a lane's regions are not counted.
    window->removeFromParent();
    window = app->addChild(MemoryAXNode::make("AXWindow"));
    auto early = lane(window, "Track 1");
    for (int i = 0; i < 50; ++i) region(early, "R", i);
    for (int i = 0; i < 7998; ++i) window->addChild(MemoryAXNode::make("AXGroup"));
    region(lane(window, "Track 2"), "Last entered", 0);
    region(lane(window, "Track 3"), "Beyond the cap", 0);
    const auto capped = LogicRegions::read(pid);
    EXPECT_EQ(capped.size(), 51u);
    EXPECT_EQ(capped.back().name, "Last entered");

    // Time: at 1 s a call, the walk gives what it found within 6 seconds.
    window->removeFromParent();
    window = app->addChild(MemoryAXNode::make("AXWindow"));
    region(lane(window, "Track 1"), "Early", 0);
    for (int i = 0; i < 20; ++i) window->addChild(MemoryAXNode::make("AXGroup"));
    region(lane(window, "Track 2"), "Late", 0);
    ax->setCallCost(platform::Seconds(0.5));
    const auto started = clock->elapsed();
    EXPECT_THAT(LogicRegions::read(pid), ElementsAre(::testing::Field(&Region::name, "Early")));
    EXPECT_LT((clock->elapsed() - started).count(), 12.0);
}

TEST_F(LogicRegionsTest, NoWindowNoRegions) {
    window->removeFromParent();
    EXPECT_THAT(LogicRegions::read(pid), IsEmpty());
    EXPECT_THAT(LogicRegions::read(9999), IsEmpty());
}

TEST(LogicRegionsHostTest, TheSimulatedLogicsLanesGiveItsRegions) {
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    platform::MemoryWindowServer windows;
    platform::RecordingEventPoster events;
    platform::SimulatedLogic logic(*ax, windows, events);
    logic.addTrack("Kick").regions(2);
    logic.addTrack("Snare");
    logic.addTrack("Vox").addRegion({.name = "Verse", .start = 200, .muted = true, .selected = true});
    logic.track(3).addRegion({.name = "Intro", .start = 20});
    logic.install();

    const auto regions = LogicRegions::read(logic.pid());
    ASSERT_EQ(regions.size(), 4u);
    EXPECT_EQ(regions[0].trackNumber, 1);
    EXPECT_EQ(regions[0].name, "Kick");
    EXPECT_LT(regions[0].x, regions[1].x);
    EXPECT_EQ(regions[2].name, "Intro");
    EXPECT_EQ(regions[3].name, "Verse");
    EXPECT_TRUE(regions[3].muted && regions[3].selected);
    EXPECT_EQ(regions[3].trackNumber, 3);
    EXPECT_DOUBLE_EQ(regions[3].width, logic.regionFrame(3, 0)->size.width);
}

}  // namespace
}  // namespace tavrel::test

namespace tavrel::test {
namespace {

TEST(LogicRegionsCountTest, CountsAndElementsOfOneTrack) {
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    auto app = ax->addApplication(pid);
    auto window = app->addChild(MemoryAXNode::make("AXWindow"));
    auto lane = [&](const std::string& description) {
        auto node = window->addChild(MemoryAXNode::make("AXLayoutArea"));
        node->set("AXDescription", description);
        return node;
    };
    auto two = lane("Track 2 \u201CVox\u201D");
    for (double x : {300.0, 100.0, 200.0}) {
        auto region = two->addChild(MemoryAXNode::make("AXLayoutItem"));
        region->set("AXDescription", "Vox, muted").frame({{x, 0}, {50, 20}});
    }
    lane("Track 2 again")->addChild(MemoryAXNode::make("AXLayoutItem"))->set("AXDescription", "Later lane");
    lane("Track 7")->addChild(MemoryAXNode::make("AXLayoutItem"))->set("AXDescription", "Other");

    // Counting reads every lane of track 2; its elements come from the first.
    EXPECT_EQ(LogicRegions::regionCounts({2, 5}, pid), (std::map<int, int>{{2, 4}, {5, 0}}));
    const auto elements = LogicRegions::regionElements(2, pid);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0], two->children()[1]->element());  // left to right
    EXPECT_TRUE(LogicRegions::regionElements(5, pid).empty());
    EXPECT_EQ(LogicRegions::regionCounts({2}, 9999), (std::map<int, int>{{2, 0}}));
}

}  // namespace
}  // namespace tavrel::test
