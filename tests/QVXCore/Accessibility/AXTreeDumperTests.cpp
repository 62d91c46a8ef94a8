#include "QVXCore/Accessibility/AXTreeDumper.h"

#include "QVXCore/Diagnostics/Redactor.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::MemoryAXNode;
using platform::Seconds;

class AXTreeDumperTest : public ::testing::Test {
protected:
    // A main window with `rows` rows of `cells` cells each.
    MemoryAXNode::Ptr grid(int rows, int cells) {
        auto window = app->addChild(MemoryAXNode::make("AXWindow"));
        app->set("AXMainWindow", window->element());
        for (int r = 0; r < rows; ++r) {
            auto row = window->addChild(MemoryAXNode::make("AXRow"));
            for (int c = 0; c < cells; ++c) row->addChild(MemoryAXNode::make("AXCell"));
        }
        return window;
    }

    static AXTreeDumper::Options options(int maxDepth, int maxChildren, double seconds, int maxNodes) {
        return {maxDepth, maxChildren, seconds, maxNodes, false};
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app = ax->addApplication(42);
    Redactor redactor{"00112233445566778899aabbccddeeff", false};
};

TEST_F(AXTreeDumperTest, NoMainWindow) {
    app->addChild(MemoryAXNode::make("AXMenuBar"));
    const auto result = AXTreeDumper::dump(42, redactor, {});
    EXPECT_FALSE(result.root);
    EXPECT_EQ(result.error,
              "No main window. Logic is running but has no window the Accessibility API can see (no project open, "
              "minimised, or the permission was just granted and has not taken effect).");
    EXPECT_EQ(result.nodesVisited, 0);
    EXPECT_TRUE(result.roleHistogram().empty());
    EXPECT_EQ(AXTreeDumper::dump(999, redactor, {}).error, AXTreeDumper::noMainWindowError);
}

TEST_F(AXTreeDumperTest, WholeTreeWithinBudget) {
    grid(3, 2);
    const auto result = AXTreeDumper::dump(42, redactor, {});
    ASSERT_TRUE(result.root);
    EXPECT_EQ(result.nodesVisited, 10);
    EXPECT_EQ(result.maxDepthReached, 2);
    EXPECT_FALSE(result.stoppedByNodeBudget);
    EXPECT_FALSE(result.stoppedByTimeBudget);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(app->lastMessagingTimeout(), 2.0f);
    const auto& cell = result.root->children.at(2).children.at(1);
    EXPECT_EQ(cell.path, "0/2/1");
    EXPECT_EQ(cell.role, "AXCell");
    EXPECT_FALSE(result.root->truncated);
    EXPECT_EQ(result.roleHistogram(), (std::map<std::string, int>{{"AXCell", 6}, {"AXRow", 3}, {"AXWindow", 1}}));
}

TEST_F(AXTreeDumperTest, LimitsTruncateTheDump) {
    grid(10, 10);  // 111 nodes
    struct Case {
        const char* name;
        AXTreeDumper::Options options;
        int visited, maxDepth, rootChildren;
        bool byNodes, rootTruncated, firstRowTruncated;
    };
    const Case cases[] = {
        {"node cap", options(18, 400, 15, 20), 20, 2, 2, true, true, false},
        {"depth", options(1, 400, 15, 1000), 11, 1, 10, false, false, true},
        {"children per node", options(18, 3, 15, 1000), 13, 2, 3, false, true, true},
    };
    for (const auto& c : cases) {
        const auto result = AXTreeDumper::dump(42, redactor, c.options);
        ASSERT_TRUE(result.root) << c.name;
        EXPECT_EQ(result.nodesVisited, c.visited) << c.name;
        EXPECT_EQ(result.maxDepthReached, c.maxDepth) << c.name;
        EXPECT_EQ(result.stoppedByNodeBudget, c.byNodes) << c.name;
        EXPECT_FALSE(result.stoppedByTimeBudget) << c.name;
        EXPECT_EQ(result.root->childCount, 10) << c.name;
        EXPECT_EQ(result.root->children.size(), std::size_t(c.rootChildren)) << c.name;
        EXPECT_EQ(result.root->truncated, c.rootTruncated) << c.name;
        EXPECT_EQ(result.root->children.front().truncated, c.firstRowTruncated) << c.name;
        EXPECT_EQ(result.root->children.front().childCount, 10) << c.name;
    }
}

TEST_F(AXTreeDumperTest, TimeBudgetStopsASlowWalkOnTheClock) {
    grid(10, 10);
    ax->setCallCost(Seconds(0.1));  // roughly 1.3 s for each node read
    const auto start = clock->monotonicNow();
    const auto result = AXTreeDumper::dump(42, redactor, options(18, 400, 5, 20000));
    EXPECT_TRUE(result.stoppedByTimeBudget);
    EXPECT_FALSE(result.stoppedByNodeBudget);
    EXPECT_GT(result.nodesVisited, 2);
    EXPECT_LT(result.nodesVisited, 10);
    EXPECT_GE(result.elapsedSeconds, 5.0);
    EXPECT_LT(result.elapsedSeconds, 8.0);
    EXPECT_DOUBLE_EQ(result.elapsedSeconds, Seconds(clock->monotonicNow() - start).count());
}

TEST_F(AXTreeDumperTest, ReadsAndRedactsEachNode) {
    auto window = grid(0, 0);
    window->set("AXTitle", "My Song - Tracks").frame({{10, 20}, {800, 600}}).set("AXEnabled", true);
    window->onAction("AXRaise");
    auto mute = window->addChild(MemoryAXNode::make("AXCheckBox"));
    mute->set("AXDescription", "Mute").set("AXValue", 1.0).set("AXSubrole", "AXToggle");
    auto field = window->addChild(MemoryAXNode::make("AXTextField"));
    field->set("AXValue", "/Users/a/Song.logicx").set("AXIdentifier", "pathField");
    auto nameless = window->addChild(MemoryAXNode::make("AXGroup"));
    nameless->remove("AXRole");

    AXTreeDumper::Options withNames;
    const auto result = AXTreeDumper::dump(42, redactor, withNames);
    ASSERT_TRUE(result.root);
    const auto& root = *result.root;
    EXPECT_EQ(root.title, redactor.redactLabel("My Song - Tracks"));
    EXPECT_NE(root.title, "My Song - Tracks");
    EXPECT_EQ(root.frame, (std::vector<double>{10, 20, 800, 600}));
    EXPECT_EQ(root.enabled, true);
    EXPECT_EQ(root.selected, std::nullopt);
    EXPECT_EQ(root.actions, std::vector<std::string>{"AXRaise"});
    EXPECT_FALSE(root.attributeNames.empty());

    const auto& box = root.children.at(0);
    EXPECT_EQ(box.desc, "Mute");
    EXPECT_EQ(box.subrole, "AXToggle");
    EXPECT_EQ(box.valueType, "number");
    EXPECT_EQ(box.value, "1");
    const auto& text = root.children.at(1);
    EXPECT_EQ(text.valueType, "string");
    EXPECT_EQ(text.value, redactor.redactPath("/Users/a/Song.logicx"));
    EXPECT_EQ(text.identifier, "pathField");

    EXPECT_EQ(result.roleHistogram(),
              (std::map<std::string, int>{{"(nil)", 1}, {"AXCheckBox", 1}, {"AXTextField", 1}, {"AXWindow", 1}}));

    auto without = withNames;
    without.includeAttributeNames = false;
    EXPECT_TRUE(AXTreeDumper::dump(42, redactor, without).root->attributeNames.empty());
}

TEST(AXTreeDumpResultJson, KeysAndRoundTrip) {
    AXNode child;
    child.path = "0/0";
    child.desc = "Mute";
    AXNode root;
    root.path = "0";
    root.role = "AXWindow";
    root.frame = std::vector<double>{0, 0, 10.5, 20};
    root.childCount = 1;
    root.children = {child};
    AXTreeDumpResult result;
    result.root = root;
    result.nodesVisited = 2;
    result.elapsedSeconds = 0.25;

    const Json::Value json = result;
    EXPECT_FALSE(json.contains("error"));
    EXPECT_EQ(json["root"]["children"][0]["description"], "Mute");
    EXPECT_FALSE(json["root"]["children"][0].contains("desc"));
    EXPECT_FALSE(json["root"]["children"][0].contains("role"));
    EXPECT_EQ(json["root"]["children"][0]["actions"], Json::Value::array());
    EXPECT_EQ(json["root"]["truncated"], false);
    EXPECT_EQ(json.get<AXTreeDumpResult>(), result);

    auto missing = json;
    missing["root"].erase("childCount");
    EXPECT_THROW(missing.get<AXTreeDumpResult>(), Json::Value::exception);
    auto nulls = json;
    nulls["error"] = nullptr;
    nulls["root"]["title"] = nullptr;
    EXPECT_EQ(nulls.get<AXTreeDumpResult>(), result);
}

}  // namespace
}  // namespace tavrel
