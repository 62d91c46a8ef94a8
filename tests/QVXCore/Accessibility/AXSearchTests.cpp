#include "QVXCore/Accessibility/AXSearch.h"

#include "QVXCore/Accessibility/AXSafe.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::MemoryAXNode;
using platform::Seconds;

// root
// ├── a
// │   ├── a0
// │   └── a1
// └── b
class AXSearchTest : public ::testing::Test {
protected:
    AXSearchTest() {
        root->set("AXIdentifier", "root");
        a = named(root, "a");
        named(a, "a0");
        named(a, "a1");
        named(root, "b");
    }

    static MemoryAXNode::Ptr named(const MemoryAXNode::Ptr& parent, const char* id) {
        auto node = parent->addChild(MemoryAXNode::make("AXGroup"));
        node->set("AXIdentifier", id);
        return node;
    }

    // Searches for `wanted`, noting the order in which elements are tested.
    std::optional<AXSearch::Match> search(const std::string& wanted, int cap, int depthLimit, int& visited) {
        tested.clear();
        return AXSearch::firstMatch(root->element(), 0, "0", visited, cap, clock->deadlineAfter(Seconds(6)),
                                    depthLimit, [&](const AXElement& e) {
                                        const auto id = AXSafe::string(e, "AXIdentifier").value_or("?");
                                        tested.push_back(id);
                                        return id == wanted;
                                    });
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app = ax->addApplication(42);
    MemoryAXNode::Ptr root = app->addChild(MemoryAXNode::make("AXWindow"));
    MemoryAXNode::Ptr a;
    std::vector<std::string> tested;
};

TEST_F(AXSearchTest, PreOrderWithRootFirstAndIndexPaths) {
    struct Case {
        std::string wanted;
        std::optional<std::string> path;
        std::vector<std::string> tested;
    };
    const Case cases[] = {
        {"root", "0", {"root"}},
        {"a1", "0/0/1", {"root", "a", "a0", "a1"}},
        {"b", "0/1", {"root", "a", "a0", "a1", "b"}},
        {"zz", std::nullopt, {"root", "a", "a0", "a1", "b"}},
    };
    for (const auto& c : cases) {
        int visited = 0;
        const auto found = search(c.wanted, 100, 10, visited);
        EXPECT_EQ(found ? std::optional(found->path) : std::nullopt, c.path) << c.wanted;
        EXPECT_EQ(tested, c.tested) << c.wanted;
        EXPECT_EQ(visited, static_cast<int>(c.tested.size())) << c.wanted;
    }
}

TEST_F(AXSearchTest, CapAndDepthLimitCutTheWalk) {
    struct Case {
        int cap, depthLimit, startCount;
        std::vector<std::string> tested;
        int visitedAfter;
    };
    const Case cases[] = {
        {3, 10, 0, {"root", "a", "a0"}, 3},
        {5, 10, 2, {"root", "a", "a0"}, 5},  // the counter is shared with earlier searches
        {3, 10, 3, {}, 3},
        {100, 1, 0, {"root", "a", "b"}, 3},
        {100, 0, 0, {"root"}, 1},
    };
    for (const auto& c : cases) {
        int visited = c.startCount;
        EXPECT_FALSE(search("zz", c.cap, c.depthLimit, visited));
        EXPECT_EQ(tested, c.tested) << "cap " << c.cap << " depth " << c.depthLimit;
        EXPECT_EQ(visited, c.visitedAfter);
    }
}

TEST_F(AXSearchTest, DeadlineStopsASlowSearchWithoutWaiting) {
    // Every call on these nodes takes a second: the test and children reads
    // of one node take two.
    auto slowRoot = app->addChild(MemoryAXNode::make("AXGroup"));
    for (int i = 0; i < 10; ++i) slowRoot->addChild(MemoryAXNode::make("AXRow"))->callCost(Seconds(1));
    slowRoot->callCost(Seconds(1));
    slowRoot->children().back()->addChild(MemoryAXNode::make("AXDisclosureTriangle"));

    const auto start = clock->monotonicNow();
    int visited = 0;
    auto predicate = [](const AXElement& e) { return AXSafe::string(e, "AXRole") == "AXDisclosureTriangle"; };
    EXPECT_FALSE(AXSearch::firstMatch(slowRoot->element(), 0, "0", visited, 4000, clock->deadlineAfter(Seconds(6)), 8,
                                      predicate));
    // Visits start at 0 s, 2 s and 4 s; at 6 s the deadline has come.
    EXPECT_EQ(visited, 3);
    EXPECT_DOUBLE_EQ(Seconds(clock->monotonicNow() - start).count(), 6.0);

    EXPECT_FALSE(AXSearch::firstDisclosureTriangle(slowRoot->element(), 60, clock->deadlineAfter(Seconds(6)), 3));
    EXPECT_TRUE(AXSearch::firstDisclosureTriangle(slowRoot->element(), 60, clock->deadlineAfter(Seconds(60)), 3));
}

TEST_F(AXSearchTest, FirstMatchingAndDisclosureTriangle) {
    auto triangle = a->children().back()->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
    const auto deadline = clock->deadlineAfter(Seconds(6));
    EXPECT_EQ(AXSearch::firstDisclosureTriangle(root->element(), 60, deadline, 3), triangle->element());
    EXPECT_FALSE(AXSearch::firstDisclosureTriangle(root->element(), 60, deadline, 2));
    EXPECT_FALSE(AXSearch::firstDisclosureTriangle(root->element(), 4, deadline, 3));

    auto box = named(root, "box");
    box->set("AXRole", "AXCheckBox").set("AXDescription", "Show/Hide Hidden Tracks (3)");
    const auto found = AXSearch::firstMatching(root->element(), 4000, deadline, 8, [](const AXElement& e) {
        return AXSafe::string(e, "AXRole") == "AXCheckBox" &&
               AXSafe::string(e, "AXDescription").value_or("").starts_with("Show/Hide Hidden Tracks");
    });
    EXPECT_EQ(found, box->element());
}

}  // namespace
}  // namespace tavrel
