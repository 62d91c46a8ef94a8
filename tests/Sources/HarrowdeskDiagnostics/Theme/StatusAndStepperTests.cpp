#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/NumberStepper.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "TestSupport/AppState.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class StepperTest : public test::AppStateTest {};

TEST_F(StepperTest, ClampsAtBothBoundsOneStepAClick) {
    struct Case {
        std::int64_t start, lowest, highest;
        std::int64_t afterMinus, afterPlus;
    };
    const Case cases[] = {
        {5, 1, 10, 4, 6},   {1, 1, 10, 1, 2},  {10, 1, 10, 9, 10}, {-4, 1, 10, 1, -3},
        {40, 1, 10, 39, 10}, {3, 3, 3, 3, 3},   {-2, -5, 5, -3, -1},
    };
    for (const auto& c : cases) {
        std::int64_t value = c.start;
        NumberStepper stepper(Binding<std::int64_t>([&] { return value; }, [&](std::int64_t v) { value = v; }),
                              c.lowest, c.highest, "bars");
        stepper.minusButton()->resize(stepper.minusButton()->sizeHint());
        stepper.plusButton()->resize(stepper.plusButton()->sizeHint());
        QTest::mouseClick(stepper.minusButton(), Qt::LeftButton);
        EXPECT_EQ(value, c.afterMinus) << c.start;
        value = c.start;
        QTest::mouseClick(stepper.plusButton(), Qt::LeftButton);
        EXPECT_EQ(value, c.afterPlus) << c.start;
    }
}

TEST_F(StepperTest, MinusIsTheMinusSignAndTheValueItsPlainDigits) {
    std::int64_t value = -12;
    NumberStepper stepper(Binding<std::int64_t>([&] { return value; }, [&](std::int64_t v) { value = v; }), -20, 20);
    EXPECT_EQ(stepper.minusButton()->text(), QString::fromUtf8("\u2212"));
    EXPECT_EQ(stepper.shownValue(), "-12");
    EXPECT_EQ(stepper.findChildren<KitLabel*>().size(), 1) << "no unit word";
    NumberStepper withUnit(Binding<std::int64_t>(4), 0, 9, "bars");
    EXPECT_EQ(withUnit.findChildren<KitLabel*>().size(), 2);
}

TEST(ConfidenceBarRules, SpokenLabelWidthAndOpacity) {
    EXPECT_EQ(ConfidenceBar::spokenLabel(0.734, true), "confidence 73 percent");
    EXPECT_EQ(ConfidenceBar::spokenLabel(0.996, true), "confidence 100 percent");
    EXPECT_EQ(ConfidenceBar::spokenLabel(0.734, false), "unidentified");
    struct Case {
        double level, width, opacity;
    };
    const Case cases[] = {{1.5, 30, 1}, {0, 2, 0.45}, {-0.5, 2, 0.175}, {-1, 2, 0}, {0.5, 15, 0.725}, {0.02, 2, 0.461}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ConfidenceBar::fillWidth(c.level), c.width) << c.level;
        EXPECT_NEAR(ConfidenceBar::fillOpacity(c.level), c.opacity, 1e-9) << c.level;
    }
    ConfidenceBar bar(0.734, true);
    EXPECT_EQ(bar.accessibleName(), "confidence 73 percent");
}

TEST(ProgressLineRules, FillIsAtLeastTwoPoints) {
    const std::tuple<double, double, double> cases[] = {{0, 200, 2}, {-1, 200, 2}, {0.5, 200, 100}, {3, 200, 200},
                                                        {0.001, 200, 2}};
    for (const auto& [fraction, width, fill] : cases)
        EXPECT_DOUBLE_EQ(ProgressLine::fillWidth(fraction, width), fill) << fraction;
}

TEST_F(StepperTest, ProgressFillSlidesBetweenValues) {
    platform::ScopedManualClock clock;
    ProgressLine line(0.2, 200);
    EXPECT_DOUBLE_EQ(line.shownFillWidth(), 40) << "the first value at once";
    line.setFraction(0.6);
    EXPECT_DOUBLE_EQ(line.shownFillWidth(), 40);
    clock->advance(platform::Seconds(0.1));
    EXPECT_NEAR(line.shownFillWidth(), 40 + 80 * easeOut(0.5), 1e-9);
    clock->advance(platform::Seconds(0.1));
    EXPECT_DOUBLE_EQ(line.shownFillWidth(), 120);
    line.setFraction(std::nullopt);
    line.setFraction(0.1);
    EXPECT_DOUBLE_EQ(line.shownFillWidth(), 20) << "from unknown to a value at once";
}

TEST(StatusLineRules, WorkingSentenceIsGreyOthersInk) {
    EXPECT_EQ(StatusLine::sentenceColour(StatusMark::Kind::working), Theme::grey);
    EXPECT_EQ(StatusLine::sentenceColour(StatusMark::Kind::done), Theme::ink);
    EXPECT_EQ(StatusLine::sentenceColour(StatusMark::Kind::stopped), Theme::ink);
    StatusLine line(StatusMark::Kind::done, "Exported 12 stems.", {"Into Bounces"});
    EXPECT_EQ(line.sentence()->colour(), Theme::ink);
}

TEST(StatusLineRules, ADetailIsCutAtTheEndOfItsSecondLine) {
    KitLabel detail(QString("word ").repeated(80), Theme::small, Theme::grey);
    detail.setMaxLines(2);
    const QStringList lines = detail.linesAt(200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

}  // namespace
}  // namespace tavrel::app
