#include "QVXCore/Accessibility/AXSafe.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXPoint;
using platform::AXRect;
using platform::AXSize;
using platform::AXURL;
using platform::AXValue;
using platform::MemoryAXNode;

class AXSafeTest : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app = ax->addApplication(42);
};

TEST_F(AXSafeTest, ApplicationHasTwoSecondTimeout) {
    app->set("AXTitle", "Host");
    const auto element = AXSafe::application(42);
    EXPECT_EQ(app->lastMessagingTimeout(), 2.0f);
    EXPECT_EQ(AXSafe::string(element, "AXTitle"), "Host");
    // A process that is not there still gives an element; reads fail.
    EXPECT_TRUE(AXSafe::application(7));
    EXPECT_EQ(AXSafe::string(AXSafe::application(7), "AXRole"), std::nullopt);
}

TEST_F(AXSafeTest, TypedReadsRejectMissingFailingAndMistypedValues) {
    auto node = app->addChild(MemoryAXNode::make("AXCheckBox"));
    node->set("AXTitle", "Mute")
        .set("AXEmpty", "")
        .set("AXFlag", true)
        .set("AXCount", 1.0)
        .set("AXBusy", "x")
        .failRead("AXBusy", AXError::cannotComplete);
    const auto e = node->element();

    struct Case {
        const char* attribute;
        std::optional<std::string> text;
        std::optional<bool> flag;
    };
    const Case cases[] = {
        {"AXTitle", "Mute", std::nullopt},
        {"AXEmpty", std::nullopt, std::nullopt},
        {"AXFlag", std::nullopt, true},
        {"AXCount", std::nullopt, std::nullopt},  // a number is no Boolean
        {"AXBusy", std::nullopt, std::nullopt},
        {"AXMissing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AXSafe::string(e, c.attribute), c.text) << c.attribute;
        EXPECT_EQ(AXSafe::boolean(e, c.attribute), c.flag) << c.attribute;
    }

    const auto read = AXSafe::copyAttribute(e, "AXBusy");
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.error, AXError::cannotComplete);
    EXPECT_EQ(AXSafe::copyAttribute(e, "AXMissing").error, AXError::attributeUnsupported);
    const auto title = AXSafe::copyAttribute(e, "AXTitle");
    EXPECT_EQ(title.error, AXError::success);
    ASSERT_TRUE(title.value && title.value->is<std::string>());
    EXPECT_FALSE(AXSafe::attribute(e, "AXBusy"));
    EXPECT_TRUE(AXSafe::attribute(e, "AXFlag"));
}

TEST_F(AXSafeTest, NumberGivesValueOrTheReadError) {
    struct Case {
        std::function<void(MemoryAXNode&)> setup;
        platform::AXResult<double> expected;
    };
    const Case cases[] = {
        {[](MemoryAXNode& n) { n.set("AXValue", 0.25); }, 0.25},
        {[](MemoryAXNode& n) { n.set("AXValue", "1"); }, std::unexpected(AXError::failure)},
        {[](MemoryAXNode& n) { n.set("AXValue", true); }, std::unexpected(AXError::failure)},
        {[](MemoryAXNode&) {}, std::unexpected(AXError::attributeUnsupported)},
        {[](MemoryAXNode& n) { n.set("AXValue", 1.0).failRead("AXValue", AXError::noValue); },
         std::unexpected(AXError::noValue)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto node = app->addChild(MemoryAXNode::make("AXCheckBox"));
        cases[i].setup(*node);
        EXPECT_EQ(AXSafe::number(node->element()), cases[i].expected) << "case " << i;
    }
}

TEST_F(AXSafeTest, ListsAreEmptyOnFailureAndKeepOrder) {
    auto a = app->addChild(MemoryAXNode::make("AXWindow"));
    auto b = app->addChild(MemoryAXNode::make("AXWindow"));
    app->set("AXWindows", std::vector<AXElement>{b->element(), a->element()});
    a->onAction("AXRaise").onAction("AXPress");
    const auto appElement = AXSafe::application(42);

    EXPECT_EQ(AXSafe::children(appElement), (std::vector<AXElement>{a->element(), b->element()}));
    EXPECT_EQ(AXSafe::windows(appElement), (std::vector<AXElement>{b->element(), a->element()}));
    EXPECT_EQ(AXSafe::actionNames(a->element()), (std::vector<std::string>{"AXRaise", "AXPress"}));
    EXPECT_EQ(AXSafe::attributeNames(a->element()).front(), "AXRole");

    // Not a list of elements, or unreadable.
    b->set("AXChildren", "three");
    EXPECT_TRUE(AXSafe::children(b->element()).empty());
    b->set("AXChildren", std::vector<std::string>{"x"});
    EXPECT_TRUE(AXSafe::children(b->element()).empty());
    app->failRead("AXWindows", AXError::cannotComplete);
    EXPECT_TRUE(AXSafe::windows(appElement).empty());
    a->invalidate();
    EXPECT_TRUE(AXSafe::actionNames(a->element()).empty());
    EXPECT_TRUE(AXSafe::attributeNames(a->element()).empty());
    EXPECT_TRUE(AXSafe::children(a->element()).empty());
}

TEST_F(AXSafeTest, ValueDescription) {
    auto other = app->addChild(MemoryAXNode::make("AXButton"));
    struct Case {
        AXValue value;
        AXSafe::ValueDescription expected;
    };
    const Case cases[] = {
        {"", {"string", ""}},
        {"-6 dB", {"string", "-6 dB"}},
        {false, {"bool", "false"}},
        {2.0, {"number", "2"}},
        {0.5, {"number", "0.5"}},
        {AXPoint{1, 2}, {"axvalue", std::nullopt}},
        {AXRect{}, {"axvalue", std::nullopt}},
        {std::vector<AXElement>{other->element(), other->element(), other->element()}, {"array[3]", std::nullopt}},
        {std::vector<std::string>{}, {"array[0]", std::nullopt}},
        {other->element(), {"element", std::nullopt}},
        {AXURL{"file:///tmp/a"}, {"other", std::nullopt}},
    };
    auto node = app->addChild(MemoryAXNode::make("AXSlider"));
    for (const auto& c : cases) {
        node->set("AXValue", c.value);
        EXPECT_EQ(AXSafe::valueDescription(node->element(), "AXValue"), c.expected) << c.expected.type;
    }
    EXPECT_EQ(AXSafe::valueDescription(node->element(), "AXMissing"), std::nullopt);
    node->failRead("AXValue", AXError::cannotComplete);
    EXPECT_EQ(AXSafe::valueDescription(node->element(), "AXValue"), std::nullopt);
}

TEST(AXSafeErrorName, NamesEveryKnownCode) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, "success"},
        {-25200, "failure"},
        {-25201, "illegalArgument"},
        {-25202, "invalidUIElement"},
        {-25203, "invalidUIElementObserver"},
        {-25204, "cannotComplete (app busy or not responding to AX)"},
        {-25205, "attributeUnsupported (the app does not expose this)"},
        {-25206, "actionUnsupported"},
        {-25207, "notificationUnsupported"},
        {-25208, "notImplemented (the app has no AX support for this)"},
        {-25209, "notificationAlreadyRegistered"},
        {-25210, "notificationNotRegistered"},
        {-25211, "apiDisabled (Accessibility not granted to THIS process)"},
        {-25212, "noValue"},
        {-25213, "parameterizedAttributeUnsupported"},
        {-25214, "notEnoughPrecision"},
        {-25215, "unknown(-25215)"},
        {-25199, "unknown(-25199)"},
        {1, "unknown(1)"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(AXSafe::errorName(code), name);
    EXPECT_EQ(AXSafe::errorName(AXError::noValue), "noValue");
}

TEST_F(AXSafeTest, MainWindowFallbacks) {
    struct Case {
        const char* name;
        // Builds the application; gives the node expected, or null for none.
        std::function<MemoryAXNode::Ptr(MemoryAXNode&)> build;
    };
    auto window = [](MemoryAXNode& app, const char* role = "AXWindow") { return app.addChild(MemoryAXNode::make(role)); };
    const Case cases[] = {
        {"main window",
         [&](MemoryAXNode& a) {
             auto main = window(a), focused = window(a);
             a.set("AXMainWindow", main->element()).set("AXFocusedWindow", focused->element());
             return main;
         }},
        {"main is not a window: focused",
         [&](MemoryAXNode& a) {
             auto sheet = window(a, "AXSheet"), focused = window(a);
             a.set("AXMainWindow", sheet->element()).set("AXFocusedWindow", focused->element());
             return focused;
         }},
        {"mistyped and unreadable: first of AXWindows, whatever its role",
         [&](MemoryAXNode& a) {
             auto first = window(a, "AXSheet"), second = window(a);
             a.set("AXMainWindow", "Song").set("AXFocusedWindow", second->element());
             a.failRead("AXFocusedWindow", AXError::cannotComplete);
             a.set("AXWindows", std::vector<AXElement>{first->element(), second->element()});
             return first;
         }},
        {"first child that is a window",
         [&](MemoryAXNode& a) {
             window(a, "AXMenuBar");
             auto w = window(a);
             a.set("AXWindows", std::vector<AXElement>{});
             return w;
         }},
        {"none",
         [&](MemoryAXNode& a) {
             window(a, "AXMenuBar");
             return MemoryAXNode::Ptr{};
         }},
    };
    int pid = 100;
    for (const auto& c : cases) {
        auto a = ax->addApplication(++pid);
        const auto expected = c.build(*a);
        const auto found = AXSafe::mainWindow(AXSafe::application(pid));
        if (expected) {
            EXPECT_EQ(found, expected->element()) << c.name;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.name;
        }
    }
}

TEST_F(AXSafeTest, FrameNeedsPointAndSize) {
    const AXRect rect{{10, 20}, {300, 40}};
    struct Case {
        const char* name;
        std::function<void(MemoryAXNode&)> setup;
        std::optional<AXRect> expected;
    };
    const Case cases[] = {
        {"both", [&](MemoryAXNode& n) { n.frame(rect); }, rect},
        {"no position", [&](MemoryAXNode& n) { n.frame(rect).remove("AXPosition"); }, std::nullopt},
        {"no size", [&](MemoryAXNode& n) { n.frame(rect).remove("AXSize"); }, std::nullopt},
        {"size is a point", [&](MemoryAXNode& n) { n.frame(rect).set("AXSize", AXPoint{1, 1}); }, std::nullopt},
        {"position is a size", [&](MemoryAXNode& n) { n.frame(rect).set("AXPosition", AXSize{1, 1}); }, std::nullopt},
        {"size unreadable",
         [&](MemoryAXNode& n) { n.frame(rect).failRead("AXSize", AXError::cannotComplete); }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto node = app->addChild(MemoryAXNode::make("AXGroup"));
        c.setup(*node);
        EXPECT_EQ(AXSafe::frame(node->element()), c.expected) << c.name;
    }
}

TEST_F(AXSafeTest, SetValueChecksSettableFirst) {
    auto slider = app->addChild(MemoryAXNode::make("AXScrollBar"));
    slider->set("AXValue", 0.5).settable("AXValue");
    EXPECT_EQ(AXSafe::setValue(slider->element(), 0.0), AXSafe::WriteResult::success());
    EXPECT_EQ(slider->getAs<double>("AXValue"), 0.0);

    auto fixed = app->addChild(MemoryAXNode::make("AXScrollBar"));
    fixed->set("AXValue", 0.5);
    EXPECT_EQ(AXSafe::setValue(fixed->element(), 1.0), AXSafe::WriteResult::notSettable());
    EXPECT_EQ(fixed->setCount("AXValue"), 0);
    EXPECT_EQ(fixed->getAs<double>("AXValue"), 0.5);

    auto refusing = app->addChild(MemoryAXNode::make("AXScrollBar"));
    refusing->set("AXValue", 0.5).onSet("AXValue", [](const AXValue&) { return AXError::cannotComplete; });
    const auto result = AXSafe::setValue(refusing->element(), 1.0);
    EXPECT_EQ(result, AXSafe::WriteResult::failed("cannotComplete (app busy or not responding to AX)"));
    EXPECT_EQ(refusing->getAs<double>("AXValue"), 0.5);

    // Printed by case name.
    EXPECT_EQ(AXSafe::WriteResult::success().description(), "success");
    EXPECT_EQ(AXSafe::WriteResult::notSettable().description(), "notSettable");
    EXPECT_EQ(AXSafe::WriteResult::failed("noValue").description(), "failed(\"noValue\")");
}

TEST_F(AXSafeTest, PerformSetsAndResetsTheTimeout) {
    auto button = app->addChild(MemoryAXNode::make("AXButton"));
    button->onAction("AXPress", [] { return AXError::cannotComplete; });
    const auto element = button->element();

    EXPECT_EQ(AXSafe::perform(element, "AXPress", 0.35f), AXError::cannotComplete);
    EXPECT_EQ(button->performedActions(),
              (std::vector<MemoryAXNode::PerformedAction>{{"AXPress", 0.35f}}));
    EXPECT_EQ(AXSafe::perform(element, "AXShowMenu", 0.5f), AXError::actionUnsupported);
    EXPECT_EQ(button->messagingTimeouts(), (std::vector<float>{0.35f, 0.0f, 0.5f, 0.0f}));

    // A slow answer is cut at the time-out on the clock, not waited for.
    button->onAction("AXPress").callCost(platform::Seconds(30));
    const auto before = clock->monotonicNow();
    EXPECT_EQ(AXSafe::perform(element, "AXPress", 0.35f), AXError::cannotComplete);
    EXPECT_NEAR(platform::Seconds(clock->monotonicNow() - before).count(), 0.35, 1e-6);
    EXPECT_EQ(button->lastMessagingTimeout(), 0.0f);
}

}  // namespace
}  // namespace tavrel
