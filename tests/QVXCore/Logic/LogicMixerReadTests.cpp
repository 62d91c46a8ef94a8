#include "QVXCore/Logic/LogicMixer.h"

#include "LogicMixerTestTrees.h"
#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using LogicMixer::Channel;
using LogicMixer::Reading;
using test::TestMixer;
using test::TestStrip;
using Node = MemoryAXNode::Ptr;

constexpr int32_t pid = TestMixer::pid;

std::vector<TestStrip> numberedStrips(int count) {
    std::vector<TestStrip> out;
    for (int i = 1; i <= count; ++i) out.push_back({"Ch " + std::to_string(i), {"Plug " + std::to_string(i)}});
    return out;
}

std::vector<Channel> numberedChannels(int count) {
    std::vector<Channel> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({i - 1, "Ch " + std::to_string(i), {"Plug " + std::to_string(i)}});
    return out;
}

class LogicMixerTest : public test::HandMixerTest {
public:
    std::optional<AXElement> area() { return LogicMixer::mixerArea(pid); }
};

// --- Finding the mixer -------------------------------------------------------

Node layoutArea(int strips, const std::string& description = "Mixer", const std::string& role = "AXLayoutArea") {
    auto area = MemoryAXNode::make(role);
    area->set("AXDescription", description);
    for (int i = 0; i < strips; ++i) area->addChild(MemoryAXNode::make("AXLayoutItem"));
    return area;
}

// Hangs `node` `depth` levels below the window (1: a child of the window).
Node hangAt(const Node& window, int depth, Node node) {
    Node parent = window;
    for (int level = 1; level < depth; ++level) parent = parent->addChild(MemoryAXNode::make("AXGroup"));
    return parent->addChild(std::move(node));
}

struct AreaCase {
    const char* name;
    // Builds under the window; gives the areas in the order they were made.
    std::function<std::vector<Node>(const Node& window)> build;
    std::optional<std::size_t> expected;  // which of them is the mixer
};

TEST_F(LogicMixerTest, TheMixerAreaIsTheLayoutAreaWithMostStripsWithinTheWalksBounds) {
    const std::vector<AreaCase> cases{
        {"two strips are not a mixer", [](const Node& w) { return std::vector{hangAt(w, 2, layoutArea(2))}; },
         std::nullopt},
        {"three strips are", [](const Node& w) { return std::vector{hangAt(w, 2, layoutArea(3))}; }, 0},
        {"the one with more strips",
         [](const Node& w) { return std::vector{hangAt(w, 1, layoutArea(3)), hangAt(w, 3, layoutArea(5))}; }, 1},
        {"a tie goes to the first met",
         [](const Node& w) { return std::vector{hangAt(w, 3, layoutArea(4)), hangAt(w, 1, layoutArea(4))}; }, 0},
        {"only a layout area", [](const Node& w) { return std::vector{hangAt(w, 1, layoutArea(5, "Mixer", "AXGroup"))}; },
         std::nullopt},
        {"described exactly Mixer", [](const Node& w) { return std::vector{hangAt(w, 1, layoutArea(5, "mixer"))}; },
         std::nullopt},
        {"depth 8 is walked", [](const Node& w) { return std::vector{hangAt(w, 8, layoutArea(3))}; }, 0},
        {"depth 9 is not", [](const Node& w) { return std::vector{hangAt(w, 9, layoutArea(3))}; }, std::nullopt},
        {"a found area is not entered",
         [](const Node& w) {
             auto outer = hangAt(w, 1, layoutArea(3));
             return std::vector{outer, outer->addChild(layoutArea(6))};
         },
         0},
        {"the 8000th element is the last examined",
         [](const Node& w) {
             for (int i = 0; i < 7998; ++i) w->addChild(MemoryAXNode::make("AXStaticText"));
             return std::vector{w->addChild(layoutArea(3))};
         },
         0},
        {"the 8001st is not",
         [](const Node& w) {
             for (int i = 0; i < 7999; ++i) w->addChild(MemoryAXNode::make("AXStaticText"));
             return std::vector{w->addChild(layoutArea(3))};
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ax->removeApplication(pid);
        auto app = ax->addApplication(pid);
        auto window = app->addChild(MemoryAXNode::make("AXWindow"));
        app->set("AXMainWindow", window->element());
        const auto areas = c.build(window);
        const auto found = LogicMixer::mixerArea(pid);
        if (!c.expected) {
            EXPECT_EQ(found, std::nullopt);
        } else {
            EXPECT_EQ(found, areas.at(*c.expected)->element());
        }
    }
}

TEST_F(LogicMixerTest, WithoutAMainWindowThereIsNoMixer) {
    ax->addApplication(pid);
    EXPECT_EQ(area(), std::nullopt);
    EXPECT_EQ(LogicMixer::read(pid), std::nullopt);
}

TEST_F(LogicMixerTest, TheMixerButtonIsTheCheckBoxDescribedMixer) {
    auto app = ax->addApplication(pid);
    auto window = app->addChild(MemoryAXNode::make("AXWindow"));
    hangAt(window, 2, MemoryAXNode::make("AXButton"))->set("AXDescription", "Mixer");
    auto box = hangAt(window, 4, MemoryAXNode::make("AXCheckBox"));
    box->set("AXDescription", "Mixer");
    EXPECT_EQ(LogicMixer::findMixerButton(window->element()), box->element());

    box->set("AXDescription", "Editors");
    EXPECT_EQ(LogicMixer::findMixerButton(window->element()), std::nullopt);
}

// --- Showing and hiding ------------------------------------------------------

TEST_F(LogicMixerTest, ShowingAMixerAlreadyShownPressesNothing) {
    TestMixer mixer(*ax, *poster, numberedStrips(4));
    EXPECT_EQ(LogicMixer::show(pid), false);
    EXPECT_EQ(mixer.buttonPresses, 0);
}

TEST_F(LogicMixerTest, ShowingPressesTheButtonAndWaitsForTheMixer) {
    TestMixer::Options options;
    options.showing = false;
    options.appearDelay = Seconds{0.4};
    TestMixer mixer(*ax, *poster, numberedStrips(4), options);

    EXPECT_EQ(LogicMixer::show(pid), true);
    EXPECT_EQ(mixer.buttonPresses, 1);
    EXPECT_NEAR(clock->elapsed().count(), 0.45, 1e-6);  // the third check sees it

    LogicMixer::hideIfShown(false, pid);
    EXPECT_TRUE(mixer.showing());
    LogicMixer::hideIfShown(true, pid);
    EXPECT_FALSE(mixer.showing());
    EXPECT_EQ(mixer.buttonPresses, 2);
    LogicMixer::hide(pid);  // hidden already: nothing to press
    EXPECT_EQ(mixer.buttonPresses, 2);
}

TEST_F(LogicMixerTest, AMixerThatNeverAppearsOrNoButtonCannotBeShown) {
    {
        TestMixer::Options options;
        options.showing = false;
        options.appearDelay = std::nullopt;
        TestMixer mixer(*ax, *poster, numberedStrips(4), options);
        EXPECT_EQ(LogicMixer::show(pid), std::nullopt);
        EXPECT_EQ(mixer.buttonPresses, 1);
        EXPECT_NEAR(clock->elapsed().count(), 15 * 0.15, 1e-6);
    }
    ax->removeApplication(pid);
    TestMixer::Options options;
    options.showing = false;
    options.hasButton = false;
    TestMixer mixer(*ax, *poster, numberedStrips(4), options);
    EXPECT_EQ(LogicMixer::show(pid), std::nullopt);
}

TEST_F(LogicMixerTest, TheButtonIsPressedOnlyOnceTheUserIsStillAndAsOneOwnAction) {
    TestMixer::Options options;
    options.showing = false;
    TestMixer mixer(*ax, *poster, numberedStrips(4), options);
    std::optional<double> pressedAt;
    bool inAction = false;
    mixer.button->onAction("AXPress", [&] {
        pressedAt = clock->elapsed().count();
        inAction = !UserActivity::noteSampledInput(clock->monotonicNow());
        mixer.holder->addChild(mixer.area);
        return AXError::success;
    });
    session->noteInput();
    EXPECT_EQ(LogicMixer::show(pid), true);
    ASSERT_TRUE(pressedAt);
    EXPECT_GE(*pressedAt, 0.6 - 1e-9);
    EXPECT_TRUE(inAction);
}

// --- Strips and slots --------------------------------------------------------

TEST_F(LogicMixerTest, SlotsAreTheGroupsWithAnOpenChildNamedByTheirDescription) {
    TestMixer mixer(*ax, *poster, {{"Bass", {"Chorus", "Amp", "Chorus"}}, {"Keys", {}}, {"", {"EQ"}}});
    const auto a = area();
    ASSERT_TRUE(a);
    const auto strips = LogicMixer::strips(*a);
    ASSERT_EQ(strips.size(), 3u);

    // The strip's own "open" button and its trailing empty slot are no slots.
    EXPECT_EQ(LogicMixer::slotNames(strips[0]), (std::vector<std::string>{"Chorus", "Amp", "Chorus"}));
    EXPECT_EQ(LogicMixer::slotGroups(strips[1]).size(), 0u);
    EXPECT_TRUE(LogicMixer::isLoaded(strips[1]));

    const auto groups = LogicMixer::slotGroups(strips[0]);
    EXPECT_EQ(LogicMixer::slotNamed(groups, "Chorus"), mixer.slot(0, 0).group->element());
    EXPECT_EQ(LogicMixer::slotNamed(groups, "Amp"), mixer.slot(0, 1).group->element());
    EXPECT_EQ(LogicMixer::slotNamed(groups, "Flanger"), std::nullopt);

    mixer.slot(0, 1).group->failRead("AXDescription", AXError::cannotComplete);
    EXPECT_EQ(LogicMixer::slotNames(strips[0]), (std::vector<std::string>{"Chorus", "", "Chorus"}));
    EXPECT_EQ(LogicMixer::slotNamed(LogicMixer::slotGroups(strips[0]), ""), std::nullopt);

    mixer.slot(0, 2).open->removeFromParent();  // an emptied slot
    EXPECT_EQ(LogicMixer::slotGroups(strips[0]).size(), 2u);

    EXPECT_EQ(LogicMixer::strip(*a, 1, "Keys"), strips[1]);
    EXPECT_EQ(LogicMixer::strip(*a, 1, "Bass"), std::nullopt);
    EXPECT_EQ(LogicMixer::strip(*a, 3, "Keys"), std::nullopt);
    EXPECT_EQ(LogicMixer::strip(*a, -1, "Keys"), std::nullopt);
    EXPECT_EQ(LogicMixer::strip(*a, 2, ""), std::nullopt);  // no description never matches
    EXPECT_EQ(LogicMixer::firstStripX(*a), 100.0);
}

TEST_F(LogicMixerTest, AStripIsFullyVisibleWithinAPointOfTheMixersEdges) {
    const AXRect mixer{{100, 0}, {500, 10}};
    const struct {
        double left, width;
        bool visible;
    } cases[] = {{100, 80, true}, {99, 80, true}, {98.9, 80, false}, {521, 80, true}, {521.1, 80, false},
                 {0, 80, false},  {550, 80, false}};
    for (const auto& c : cases)
        EXPECT_EQ(LogicMixer::isFullyVisible({{c.left, 0}, {c.width, 10}}, mixer), c.visible) << c.left;
}

// --- Scrolling ---------------------------------------------------------------

TEST_F(LogicMixerTest, AScrollMovesThePointerOverTheMixerTurnsTheWheelAndPutsThePointerBack) {
    TestMixer mixer(*ax, *poster, numberedStrips(12));
    poster->setMouseLocation({20, 30});
    session->noteInput();
    std::vector<std::pair<double, bool>> seen;  // when, inside an action
    poster->setHandler([&](const InputEvent& event) {
        seen.emplace_back(clock->elapsed().count(), !UserActivity::noteSampledInput(clock->monotonicNow()));
        if (event.type == InputEventType::scrollWheel) mixer.wheelDeltas.push_back(event.scrollHorizontal);
    });

    LogicMixer::scroll(-120, *area());

    const ScreenPoint over{350, 360};
    EXPECT_EQ(poster->events(),
              (std::vector<InputEvent>{
                  ActionMarks::marked(InputEvent::mouse(InputEventType::mouseMoved, over)),
                  ActionMarks::marked(InputEvent::scroll(ScrollUnit::pixel, 0, -120, over)),
                  ActionMarks::marked(InputEvent::mouse(InputEventType::mouseMoved, {20, 30})),
              }));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GE(seen[0].first, 0.6 - 1e-9);  // after the user's stillness
    EXPECT_NEAR(seen[1].first - seen[0].first, 0.03, 1e-9);
    EXPECT_NEAR(seen[2].first - seen[1].first, 0.03, 1e-9);
    for (const auto& s : seen) EXPECT_TRUE(s.second);
}

TEST_F(LogicMixerTest, ScrollingToAPositionStopsWithinAPointAndStepsAtMost2000Pixels) {
    TestMixer::Options options;
    options.stripWidth = 100;
    TestMixer mixer(*ax, *poster, numberedStrips(60), options);
    const auto a = area();
    LogicMixer::scrollTo(*a, -4400.5);
    EXPECT_EQ(mixer.wheelDeltas, (std::vector<int32_t>{-2000, -2000, -500}));
    EXPECT_EQ(LogicMixer::firstStripX(*a), -4400.0);

    mixer.wheelDeltas.clear();
    LogicMixer::scrollTo(*a, -4399.2);  // within a point: stays
    EXPECT_TRUE(mixer.wheelDeltas.empty());
}

// --- Reading -----------------------------------------------------------------

TEST_F(LogicMixerTest, AReadScrollsThroughEveryStripAndBackToWhereItStood) {
    TestMixer::Options options;
    options.loadDelay = Seconds{0.2};  // strips coming into view load a moment later
    TestMixer mixer(*ax, *poster, numberedStrips(20), options);

    const auto reading = LogicMixer::read(pid);

    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->channels, numberedChannels(20));
    EXPECT_EQ(reading->unreadable, 0);
    EXPECT_EQ(mixer.offset(), 0);
    // Each scroll brings the first unread strip 8 points inside the left
    // edge, never further than 85% of the mixer's width; the last scroll
    // takes it back.
    ASSERT_GE(mixer.wheelDeltas.size(), 3u);
    EXPECT_EQ(mixer.wheelDeltas.front(), -425);  // strip 7 stood at 580: 472 capped
    for (std::size_t i = 0; i + 1 < mixer.wheelDeltas.size(); ++i) EXPECT_LE(std::abs(mixer.wheelDeltas[i]), 425);
    EXPECT_EQ(mixer.wheelDeltas.back(), 20 * 80 - 500);
}

TEST_F(LogicMixerTest, AReadRecordsStripsInTheOrderOfTheMixerWithTheirNamesAndSlots) {
    TestMixer mixer(*ax, *poster,
                    {{"Kick", {"EQ", "Comp"}}, {"", {"Amp"}}, {"Bass", {}}, {"Vox", {"DeEss", "EQ", "Verb"}}});
    const auto reading = LogicMixer::read(pid);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->channels, (std::vector<Channel>{{0, "Kick", {"EQ", "Comp"}},
                                                       {1, "", {"Amp"}},
                                                       {2, "Bass", {}},
                                                       {3, "Vox", {"DeEss", "EQ", "Verb"}}}));
    EXPECT_EQ(reading->unreadable, 0);
    EXPECT_TRUE(mixer.wheelDeltas.empty());  // all on screen: no scroll
}

TEST_F(LogicMixerTest, AStripThatNeverLoadsCountsAsUnreadAndTheOthersAreRead) {
    TestMixer mixer(*ax, *poster, numberedStrips(12));
    mixer.neverLoads(8);
    const auto reading = LogicMixer::read(pid);
    ASSERT_TRUE(reading);
    auto expected = numberedChannels(12);
    expected.erase(expected.begin() + 8);
    EXPECT_EQ(reading->channels, expected);
    EXPECT_EQ(reading->unreadable, 1);
    EXPECT_EQ(mixer.offset(), 0);
}

TEST_F(LogicMixerTest, AnUnreadStripStandingExactlyAtTheInsetIsNudgedBy40Pixels) {
    TestMixer::Options options;
    options.inset = 8;
    TestMixer mixer(*ax, *poster, numberedStrips(10), options);
    mixer.neverLoads(0);
    (void)LogicMixer::read(pid);
    ASSERT_FALSE(mixer.wheelDeltas.empty());
    EXPECT_EQ(mixer.wheelDeltas.front(), -40);
}

TEST_F(LogicMixerTest, AMixerThatNoLongerMovesEndsTheReadAfterThreeStalledScrolls) {
    TestMixer mixer(*ax, *poster, numberedStrips(12));
    mixer.setScrollable(false);
    const auto reading = LogicMixer::read(pid);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->channels, numberedChannels(6));  // what was on screen
    EXPECT_EQ(reading->unreadable, 6);
    EXPECT_EQ(mixer.wheels, 3);  // and no scroll back: the first strip never moved
}

TEST_F(LogicMixerTest, EscDuringAReadEndsItCollectsWhatIsOnScreenAndScrollsBack) {
    TestMixer mixer(*ax, *poster, numberedStrips(20));
    mixer.onWheel = [&] {
        if (mixer.wheels == 2) DriveStop::press();  // while the second scroll settles
    };

    const auto reading = LogicMixer::read(pid);

    ASSERT_TRUE(reading);
    // Strips 1-6, then 6-11, then what the second scroll showed: 12-16.
    EXPECT_EQ(reading->channels, numberedChannels(16));
    EXPECT_EQ(reading->unreadable, 4);
    EXPECT_EQ(mixer.wheelDeltas, (std::vector<int32_t>{-425, -425, 850}));
    EXPECT_EQ(mixer.offset(), 0);
}

}  // namespace
}  // namespace tavrel
