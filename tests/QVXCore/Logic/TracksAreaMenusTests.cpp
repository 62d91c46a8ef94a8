#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Logic/TracksAreaMenus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace tavrel::test {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::MemoryAXNode;
using platform::Seconds;
using TracksAreaMenus::Anchor;
using ::testing::ElementsAre;
using Node = MemoryAXNode::Ptr;

constexpr int32_t pid = 5150;

Node make(const std::string& role, const std::string& title = {}) {
    auto node = MemoryAXNode::make(role);
    if (!title.empty()) node->set("AXTitle", title);
    return node;
}

class TracksAreaMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        TracksAreaMenus::resetForTests();
        app = ax->addApplication(pid);
        window = app->addChild(make("AXWindow"));
        app->set("AXMainWindow", window->element());
    }
    void TearDown() override { TracksAreaMenus::resetForTests(); }

    double elapsed() const { return clock->elapsed().count(); }

    // A menu button whose AXPress shows a menu of `items` as its child
    // after `delay`; AXCancel on the menu closes it.
    Node menuButton(const Node& parent, const std::string& title, std::vector<std::string> items = {"One", "Two"},
                    double delay = 0) {
        auto button = parent->addChild(make("AXMenuButton", title));
        button->onAction("AXPress", [this, button, items, delay] {
            clock->schedule(Seconds(delay), [this, button, items] { openMenu(button, items); });
            return AXError::success;
        });
        return button;
    }
    Node openMenu(const Node& owner, const std::vector<std::string>& items) {
        auto menu = owner->addChild(make("AXMenu"));
        for (const auto& title : items) menu->addChild(make("AXMenuItem", title))->onAction("AXPress");
        menu->onAction("AXCancel", [menu] {
            menu->destroy();
            return AXError::success;
        });
        return menu;
    }

    platform::ScopedMemoryAccessibility ax;
    platform::ScopedManualClock clock;
    Node app, window;
};

TEST_F(TracksAreaMenusTest, TitlesAreComparedInTheirNormalForm) {
    struct Case {
        std::optional<std::string> title, description;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"Functions\u2026", std::nullopt, "functions"},
        {" \tFUNCTIONS \u2026 ", std::nullopt, "functions"},
        {"Don\u2019t Save", std::nullopt, "don't save"},
        {"Edit...", std::nullopt, "edit"},
        {"Edit....", std::nullopt, "edit."},
        {"View\n", std::nullopt, "view\n"},
        {std::nullopt, "Edit", "edit"},
        {"View", "Edit", "view"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto node = make("AXMenuButton");
        if (c.title) node->set("AXTitle", *c.title);
        if (c.description) node->set("AXDescription", *c.description);
        window->addChild(node);
        EXPECT_EQ(TracksAreaMenus::normalisedTitle(node->element()), c.expected) << c.title.value_or("-");
    }
    EXPECT_EQ(TracksAreaMenus::rawValue(Anchor::button), "button");
    EXPECT_EQ(TracksAreaMenus::rawValue(Anchor::application), "application");
    EXPECT_EQ(TracksAreaMenus::rawValue(Anchor::focus), "focus");
}

// --- Finding the buttons ------------------------------------------------------

TEST_F(TracksAreaMenusTest, ButtonsAreFoundByTitleAndRoleOnly) {
    auto bar = window->addChild(make("AXGroup"));
    auto functions = bar->addChild(make("AXMenuButton", "Functions\u2026"));
    auto edit = bar->addChild(make("AXPopUpButton"));
    edit->set("AXDescription", "EDIT");
    // Inside a button, and a second Edit after the first: neither is taken.
    functions->addChild(make("AXMenuButton", "View"));
    bar->addChild(make("AXMenuButton", "Edit"));
    // Not a button role.
    bar->addChild(make("AXButton", "View"));
    auto deep = window->addChild(make("AXGroup"));
    for (int level = 2; level < 18; ++level) deep = deep->addChild(make("AXGroup"));
    auto view = deep->addChild(make("AXMenuButton", "View"));  // depth 18

    const auto buttons = TracksAreaMenus::findAnchor(pid);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons.at("Functions"), functions->element());
    EXPECT_EQ(buttons.at("Edit"), edit->element());
    EXPECT_EQ(buttons.at("View"), view->element());

    // One level deeper is out of reach.
    TracksAreaMenus::resetForTests();
    deep->addChild(make("AXGroup"))->addChild(view);
    EXPECT_EQ(TracksAreaMenus::findAnchor(pid).count("View"), 0u);
}

TEST_F(TracksAreaMenusTest, TheCacheIsReusedOnlyWhileEveryButtonChecksOut) {
    auto group = window->addChild(make("AXGroup"));
    auto edit = group->addChild(make("AXMenuButton", "Edit"));
    auto view = group->addChild(make("AXMenuButton", "View"));
    ASSERT_EQ(TracksAreaMenus::findAnchor(pid).size(), 2u);
    const int oneWalk = group->callCount();
    ASSERT_GT(oneWalk, 0);

    EXPECT_EQ(TracksAreaMenus::findAnchor(pid).size(), 2u);
    EXPECT_EQ(group->callCount(), oneWalk) << "cached: no walk";

    // A retitled button makes it walk again and find the new state.
    edit->set("AXTitle", "Region");
    EXPECT_EQ(TracksAreaMenus::findAnchor(pid).size(), 1u);
    EXPECT_EQ(group->callCount(), 2 * oneWalk);

    // A role that no longer reads does too.
    edit->set("AXTitle", "Edit");
    TracksAreaMenus::resetForTests();
    ASSERT_EQ(TracksAreaMenus::findAnchor(pid).size(), 2u);
    view->failRead("AXRole", AXError::cannotComplete);
    const int before = group->callCount();
    EXPECT_EQ(TracksAreaMenus::findAnchor(pid).size(), 1u);
    EXPECT_GT(group->callCount(), before);

    // Without a main window: an empty answer, and the cache stays.
    view->failRead("AXRole", AXError::success);
    TracksAreaMenus::resetForTests();
    ASSERT_EQ(TracksAreaMenus::findAnchor(pid).size(), 2u);
    edit->set("AXTitle", "Changed");
    app->remove("AXMainWindow");
    window->removeFromParent();
    EXPECT_TRUE(TracksAreaMenus::findAnchor(pid).empty());
    edit->set("AXTitle", "Edit");
    const int cached = group->callCount();
    EXPECT_EQ(TracksAreaMenus::findAnchor(pid).size(), 2u);
    EXPECT_EQ(group->callCount(), cached) << "the earlier map was still cached";

    // Another process is never served from this one's cache.
    EXPECT_TRUE(TracksAreaMenus::findAnchor(pid + 1).empty());
}

TEST_F(TracksAreaMenusTest, ConcurrentCallersShareOneWalk) {
    auto group = window->addChild(make("AXGroup"));
    group->addChild(make("AXMenuButton", "Functions"));
    group->addChild(make("AXMenuButton", "Edit"));
    group->addChild(make("AXMenuButton", "View"));
    std::vector<std::thread> threads;
    std::vector<std::size_t> sizes(4);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back([&, i] { sizes[i] = TracksAreaMenus::findAnchor(pid).size(); });
    for (auto& thread : threads) thread.join();
    EXPECT_THAT(sizes, ElementsAre(3u, 3u, 3u, 3u));
    const int calls = group->callCount();
    TracksAreaMenus::resetForTests();
    TracksAreaMenus::findAnchor(pid);
    EXPECT_EQ(group->callCount(), 2 * calls) << "the four callers walked the group once";
}

// --- Open menus ---------------------------------------------------------------

TEST_F(TracksAreaMenusTest, AnOpenMenuIsFoundWithWhereItWas) {
    auto button = window->addChild(make("AXMenuButton", "Edit"));
    EXPECT_FALSE(TracksAreaMenus::findOpenMenu(button->element(), pid).has_value());

    // Focus: the focused element and up to three of its ancestors.
    auto menu = window->addChild(make("AXMenu"));
    auto inner = menu->addChild(make("AXGroup"))->addChild(make("AXGroup"))->addChild(make("AXMenuItem"));
    app->set("AXFocusedUIElement", inner->element());
    auto found = TracksAreaMenus::findOpenMenu(button->element(), pid);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->anchor, Anchor::focus);
    EXPECT_EQ(found->menu, menu->element());
    app->set("AXFocusedUIElement", inner->addChild(make("AXStaticText"))->element());
    EXPECT_FALSE(TracksAreaMenus::findOpenMenu(button->element(), pid).has_value()) << "five elements up";

    // The application's own children come before the focus.
    auto appMenu = app->addChild(make("AXMenu"));
    found = TracksAreaMenus::findOpenMenu(button->element(), pid);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->anchor, Anchor::application);
    EXPECT_EQ(found->menu, appMenu->element());

    // The button's own child comes first.
    auto own = button->addChild(make("AXMenu"));
    found = TracksAreaMenus::findOpenMenu(button->element(), pid);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->anchor, Anchor::button);
    EXPECT_EQ(found->menu, own->element());
}

TEST_F(TracksAreaMenusTest, OpeningPressesThenShowsTheMenu) {
    // AXPress opens it after 0.2 s: found at the look after 0.08 + 0.15.
    auto edit = menuButton(window, "Edit", {"One"}, 0.2);
    auto opened = TracksAreaMenus::openContextMenu(edit->element(), pid);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->action, "AXPress");
    EXPECT_EQ(opened->anchor, Anchor::button);
    EXPECT_NEAR(elapsed(), 0.23, 1e-6);
    EXPECT_EQ(edit->lastMessagingTimeout(), 0.0f) << "the time-out is put back";
    EXPECT_EQ(edit->performedActions().front().messagingTimeout, 0.35f);

    // AXPress opens nothing within 0.88 s (and answers late): AXShowMenu.
    auto view = window->addChild(make("AXPopUpButton", "View"));
    view->onAction("AXPress", [] { return AXError::cannotComplete; });
    view->onAction("AXShowMenu", [this, view] {
        openMenu(view, {"Two"});
        return AXError::success;
    });
    const double start = elapsed();
    opened = TracksAreaMenus::openContextMenu(view->element(), pid);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->action, "AXShowMenu");
    EXPECT_NEAR(elapsed() - start, 0.88 + 0.08, 1e-6);

    // An action that fails is not waited on; nothing opens at all: none.
    auto dead = window->addChild(make("AXMenuButton", "Functions"));
    dead->onAction("AXPress", [] { return AXError::actionUnsupported; });
    const double deadStart = elapsed();
    EXPECT_FALSE(TracksAreaMenus::openContextMenu(dead->element(), pid).has_value());
    EXPECT_NEAR(elapsed() - deadStart, 0.0, 1e-6);
}

TEST_F(TracksAreaMenusTest, ItemsAreMatchedByNormalisedTitleFiveLevelsDeep) {
    auto menu = make("AXMenu");
    window->addChild(menu);
    auto selectTracks = menu->addChild(make("AXMenuItem", "Select Tracks\u2026"));
    auto submenu = selectTracks->addChild(make("AXMenu"));
    auto unused = submenu->addChild(make("AXMenuItem", "Unused"));
    auto audio = submenu->addChild(make("AXMenuItem", "Audio"));
    menu->addChild(make("AXMenuItem", "Don\u2019t Ask"));
    menu->addChild(make("AXButton", "Audio"));
    // Five levels below the menu, then six.
    Node level = menu;
    for (int i = 1; i < 5; ++i) level = level->addChild(make("AXGroup"));
    auto five = level->addChild(make("AXMenuItem", "Five"));
    level->addChild(make("AXGroup"))->addChild(make("AXMenuItem", "Six"));

    const auto element = menu->element();
    struct Case {
        std::vector<std::string> titles;
        Node expected;
    };
    const std::vector<Case> cases{
        {{"select tracks"}, selectTracks},
        {{"SELECT TRACKS..."}, selectTracks},
        {{"Audio"}, audio},
        {{"Nothing", "Unused"}, unused},
        {{"Don't Ask"}, menu->children()[1]},
        {{"Five"}, five},
        {{"Six"}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = TracksAreaMenus::matchItem(element, c.titles);
        if (c.expected) {
            EXPECT_EQ(found, std::optional(c.expected->element())) << ::testing::PrintToString(c.titles);
        } else {
            EXPECT_FALSE(found.has_value()) << ::testing::PrintToString(c.titles);
        }
    }

    EXPECT_EQ(TracksAreaMenus::itemAtPath(element, {"Select Tracks", "Unused"}), std::optional(unused->element()));
    EXPECT_EQ(TracksAreaMenus::itemAtPath(element, {"Select Tracks"}), std::optional(selectTracks->element()));
    EXPECT_FALSE(TracksAreaMenus::itemAtPath(element, {"Select Tracks", "Instrument"}).has_value());
    EXPECT_FALSE(TracksAreaMenus::itemAtPath(element, {"Five", "Anything"}).has_value()) << "no submenu";
    EXPECT_FALSE(TracksAreaMenus::itemAtPath(element, {}).has_value());

    EXPECT_THAT(TracksAreaMenus::itemTitles(element),
                ElementsAre("Select Tracks\u2026", "Unused", "Audio", "Don\u2019t Ask", "Five"));
}

TEST_F(TracksAreaMenusTest, CancellingEscalatesToAPressOnTheButton) {
    // Closes on AXCancel.
    auto edit = menuButton(window, "Edit");
    auto menu = openMenu(edit, {"One"});
    EXPECT_TRUE(TracksAreaMenus::cancelMenu(menu->element(), edit->element(), pid));
    EXPECT_EQ(edit->actionCount("AXPress"), 0);

    // Ignores AXCancel; a press on the button closes it.
    auto view = window->addChild(make("AXMenuButton", "View"));
    auto stuck = view->addChild(make("AXMenu"));
    stuck->onAction("AXCancel");
    view->onAction("AXPress", [stuck] {
        stuck->destroy();
        return AXError::success;
    });
    double start = elapsed();
    EXPECT_TRUE(TracksAreaMenus::cancelMenu(stuck->element(), view->element(), pid));
    EXPECT_EQ(view->actionCount("AXPress"), 1);
    EXPECT_NEAR(elapsed() - start, 16 * 0.05, 1e-6);

    // Nothing closes it.
    auto functions = window->addChild(make("AXMenuButton", "Functions"));
    auto forever = functions->addChild(make("AXMenu"));
    forever->onAction("AXCancel");
    functions->onAction("AXPress");
    start = elapsed();
    EXPECT_FALSE(TracksAreaMenus::cancelMenu(forever->element(), functions->element(), pid));
    EXPECT_NEAR(elapsed() - start, 30 * 0.05, 1e-6);
    EXPECT_EQ(forever->performedActions().front().messagingTimeout, 0.35f);
}

}  // namespace
}  // namespace tavrel::test
