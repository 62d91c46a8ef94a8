#include "Sources/HarrowdeskDiagnostics/Harness/MonitorClickCheck.h"

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorLayout.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorModel.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorViews.h"
#include "TestSupport/AppState.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::app;

namespace {

struct ClickCheckTest : test::AppStateTest {
    platform::ScopedManualClock clock;
    MonitorModel model;
};

// A panel whose "low" key solos "sub" instead.
class LowKeySolosSub final : public QObject {
public:
    explicit LowKeySolosSub(MonitorModel& model) : model_(model) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        const auto pos = static_cast<QMouseEvent*>(event)->position();
        const auto low = MonitorLayout::bandSpan(1, 324);
        if (pos.y() < 124 || pos.y() > 144 || pos.x() < low.left || pos.x() >= low.right) return false;
        if (event->type() == QEvent::MouseButtonRelease) model_.toggleBand(0, false);
        return true;
    }

private:
    MonitorModel& model_;
};

std::vector<std::string> expectedBandLines() {
    return {"RESULT PASS sub key at x 25 \u2192 sub",          "RESULT PASS sub column at x 25 \u2192 sub",
            "RESULT PASS low key at x 84 \u2192 low",          "RESULT PASS low column at x 84 \u2192 low",
            "RESULT PASS low mid key at x 147 \u2192 low mid", "RESULT PASS low mid column at x 147 \u2192 low mid",
            "RESULT PASS high mid key at x 218 \u2192 high mid",
            "RESULT PASS high mid column at x 218 \u2192 high mid",
            "RESULT PASS high key at x 291 \u2192 high",       "RESULT PASS high column at x 291 \u2192 high"};
}

}  // namespace

TEST_F(ClickCheckTest, AnswersOnlyToItsOwnFlag) {
    EXPECT_FALSE(M4::run({"tavrel"}, model));
    EXPECT_FALSE(M4::run({"tavrel", "--sweep"}, model));
    EXPECT_FALSE(M4::monitorClickCheck({"tavrel", "--sweep"}));
}

TEST_F(ClickCheckTest, TheRealPanelPassesEveryLine) {
    const auto report = M4::run({"tavrel", "--monitor-click-check"}, model);
    ASSERT_TRUE(report);
    auto expected = expectedBandLines();
    expected.push_back("RESULT PASS sweep across the keys");
    expected.push_back("RESULT PASS channel buttons with the meters still");
    expected.push_back("RESULT PASS channel buttons while the meters move");
    EXPECT_EQ(*report, expected);
    EXPECT_EQ(model.soloMask(), 0);
    EXPECT_EQ(model.channel(), MonitorChain::Channel::stereo);
    // The mover ran and its peaks stay.
    EXPECT_GT(model.maxLeft(), -90);
    EXPECT_NEAR(M4::moverLevel(1), -8.13, 0.01);
}

TEST_F(ClickCheckTest, SweepAddsTheChannelMap) {
    const auto report = M4::run({"tavrel", "--monitor-click-check", "--sweep"}, model);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->size(), 19u);
    EXPECT_EQ((*report)[11], "y 150: \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7");
    EXPECT_EQ((*report)[13], "y 170: st st st L L R R R mi mi mi si si \u00B7 \u00B7 \u00B7");
    EXPECT_EQ((*report)[14], "y 180: st st st L L R R R mi mi mi si si \u00B7 \u00B7 \u00B7");
    EXPECT_EQ((*report)[16], "y 200: \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7 \u00B7");
    EXPECT_EQ((*report)[17], "RESULT PASS channel buttons with the meters still");
}

TEST_F(ClickCheckTest, AKeyThatSolosItsNeighbourFails) {
    LowKeySolosSub fault(model);
    const auto report = M4::run({"tavrel", "--monitor-click-check"}, model, [&](MonitorModel& m) {
        auto* panel = new MonitorPanel(m, true, true);
        panel->spectrum()->installEventFilter(&fault);
        return panel;
    });
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)[2], "RESULT FAIL low key at x 84 \u2192 sub");
    EXPECT_EQ((*report)[3], "RESULT PASS low column at x 84 \u2192 low");
    EXPECT_EQ((*report)[10],
              "RESULT FAIL sweep across the keys: wrong band at x 57, 63, 69, 75, 81, 87, 93, 99, 105, 111");
}
