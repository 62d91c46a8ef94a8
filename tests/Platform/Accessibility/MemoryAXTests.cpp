#include "Platform/Accessibility/MemoryAX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;

// A small simulated application: one window with a toolbar button that opens
// a menu and a text field.
class MemoryAXTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = ax.addApplication(kPid);
        app->set("AXTitle", "Studio");
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song").frame({{100, 100}, {800, 600}});
        app->set("AXMainWindow", window->element());
        button = window->addChild(MemoryAXNode::make("AXButton"));
        button->set("AXTitle", "Edit").frame({{110, 110}, {40, 20}});
        field = window->addChild(MemoryAXNode::make("AXTextField"));
        field->set("AXValue", "Bass").settable("AXValue").frame({{200, 110}, {100, 20}});
    }

    static constexpr int32_t kPid = 4242;
    ScopedManualClock clock_;
    MemoryAXSystem ax;
    MemoryAXNode::Ptr app, window, button, field;
};

std::vector<AXElement> childrenOf(const AXElement& e) {
    auto value = e.copyAttribute("AXChildren");
    if (!value || !value->is<std::vector<AXElement>>()) return {};
    return *value->as<std::vector<AXElement>>();
}

std::string titleOf(const AXElement& e) {
    auto value = e.copyAttribute("AXTitle");
    return value && value->is<std::string>() ? *value->as<std::string>() : "";
}

TEST_F(MemoryAXTest, TreeReadsThroughApplicationElement) {
    const AXElement appElement = ax.application(kPid);
    EXPECT_EQ(appElement.pid(), kPid);

    auto main = appElement.copyAttribute("AXMainWindow");
    ASSERT_TRUE(main && main->is<AXElement>());
    EXPECT_EQ(titleOf(*main->as<AXElement>()), "Song");

    auto kids = childrenOf(*main->as<AXElement>());
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0], button->element());
    EXPECT_EQ(kids[1], field->element());
    auto parent = kids[0].copyAttribute("AXParent");
    ASSERT_TRUE(parent && parent->is<AXElement>());
    EXPECT_EQ(*parent->as<AXElement>(), window->element());
    EXPECT_EQ(kids[0].pid(), kPid);

    auto position = kids[1].copyAttribute("AXPosition");
    ASSERT_TRUE(position && position->is<AXPoint>());
    EXPECT_EQ(*position->as<AXPoint>(), (AXPoint{200, 110}));

    // In the order they were first given; AXParent arrived with addChild.
    EXPECT_EQ(field->element().attributeNames().value_or(std::vector<std::string>{}),
              (std::vector<std::string>{"AXRole", "AXChildren", "AXParent", "AXValue", "AXPosition", "AXSize"}));
}

TEST_F(MemoryAXTest, ReadFailures) {
    button->settable("AXDescription").failRead("AXHelp", AXError::cannotComplete).set("AXHelp", "tip");
    const auto e = button->element();
    struct Case {
        const char* attribute;
        AXError error;
    } cases[] = {
        {"AXNoSuchThing", AXError::attributeUnsupported},
        {"AXDescription", AXError::noValue},  // supported, but no value
        {"AXHelp", AXError::cannotComplete},
    };
    for (const auto& c : cases) {
        auto value = e.copyAttribute(c.attribute);
        ASSERT_FALSE(value) << c.attribute;
        EXPECT_EQ(value.error(), c.error) << c.attribute;
    }
    auto names = e.attributeNames();
    ASSERT_TRUE(names);
    EXPECT_NE(std::ranges::find(*names, "AXHelp"), names->end());

    button->failRead("AXHelp", AXError::success);
    EXPECT_EQ(titleOf(e), "Edit");
    EXPECT_EQ(e.copyAttribute("AXHelp")->as<std::string>()[0], "tip");

    const AXElement null;
    EXPECT_EQ(null.copyAttribute("AXRole").error(), AXError::invalidUIElement);
    EXPECT_EQ(null.performAction("AXPress"), AXError::invalidUIElement);
    EXPECT_EQ(null, AXElement());
    EXPECT_NE(null, button->element());
}

TEST_F(MemoryAXTest, SettingValues) {
    std::vector<std::string> seen;
    field->onSet("AXValue", [&](const AXValue& v) {
        seen.push_back(*v.as<std::string>());
        return *v.as<std::string>() == "forbidden" ? AXError::cannotComplete : AXError::success;
    });
    const auto e = field->element();
    struct Case {
        MemoryAXNode::Ptr node;
        const char* attribute;
        AXValue value;
        bool settable;
        AXError result;
    } cases[] = {
        {field, "AXValue", "Lead Vox", true, AXError::success},
        {field, "AXValue", 3.0, true, AXError::illegalArgument},  // wrong type
        {field, "AXValue", "forbidden", true, AXError::cannotComplete},
        {button, "AXTitle", "Other", false, AXError::attributeUnsupported},
        {button, "AXNope", "x", false, AXError::attributeUnsupported},
    };
    for (const auto& c : cases) {
        const auto element = c.node->element();
        EXPECT_EQ(element.isAttributeSettable(c.attribute), c.settable) << c.attribute;
        EXPECT_EQ(element.setAttribute(c.attribute, c.value), c.result) << c.attribute;
    }
    EXPECT_EQ(field->getAs<std::string>("AXValue"), "Lead Vox");
    EXPECT_EQ(field->setCount("AXValue"), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Lead Vox", "forbidden"}));
    EXPECT_EQ(button->getAs<std::string>("AXTitle"), "Edit");
}

TEST_F(MemoryAXTest, InvalidationAndGoneProcesses) {
    const auto windowElement = window->element();
    const auto buttonElement = button->element();
    window->destroy();

    EXPECT_EQ(windowElement.copyAttribute("AXTitle").error(), AXError::invalidUIElement);
    EXPECT_EQ(buttonElement.performAction("AXPress"), AXError::invalidUIElement);
    EXPECT_EQ(buttonElement.pid().error(), AXError::invalidUIElement);
    EXPECT_TRUE(childrenOf(ax.application(kPid)).empty());
    EXPECT_EQ(button->actionCount("AXPress"), 0);

    EXPECT_EQ(ax.application(999).copyAttribute("AXRole").error(), AXError::invalidUIElement);
    EXPECT_EQ(ax.application(999).attributeNames().error(), AXError::invalidUIElement);

    const auto appElement = ax.application(kPid);
    ax.removeApplication(kPid);
    EXPECT_EQ(appElement.copyAttribute("AXTitle").error(), AXError::invalidUIElement);
    EXPECT_EQ(ax.application(kPid).copyAttribute("AXTitle").error(), AXError::invalidUIElement);
}

TEST_F(MemoryAXTest, ActionHandlerChangesTree) {
    MemoryAXNode::Ptr menu;
    button->onAction("AXShowMenu").onAction("AXPress", [&] {
        menu = window->addChild(MemoryAXNode::make("AXMenu"));
        menu->addChild(MemoryAXNode::make("AXMenuItem"))->set("AXTitle", "Undo");
        return AXError::success;
    });
    const auto e = button->element();
    EXPECT_EQ(e.actionNames(), (std::vector<std::string>{"AXShowMenu", "AXPress"}));
    EXPECT_EQ(e.performAction("AXCancel"), AXError::actionUnsupported);

    ASSERT_EQ(e.setMessagingTimeout(0.35f), AXError::success);
    EXPECT_EQ(e.performAction("AXPress"), AXError::success);
    e.setMessagingTimeout(0);

    auto kids = childrenOf(window->element());
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(titleOf(childrenOf(kids[2]).at(0)), "Undo");
    EXPECT_EQ(button->performedActions(), (std::vector<MemoryAXNode::PerformedAction>{{"AXPress", 0.35f}}));
    EXPECT_EQ(button->messagingTimeouts(), (std::vector<float>{0.35f, 0}));
    EXPECT_EQ(button->lastMessagingTimeout(), 0.0f);

    // A press that closes its own window answers cannotComplete.
    button->onAction("AXPress", [&] {
        window->destroy();
        return AXError::cannotComplete;
    });
    EXPECT_EQ(e.performAction("AXPress"), AXError::cannotComplete);
    EXPECT_FALSE(window->isValid());
    EXPECT_EQ(button->actionCount("AXPress"), 2);
}

TEST_F(MemoryAXTest, ReferencesHaveTheirOwnTimeoutButCompareByElement) {
    const AXElement a = ax.application(kPid);
    const AXElement b = ax.application(kPid);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, window->element());
    std::unordered_set<AXElement> set{a, b, window->element(), childrenOf(a).at(0)};
    EXPECT_EQ(set.size(), 2u);

    // A slow application: 3 seconds a call.
    app->callCost(3s);
    a.setMessagingTimeout(2);
    EXPECT_EQ(app->lastMessagingTimeout(), 2.0f);

    const auto before = clock_->slept();
    EXPECT_EQ(a.copyAttribute("AXTitle").error(), AXError::cannotComplete);
    EXPECT_EQ(clock_->slept() - before, Seconds(2));
    EXPECT_EQ(titleOf(b), "Studio");  // b keeps the 6-second default
    EXPECT_EQ(clock_->slept() - before, Seconds(5));

    // A late action still reaches the application.
    app->onAction("AXRaise");
    EXPECT_EQ(a.performAction("AXRaise"), AXError::cannotComplete);
    EXPECT_EQ(app->actionCount("AXRaise"), 1);
}

TEST_F(MemoryAXTest, CallsChargeTheClock) {
    ax.setCallCost(10ms);
    button->callCost(20ms);
    const auto before = clock_->slept();
    const int callsBefore = ax.callCount();
    titleOf(window->element());
    button->element().performAction("AXPress");  // unsupported, still a round trip
    EXPECT_NEAR((clock_->slept() - before).count(), 0.010 + 0.030, 1e-9);
    EXPECT_EQ(ax.callCount() - callsBefore, 2);
    EXPECT_EQ(button->callCount(), 1);
}

TEST_F(MemoryAXTest, UntrustedProcessIsRefused) {
    ax.setTrusted(false);
    EXPECT_FALSE(ax.isProcessTrusted());
    EXPECT_EQ(window->element().copyAttribute("AXTitle").error(), AXError::apiDisabled);
    EXPECT_EQ(ax.elementAtPosition({}, 120, 120).error(), AXError::apiDisabled);
    EXPECT_EQ(ax.makeObserver(kPid, [](auto&, auto&) {}).error(), AXError::apiDisabled);
}

TEST_F(MemoryAXTest, HitTesting) {
    // An overlay drawn after the field covers part of it.
    auto overlay = window->addChild(MemoryAXNode::make("AXGroup"));
    overlay->frame({{250, 100}, {100, 100}});
    auto inner = overlay->addChild(MemoryAXNode::make("AXStaticText"));
    inner->frame({{260, 150}, {20, 20}});

    struct Case {
        float x, y;
        MemoryAXNode::Ptr expected;
    } cases[] = {
        {115, 115, button}, {210, 115, field}, {260, 115, overlay}, {265, 155, inner},
        {500, 500, window}, {100, 100, window},  // top-left edge is inside
        {900, 100, nullptr},                     // right edge is outside
    };
    const auto appElement = ax.application(kPid);
    for (const auto& c : cases) {
        for (const auto& scope : {appElement, AXElement()}) {
            auto hit = ax.elementAtPosition(scope, c.x, c.y);
            if (!c.expected) {
                EXPECT_EQ(hit.error(), AXError::noValue);
                continue;
            }
            ASSERT_TRUE(hit) << c.x << "," << c.y;
            EXPECT_EQ(*hit, c.expected->element()) << c.x << "," << c.y;
        }
    }

    ax.setHitTest([&](const MemoryAXNode::Ptr& scope, AXPoint p) { return scope && p.x > 0 ? field : nullptr; });
    EXPECT_EQ(ax.elementAtPosition(appElement, 1, 1), field->element());
    EXPECT_EQ(ax.elementAtPosition({}, 1, 1).error(), AXError::noValue);
    window->destroy();
    EXPECT_EQ(ax.elementAtPosition(window->element(), 1, 1).error(), AXError::invalidUIElement);
}

TEST_F(MemoryAXTest, NotificationsArriveOnlyInRunLoopSlices) {
    button->onAction("AXPress", [&] {
        auto menu = window->addChild(MemoryAXNode::make("AXMenu"));
        menu->post("AXMenuOpened");
        return AXError::success;
    });
    const auto callerThread = std::this_thread::get_id();
    std::vector<std::string> roles;
    auto observer = ax.makeObserver(kPid, [&](const AXElement& e, const std::string& notification) {
        EXPECT_EQ(std::this_thread::get_id(), callerThread);
        EXPECT_EQ(notification, "AXMenuOpened");
        roles.push_back(*e.copyAttribute("AXRole")->as<std::string>());
    });
    ASSERT_TRUE(observer);
    const auto appElement = ax.application(kPid);
    ASSERT_EQ((*observer)->add(appElement, "AXMenuOpened"), AXError::success);
    EXPECT_EQ((*observer)->add(ax.application(kPid), "AXMenuOpened"), AXError::notificationAlreadyRegistered);
    EXPECT_EQ((*observer)->add(ax.application(999), "AXMenuOpened"), AXError::invalidUIElement);

    ASSERT_EQ(button->element().performAction("AXPress"), AXError::success);
    window->post("AXTitleChanged");  // not registered
    EXPECT_TRUE(roles.empty());
    EXPECT_EQ(ax.pendingNotifications(), 1u);

    const auto before = clock_->monotonicNow();
    ax.runLoopSlice(1s);
    EXPECT_EQ(roles, std::vector<std::string>{"AXMenu"});
    EXPECT_EQ(clock_->monotonicNow(), before);  // something was waiting: no time passes

    ax.runLoopSlice(250ms);  // nothing queued: the slice runs out on the clock
    EXPECT_EQ(clock_->monotonicNow() - before, std::chrono::milliseconds(250));
    EXPECT_EQ(roles.size(), 1u);

    // Another thread's slice does not deliver this thread's notifications.
    button->element().performAction("AXPress");
    std::thread([&] { ax.runLoopSlice(0s); }).join();
    EXPECT_EQ(roles.size(), 1u);
    ax.runLoopSlice(0s);
    EXPECT_EQ(roles.size(), 2u);

    EXPECT_EQ((*observer)->remove(appElement, "AXMenuOpened"), AXError::success);
    EXPECT_EQ((*observer)->remove(appElement, "AXMenuOpened"), AXError::notificationNotRegistered);
    button->element().performAction("AXPress");
    ax.runLoopSlice(0s);
    EXPECT_EQ(roles.size(), 2u);

    (*observer)->add(appElement, "AXMenuOpened");
    EXPECT_EQ(ax.registrationCount(), 1u);
    observer->reset();
    EXPECT_EQ(ax.registrationCount(), 0u);
}

TEST_F(MemoryAXTest, NotificationRegisteredOnAnElementCoversOnlyThatElement) {
    int heard = 0;
    auto observer = ax.makeObserver(kPid, [&](const AXElement& e, const std::string&) {
        EXPECT_EQ(e, field->element());
        ++heard;
    });
    ASSERT_TRUE(observer);
    ASSERT_EQ((*observer)->add(field->element(), "AXValueChanged"), AXError::success);
    button->post("AXValueChanged");
    field->post("AXValueChanged");
    ax.post(field, "AXValueChanged");
    ax.runLoopSlice(0s);
    EXPECT_EQ(heard, 2);
}

// Simulated hosts write handlers that hold their own node or an ancestor;
// once the element is gone, or the whole system, nothing may keep it alive.
TEST_F(MemoryAXTest, GoneSubtreesLetGoOfTheirHandlers) {
    std::weak_ptr<MemoryAXNode> sheet, item, heldButton;
    {
        auto node = window->addChild(MemoryAXNode::make("AXSheet"));
        node->onAction("AXCancel", [node] { return AXError::success; });
        auto child = node->addChild(MemoryAXNode::make("AXMenuItem"));
        child->onSet("AXValue", [child, node](const AXValue&) { return AXError::success; });
        sheet = node;
        item = child;
        node->destroy();
    }
    EXPECT_TRUE(sheet.expired());
    EXPECT_TRUE(item.expired());

    // A press that closes its own sheet still reads it while it runs.
    {
        auto node = window->addChild(MemoryAXNode::make("AXSheet"));
        auto ok = node->addChild(MemoryAXNode::make("AXButton"));
        ok->onAction("AXPress", [node, ok] {
            node->destroy();
            EXPECT_EQ(node->children().size(), 1u);
            EXPECT_EQ(ok->parent(), node);
            return AXError::success;
        });
        sheet = node;
        item = ok;
        EXPECT_EQ(ok->element().performAction("AXPress"), AXError::success);
    }
    EXPECT_TRUE(sheet.expired());
    EXPECT_TRUE(item.expired());

    // The process quits.
    button->onAction("AXPress", [held = button] { return AXError::success; });
    heldButton = button;
    button.reset();
    ax.removeApplication(kPid);
    EXPECT_TRUE(heldButton.expired());
}

TEST(MemoryAXSystemLifetime, TheSystemGoingAwayLetsGoOfEveryTree) {
    std::weak_ptr<MemoryAXNode> app, field;
    {
        MemoryAXSystem ax;
        auto root = ax.addApplication(7);
        auto window = root->addChild(MemoryAXNode::make("AXWindow"));
        auto node = window->addChild(MemoryAXNode::make("AXTextField"));
        node->onSet("AXValue", [node](const AXValue&) { return AXError::success; });
        root->onAction("AXRaise", [root] { return AXError::success; });
        window->onAction("AXRaise", [window] { return AXError::success; });
        app = root;
        field = node;
    }
    EXPECT_TRUE(app.expired());
    EXPECT_TRUE(field.expired());
}

TEST(AccessibilityRegistry, DefaultIsEmptyAndUntrusted) {
    resetAccessibility();
    EXPECT_FALSE(accessibility().isProcessTrusted());
    EXPECT_EQ(accessibility().application(1).copyAttribute("AXRole").error(), AXError::invalidUIElement);
    {
        ScopedMemoryAccessibility scoped;
        scoped->addApplication(7)->set("AXTitle", "Host");
        EXPECT_TRUE(accessibility().isProcessTrusted());
        EXPECT_EQ(titleOf(accessibility().application(7)), "Host");
    }
    EXPECT_FALSE(accessibility().isProcessTrusted());
}

}  // namespace
}  // namespace tavrel::platform
