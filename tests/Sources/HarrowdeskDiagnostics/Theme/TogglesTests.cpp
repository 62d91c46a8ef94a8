#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "TestSupport/AppState.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class ToggleTest : public test::AppStateTest {};

TEST_F(ToggleTest, ClickingTheLabelOrThePillWritesTheNegation) {
    bool stored = false;
    SwitchToggle toggle("Keep in menu bar", Binding<bool>([&] { return stored; }, [&](bool v) { stored = v; }));
    toggle.resize(toggle.sizeHint());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(3, toggle.height() / 2));
    EXPECT_TRUE(stored);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 4, toggle.height() / 2));
    EXPECT_FALSE(stored);
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(3, toggle.height() / 2));
    EXPECT_FALSE(stored);
}

TEST_F(ToggleTest, SwitchLabelColourAndKnob) {
    EXPECT_EQ(SwitchToggle::labelColour(true, true), Theme::ink);
    EXPECT_EQ(SwitchToggle::labelColour(false, true), Theme::grey);
    EXPECT_EQ(SwitchToggle::labelColour(true, false), Theme::quiet);
    const QRectF track(0, 0, 26, 14);
    EXPECT_EQ(SwitchToggle::knobRect(0, track), QRectF(3, 3, 8, 8));
    EXPECT_EQ(SwitchToggle::knobRect(1, track), QRectF(15, 3, 8, 8));
    EXPECT_EQ(SwitchToggle::knobRect(0.5, track), QRectF(9, 3, 8, 8));
}

TEST_F(ToggleTest, TheKnobSlidesOverPointOneFourSeconds) {
    platform::ScopedManualClock clock;
    bool stored = false;
    SwitchToggle toggle("Sounds", Binding<bool>([&] { return stored; }, [&](bool v) { stored = v; }));
    toggle.resize(toggle.sizeHint());
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(toggle.slide(), 0);
    clock->advance(platform::Seconds(0.07));
    EXPECT_NEAR(toggle.slide(), easeOut(0.5), 1e-9) << "ease-out: well past half at half time";
    clock->advance(platform::Seconds(0.07));
    EXPECT_DOUBLE_EQ(toggle.slide(), 1);
}

TEST(CheckBoxRules, Marks) {
    using M = CheckBox::Mark;
    struct Case {
        bool isOn, isAvailable, mixed;
        M mark;
    };
    const Case cases[] = {
        {false, true, false, M::none}, {true, true, false, M::tick}, {false, true, true, M::bar},
        {true, true, true, M::tick},   {true, false, true, M::dash}, {false, false, false, M::dash},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckBox::markFor(c.isOn, c.isAvailable, c.mixed), c.mark);
}

TEST(CheckBoxRules, HoverTexts) {
    struct Case {
        bool isOn, isAvailable;
        std::optional<QString> help;
        QString text;
    };
    const Case cases[] = {
        {true, true, std::nullopt, "Will be renamed. Click to leave it. Shift-click ticks or unticks a run."},
        {false, true, std::nullopt, "Click to include. Shift-click includes every track since the last click."},
        {true, false, std::nullopt, "Nothing to change. Type a new name to rename this track."},
        {false, false, std::nullopt, "Nothing to change. Type a new name to rename this track."},
        {true, true, "Export this stem", "Export this stem"},
        {false, false, "Export this stem", "Export this stem"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckBox::hoverText(c.isOn, c.isAvailable, c.help), c.text);
}

TEST_F(ToggleTest, AClickAnywhereInTheSquareReportsOnceAndChangesNothing) {
    CheckBox box;
    box.resize(24, 24);
    box.setState(false, true);
    QSignalSpy clicks(&box, &QAbstractButton::clicked);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(box.mark(), CheckBox::Mark::none) << "the page passes the new state back in";
    box.setState(false, false);
    EXPECT_EQ(box.toolTip(), "Nothing to change. Type a new name to rename this track.");
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace tavrel::app
