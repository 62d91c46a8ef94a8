#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripReader.h"

#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace platform;
namespace CSP = ChannelStripPresets;

MemoryAXNode::Ptr node(const MemoryAXNode::Ptr& parent, std::string role, std::string title = {}) {
    auto child = parent->addChild(MemoryAXNode::make(std::move(role)));
    if (!title.empty()) child->set("AXTitle", std::move(title));
    return child;
}

MemoryAXNode::Ptr settingButton(const MemoryAXNode::Ptr& parent, double x, double y) {
    auto button = node(parent, "AXButton");
    button->set("AXHelp", "Setting button: opens the settings").frame({{x, y}, {80, 18}});
    return button;
}

class ChannelStripSearchTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app = ax->addApplication(77);
    MemoryAXNode::Ptr window = node(app, "AXWindow");
};

TEST_F(ChannelStripSearchTest, CollectVisitsWithinItsBudgetOuterMatchesFirst) {
    auto outer = node(window, "AXGroup", "match");
    auto inner = node(outer, "AXGroup", "match");
    node(window, "AXGroup", "match");
    const auto titled = [](const AXElement& e) { return e.copyAttribute("AXTitle").has_value(); };
    EXPECT_TRUE(CSP::collect(window->element(), 0, titled).empty());
    EXPECT_TRUE(CSP::collect(outer->element(), 1, titled) == std::vector{outer->element()});
    const auto all = CSP::collect(window->element(), 100, titled);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], outer->element());
    EXPECT_EQ(all[1], inner->element());
    // Three visits: the window, the outer group, the inner one.
    EXPECT_EQ(CSP::collect(window->element(), 3, titled).size(), 2u);
}

TEST_F(ChannelStripSearchTest, TheSettingButtonIsTheLeftOfALevelPair) {
    struct Case {
        std::vector<std::pair<double, double>> buttons;  // left, top
        std::optional<std::size_t> answer;
    };
    const Case cases[] = {
        {{{400, 102}, {100, 100}}, 1},           // 2 points apart in height: the left
        {{{100, 100}, {400, 105}}, std::nullopt},  // 5 points: none
        {{{100, 100}, {130, 100}}, std::nullopt},  // not 40 points apart across
        {{{100, 100}, {400, 100}, {700, 100}}, std::nullopt},  // the mixer's too
        {{{100, 100}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto holder = node(window, "AXGroup");
        std::vector<MemoryAXNode::Ptr> made;
        for (const auto& [x, y] : c.buttons) made.push_back(settingButton(holder, x, y));
        const auto found = CSP::settingButton(window->element());
        if (c.answer)
            EXPECT_EQ(found, made[*c.answer]->element());
        else
            EXPECT_EQ(found, std::nullopt) << c.buttons.size();
        holder->destroy();
    }
}

TEST_F(ChannelStripSearchTest, MenuTitlesMatchWithoutEllipsisCaseOrCurlyApostrophe) {
    auto menu = node(window, "AXMenu");
    auto save = node(menu, "AXMenuItem", "SAVE CHANNEL STRIP SETTING AS...");
    auto mine = node(menu, "AXMenuItem", "Vocal\u2019s Chain");
    EXPECT_TRUE(CSP::titleMatches(save->element(), "Save Channel Strip Setting as\u2026"));
    EXPECT_TRUE(CSP::titleMatches(mine->element(), "Vocal's Chain"));
    EXPECT_FALSE(CSP::titleMatches(menu->element(), "Save Channel Strip Setting as\u2026"));

    // A folder at two depths leads to the items under both.
    auto deep = node(node(menu, "AXMenuItem", "Other"), "AXMenu");
    for (const auto& holder : {menu, deep}) {
        auto folder = node(node(holder, "AXMenuItem", "Tavrel"), "AXMenu");
        node(folder, "AXMenuItem", "Glue");
    }
    EXPECT_EQ(CSP::menuItems(menu->element(), {"Tavrel", "Glue"}).size(), 2u);
    EXPECT_TRUE(CSP::menuItems(menu->element(), {}).empty());
    EXPECT_EQ(CSP::openMenu(window->element()), menu->element());
    EXPECT_EQ(CSP::allMenuItems(menu->element(), 100).size(), 7u);
}

TEST_F(ChannelStripSearchTest, PluginEntriesUnderRecentArePassedOverAndStereoIsPreferred) {
    auto menu = node(window, "AXMenu");
    auto recent = node(node(menu, "AXMenuItem", "Recent"), "AXMenu");
    node(recent, "AXMenuItem", "Compressor");
    EXPECT_EQ(LogicStrip::findPluginItem("Compressor", std::nullopt, menu->element()), std::nullopt);
    EXPECT_EQ(LogicStrip::menuPath(recent->children().front()->element()),
              (std::vector<std::string>{"Recent", "Compressor"}));

    const std::vector<std::pair<std::vector<std::string>, std::string>> formats{
        {{"Mono", "Mono to Stereo", "Stereo"}, "Stereo"}, {{"Mono to Stereo", "Mono"}, "Mono"}, {{"5.1", "7.1"}, "5.1"}};
    for (const auto& [titles, wanted] : formats) {
        auto item = node(menu, "AXMenuItem", "Echo");
        auto sub = node(item, "AXMenu");
        for (const auto& title : titles) node(sub, "AXMenuItem", title);
        const auto chosen = LogicStrip::channelFormatItem(item->element());
        EXPECT_EQ(chosen.copyAttribute("AXTitle")->as<std::string>() ? *chosen.copyAttribute("AXTitle")->as<std::string>()
                                                                      : "",
                  wanted);
        item->destroy();
    }
}

TEST_F(ChannelStripSearchTest, NamesOnTheStripStandForTheTrackOnlyWhenLongEnough) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Lead Vocal", "Lead\u2026", true},        {"Lead Vocal", "Lead", false},
        {"Lead Vocal Double", "Lead Voc\u2026", true}, {"Lead Vocal Double", "Lead Vocal", true},
        {"Bass DI", "Bass", false},                {"Bass DI", "Bass...", true},
        {"Bass DI", "Bass DI", true},
    };
    for (const auto& [name, shown, stands] : cases) EXPECT_EQ(LogicStrip::nameMatches(name, shown), stands) << shown;

    EXPECT_FALSE(LogicStrip::holdsPlugins({"Compressor", "Channel E\u2026"}, {"Channel EQ", "Compressor"}, {}));
    EXPECT_TRUE(LogicStrip::holdsPlugins({"Compressor", "Channel EQ"}, {"Channel EQ", "Compressor"}, {}));
    EXPECT_TRUE(LogicStrip::holdsPlugins({"A"}, {}, {"B"}));
    EXPECT_FALSE(LogicStrip::holdsPlugins({}, {}, {"B"}));
}

TEST_F(ChannelStripSearchTest, PressKeyWaitsForTheUserToBeStill) {
    test::SimulatedLogicTest::resetLogicState();
    auto poster = std::make_shared<RecordingEventPoster>();
    setEventPoster(poster);
    UserActivity::noteInput(clock->monotonicNow());
    clock->schedule(Seconds{0.3}, [] { UserActivity::noteInput(platform::clock().monotonicNow()); });
    const double before = clock->elapsed().count();
    CSP::pressKey(CSP::gKey, ModifierFlag::command | ModifierFlag::shift);
    const auto events = poster->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keyCode, CSP::gKey);
    EXPECT_EQ(events[0].flags, ModifierFlag::command | ModifierFlag::shift);
    // Still from 0.3 s on: nothing before 0.9 s.
    EXPECT_GE(clock->elapsed().count() - before, 0.9);
    EXPECT_TRUE(CSP::releaseModifiers());
    resetEventPoster();
    test::SimulatedLogicTest::resetLogicState();
}

}  // namespace
}  // namespace tavrel
