#include "QVXCore/Logic/FolderExpander.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/UserActivity.h"
#include "HandBuiltLogicTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using FolderExpander::ClickResult;

constexpr int32_t logicPid = test::HandBuiltLogicTest::logicPid;
constexpr int32_t otherPid = test::HandBuiltLogicTest::otherPid;
constexpr int32_t namelessPid = 78;

InputEvent mouse(InputEventType type, ScreenPoint at, uint64_t flags = 0) {
    return ActionMarks::marked(InputEvent::mouse(type, at).withFlags(flags));
}

InputEvent option(uint16_t key, bool down) {
    return ActionMarks::marked(InputEvent::modifierChange(key, down ? ModifierFlag::option : 0));
}

// Logic's main window with a hand-built tracks header: track 1 a plain
// track, tracks 2 and 3 stacks; hit tests find the deepest element there.
class FolderExpanderTest : public test::HandBuiltLogicTest {
public:
    void SetUp() override {
        HandBuiltLogicTest::SetUp();
        auto window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks").frame(windowBounds);
        app->set("AXMainWindow", window->element());
        header = window->addChild(MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header").frame({{0, 100}, {300, 400}});
        for (int number = 1; number <= 3; ++number) {
            auto row = header->addChild(MemoryAXNode::make("AXLayoutItem"));
            row->set("AXDescription", "Track " + std::to_string(number) + " \u201CT" + std::to_string(number) + "\u201D")
                .frame(rowFrame(number));
            rows.push_back(row);
            if (number == 1) continue;
            auto triangle = row->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
            triangle->set("AXValue", 0).frame(triangleFrame(number));
            triangles.push_back(triangle);
        }
        logicWindow = server->addWindow(windowInfo(logicPid, windowBounds));
    }

    static ScreenRect rowFrame(int number) { return {{0, 100 + 32.0 * (number - 1)}, {300, 32}}; }
    static ScreenRect triangleFrame(int number) { return {{8, rowFrame(number).minY() + 10}, {12, 12}}; }
    static ScreenPoint centreOf(int number) {
        const auto f = triangleFrame(number);
        return {f.minX() + 6, f.minY() + 6};
    }

    AXElement triangle(int number) { return triangles.at(number - 2)->element(); }
    ClickResult click(int number, bool withOption = false) {
        return FolderExpander::click(triangle(number), logicPid, withOption);
    }

    const ScreenRect windowBounds{{0, 25}, {1000, 600}};
    MemoryAXNode::Ptr header;
    std::vector<MemoryAXNode::Ptr> rows, triangles;
    uint32_t logicWindow = 0;
};

TEST_F(FolderExpanderTest, AClickWaitsForStillnessThenClicksTheCentreMarkedAndPutsThePointerBack) {
    poster->recorder.setMouseLocation({500, 400});
    session->noteInput();
    EXPECT_EQ(click(2), ClickResult::clicked());

    const auto at = centreOf(2);
    EXPECT_EQ(poster->events(),
              (std::vector<InputEvent>{mouse(InputEventType::mouseMoved, at), mouse(InputEventType::leftMouseDown, at),
                                       mouse(InputEventType::leftMouseUp, at),
                                       mouse(InputEventType::mouseMoved, {500, 400})}));
    ASSERT_EQ(poster->seen.size(), 4u);
    const double first = poster->seen[0].at;
    EXPECT_GE(first, 0.6 - 1e-9);
    const double gaps[] = {0, 0.06, 0.10, 0.14};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(poster->seen[i].at - first, gaps[i], 1e-9) << i;
        EXPECT_TRUE(poster->seen[i].inAction) << i;
    }
    EXPECT_EQ(poster->recorder.mouseLocation(), (ScreenPoint{500, 400}));
    EXPECT_EQ(FolderExpander::open(triangle(3), logicPid, false), std::nullopt);
}

TEST_F(FolderExpanderTest, WithOptionTheButtonsCarryTheFlagAndBothOptionKeysAreReleased) {
    poster->recorder.setMouseLocation({500, 400});
    EXPECT_EQ(click(3, true), ClickResult::clicked());

    const auto at = centreOf(3);
    const uint64_t held = ModifierFlag::option;
    EXPECT_EQ(poster->events(),
              (std::vector<InputEvent>{mouse(InputEventType::mouseMoved, at),
                                       mouse(InputEventType::leftMouseDown, at, held),
                                       mouse(InputEventType::leftMouseUp, at, held), option(58, true),
                                       option(58, false), option(61, true), option(61, false),
                                       mouse(InputEventType::mouseMoved, {500, 400})}));
    ASSERT_EQ(poster->seen.size(), 8u);
    // After the release: 0.04 s, then 0.03 s after each key event and 0.1 s before reading the modifiers.
    EXPECT_NEAR(poster->seen[7].at - poster->seen[2].at, 0.04 + 4 * 0.03 + 0.1, 1e-9);
    for (const auto& s : poster->seen) EXPECT_TRUE(s.inAction);
    EXPECT_EQ(poster->recorder.modifierFlags() & ModifierFlag::option, 0u);
}

TEST_F(FolderExpanderTest, ReleasingOptionSaysWhetherOptionStillReadsHeld) {
    poster->recorder.setModifierFlags(ModifierFlag::option);
    EXPECT_TRUE(FolderExpander::releaseOption());
    EXPECT_EQ(poster->events().size(), 4u);

    poster->userHolds = ModifierFlag::option;  // the user's own finger on the key
    EXPECT_FALSE(FolderExpander::releaseOption());
}

struct RefusalCase {
    const char* name;
    void (*arrange)(FolderExpanderTest& t);
    const char* sentence;
};

class FolderExpanderRefusalTest : public FolderExpanderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FolderExpanderRefusalTest, SaysWhyAndPostsNothing) {
    GetParam().arrange(*this);
    EXPECT_EQ(click(2), ClickResult::refused(GetParam().sentence));
    EXPECT_TRUE(poster->events().empty());
    EXPECT_EQ(FolderExpander::open(triangle(2), logicPid, false), GetParam().sentence);
}

const RefusalCase refusals[] = {
    {"Esc", [](FolderExpanderTest&) { DriveStop::press(); }, "Stopped: you pressed Esc."},
    {"LogicStaysBehind",
     [](FolderExpanderTest& t) {
         t.app->set("AXFrontmost", false);
         t.app->onSet("AXFrontmost", [](const AXValue&) { return AXError::cannotComplete; });
     },
     "Logic could not be brought to the front."},
    {"NoFrame", [](FolderExpanderTest& t) { t.triangles[0]->remove("AXPosition"); },
     "The target has no usable position."},
    {"TwoPointsWide", [](FolderExpanderTest& t) { t.triangles[0]->frame({{8, 142}, {2, 12}}); },
     "The target has no usable position."},
    {"TwoPointsHigh", [](FolderExpanderTest& t) { t.triangles[0]->frame({{8, 142}, {12, 2}}); },
     "The target has no usable position."},
    {"NothingThere",
     [](FolderExpanderTest& t) { t.ax->setHitTest([](const auto&, AXPoint) { return MemoryAXNode::Ptr(); }); },
     "Nothing answers at that position (noValue)."},
    {"TheRowAnswers",
     [](FolderExpanderTest& t) {
         auto row = t.rows[1];
         t.ax->setHitTest([row](const auto&, AXPoint) { return row; });
     },
     "Something else (AXLayoutItem) is at the target's position. Not clicking."},
    {"AnAnswerWithoutARole",
     [](FolderExpanderTest& t) {
         auto row = t.rows[1];
         row->failRead("AXRole", AXError::cannotComplete);
         t.ax->setHitTest([row](const auto&, AXPoint) { return row; });
     },
     "Something else (?) is at the target's position. Not clicking."},
    {"AnotherApplicationsWindow",
     [](FolderExpanderTest& t) { t.server->addWindow(FolderExpanderTest::windowInfo(otherPid, {{0, 120}, {400, 100}})); },
     "The window of Sketchpad is over the target. Not clicking."},
    {"AWindowOfAnApplicationWithoutAName",
     [](FolderExpanderTest& t) {
         t.server->addWindow(FolderExpanderTest::windowInfo(namelessPid, {{0, 120}, {400, 100}}));
     },
     "The window of another app is over the target. Not clicking."},
    {"NoWindowAtAll", [](FolderExpanderTest& t) { t.server->removeWindow(t.logicWindow); },
     "The window of another app is over the target. Not clicking."},
};

INSTANTIATE_TEST_SUITE_P(Refusals, FolderExpanderRefusalTest, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderExpanderTest, ATooSmallTargetIsRefusedWithoutAHitTest) {
    int hitTests = 0;
    ax->setHitTest([&](const auto&, AXPoint) {
        ++hitTests;
        return triangles[0];
    });
    triangles[0]->frame({{8, 142}, {2, 12}});
    EXPECT_FALSE(click(2).wasClicked());
    EXPECT_EQ(hitTests, 0);
    triangles[0]->frame(triangleFrame(2));
    EXPECT_TRUE(click(2).wasClicked());
    EXPECT_EQ(hitTests, 1);
}

TEST_F(FolderExpanderTest, AClickThatCannotBePostedIsRefusedAndThePointerStillGoesBack) {
    poster->recorder.setMouseLocation({500, 400});
    poster->refuse = InputEventType::leftMouseDown;
    const auto result = click(2);
    EXPECT_EQ(result, ClickResult::refused("Could not create the click."));
    EXPECT_EQ(result.description(), "refused(\"Could not create the click.\")");
    EXPECT_EQ(ClickResult::clicked().description(), "clicked");
    EXPECT_EQ(poster->events(), (std::vector<InputEvent>{mouse(InputEventType::mouseMoved, centreOf(2)),
                                                         mouse(InputEventType::mouseMoved, {500, 400})}));
}

TEST_F(FolderExpanderTest, StacksAreTheRowsWithATriangleWithinThreeLevels) {
    // Track 4: a stack whose triangle reads neither open nor shut.
    auto row4 = header->addChild(MemoryAXNode::make("AXLayoutItem"));
    row4->set("AXDescription", "Track 4 \u201CT4\u201D");
    auto unreadable = row4->addChild(MemoryAXNode::make("AXGroup"))->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
    unreadable->failRead("AXValue", AXError::noValue);
    // Track 5: a triangle four levels down is not the row's.
    auto deep = header->addChild(MemoryAXNode::make("AXLayoutItem"));
    deep->set("AXDescription", "Track 5 \u201CT5\u201D");
    auto level = deep;
    for (int i = 0; i < 3; ++i) level = level->addChild(MemoryAXNode::make("AXGroup"));
    level->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
    // Not a track row at all.
    header->addChild(MemoryAXNode::make("AXButton"))->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
    triangles[1]->set("AXValue", 1);  // track 3 is open

    auto numbers = [](const std::vector<FolderExpander::Folder>& list) {
        std::vector<int64_t> out;
        for (const auto& f : list) out.push_back(f.number);
        return out;
    };
    const auto all = FolderExpander::folders(header->element(), false);
    EXPECT_EQ(numbers(all), (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(all[0].triangle, triangle(2));
    EXPECT_EQ(all[2].triangle, unreadable->element());
    EXPECT_EQ(numbers(FolderExpander::folders(header->element(), true)), (std::vector<int64_t>{2, 4}));
}

TEST_F(FolderExpanderTest, WithoutATrackListNothingIsOpenedAndEmptyRecordsNeedNoClosing) {
    header->set("AXDescription", "Tracks header (old)");
    const auto record = FolderExpander::openAll(logicPid, 3, 0.2);
    EXPECT_EQ(record, (FolderExpander::Record{{}, {"Track list not found."}, std::nullopt}));
    EXPECT_EQ(FolderExpander::openAll(logicPid, 0, 0.2), FolderExpander::Record{});

    FolderExpander::Record empty;
    FolderExpander::close(empty, logicPid, 0.2);
    EXPECT_EQ(empty.restored, true);
    FolderExpander::Record none;
    FolderExpander::undo(none, logicPid, 0.2);
    EXPECT_EQ(none.restored, true);
    EXPECT_TRUE(poster->events().empty());
}

}  // namespace
}  // namespace tavrel
