#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageMetrics.h"
#include "Sources/HarrowdeskDiagnostics/Views/SectionHeader.h"
#include "Sources/HarrowdeskDiagnostics/Views/StageAndInspector.h"
#include "TestSupport/AppState.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using platform::Seconds;

class Box final : public QWidget {
public:
    explicit Box(QSize size, QString name = {}) : size_(size) { setObjectName(name); }
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

// The tour as the stage reads it, moved by hand.
class StandInTour final : public TourProgress {
public:
    bool isPending = true;
    int currentStep = 0;
    QString target;
    bool pending() const override { return isPending; }
    int step() const override { return currentStep; }
    QString currentStopTarget() const override { return target; }
    void moveTo(int step, QString stop) {
        currentStep = step;
        target = std::move(stop);
        emit stepChanged();
    }
};

// A stage of twenty 100-point rows, the fifteenth named for the tour.
QWidget* tallStage() {
    auto* stage = new QWidget;
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 20; ++i) {
        auto* row = new Box({300, 100}, i == 14 ? "stop.export" : QString());
        row->setFixedHeight(100);
        column->addWidget(row);
    }
    return stage;
}

class StageTest : public test::AppStateTest {
protected:
    platform::ScopedManualClock clock;
};

TEST(EaseOut, StartsFastAndSettles) {
    EXPECT_DOUBLE_EQ(easeOut(0), 0);
    EXPECT_DOUBLE_EQ(easeOut(1), 1);
    EXPECT_GT(easeOut(0.5), 0.5);
    EXPECT_LT(easeOut(0.25), easeOut(0.5));
    EXPECT_NEAR(easeOut(0.5), 0.7, 0.02);
}

TEST_F(StageTest, StageIsAtMost900WideAgainstTheLeftPadding) {
    struct Case {
        int leftColumn;
        int stage;
    };
    for (const Case c : {Case{1200, 900}, Case{996, 900}, Case{700, 604}}) {
        StageAndInspector page(new Box({600, 40}), new Box({200, 200}), new Box({200, 200}), nullptr, *clock);
        page.resize(c.leftColumn + 1 + PageMetrics::inspectorWidth, 700);
        page.show();
        EXPECT_EQ(page.stageBox()->width(), c.stage) << c.leftColumn;
        EXPECT_EQ(page.stageBox()->x(), PageMetrics::inset) << c.leftColumn;
        EXPECT_EQ(page.inspectorColumn()->width(), PageMetrics::inspectorWidth) << c.leftColumn;
        EXPECT_EQ(page.inspectorColumn()->geometry().right() + 1, page.width()) << c.leftColumn;
    }
}

TEST_F(StageTest, TheFadeCoversTheLast32Points) {
    EXPECT_DOUBLE_EQ(FadingScrollArea::fadeAlpha(40), 0);
    EXPECT_DOUBLE_EQ(FadingScrollArea::fadeAlpha(32), 0);
    EXPECT_DOUBLE_EQ(FadingScrollArea::fadeAlpha(16), 0.5);
    EXPECT_DOUBLE_EQ(FadingScrollArea::fadeAlpha(0), 1);
}

TEST_F(StageTest, TourScrollsOnlyFromStepSixWhilePending) {
    StandInTour tour;
    StageAndInspector page(nullptr, tallStage(), new Box({300, 100}), &tour, *clock);
    page.resize(1000 + 421, 600);
    page.show();
    QScrollBar* bar = page.stageScroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    struct Case {
        const char* name;
        bool pending;
        int step;
        QString stop;
        bool moves;
    };
    const std::vector<Case> cases{
        {"step 5", true, 5, "stop.export", false},
        {"step 3", true, 3, "stop.export", false},
        {"not pending", false, 7, "stop.export", false},
        {"unknown stop", true, 6, "stop.nowhere", false},
        {"step 6", true, 6, "stop.export", true},
    };
    for (const auto& c : cases) {
        tour.isPending = c.pending;
        tour.moveTo(c.step, c.stop);
        EXPECT_EQ(page.stageScroll()->isGliding(), c.moves) << c.name;
        EXPECT_FALSE(page.inspectorScroll()->isGliding()) << c.name;
        EXPECT_EQ(bar->value(), 0) << c.name;
    }

    // 0.3 s ease-out from 0 to the row's centre.
    const int target = *page.stageScroll()->glideTarget();
    clock->advance(Seconds(0.15));
    page.stageScroll()->advanceGlide();
    EXPECT_GT(bar->value(), target / 2);
    EXPECT_LT(bar->value(), target);
    clock->advance(Seconds(0.15));
    page.stageScroll()->advanceGlide();
    EXPECT_EQ(bar->value(), target);
    EXPECT_FALSE(page.stageScroll()->isGliding());

    auto* stop = page.stageScroll()->widget()->findChild<QWidget*>("stop.export");
    const int viewport = page.stageScroll()->viewport()->height();
    const int centre = stop->mapTo(page.stageScroll()->viewport(), QPoint(0, 50)).y();
    EXPECT_NEAR(centre, viewport / 2, 1);
}

TEST_F(StageTest, InspectorLooksForTheStopWhenItFirstShows) {
    StandInTour tour;
    tour.currentStep = 8;
    tour.target = "stop.export";
    StageAndInspector page(nullptr, new Box({300, 100}), tallStage(), &tour, *clock);
    page.resize(1421, 600);
    page.show();
    EXPECT_TRUE(page.inspectorScroll()->isGliding());
    EXPECT_FALSE(page.stageScroll()->isGliding());
}

TEST_F(StageTest, WithoutATourNothingScrolls) {
    StageAndInspector page(nullptr, tallStage(), tallStage(), nullptr, *clock);
    page.resize(1421, 600);
    page.show();
    page.followTour();
    EXPECT_FALSE(page.stageScroll()->isGliding());
    EXPECT_FALSE(page.inspectorScroll()->isGliding());
}

struct InspectorCase {
    const char* name;
    bool first;
    bool last;
    std::optional<bool> isOn;
    std::optional<QString> offLine;
    bool contentShown;
    bool offLineShown;
};

TEST_F(StageTest, InspectorSectionParts) {
    const std::vector<InspectorCase> cases{
        {"plain middle", false, false, std::nullopt, std::nullopt, true, false},
        {"first and last", true, true, std::nullopt, std::nullopt, true, false},
        {"off with a line", false, false, false, QString("Not shared."), false, true},
        {"off without a line", false, true, false, std::nullopt, false, false},
        {"on", true, false, true, QString("Not shared."), true, false},
    };
    for (const auto& c : cases) {
        std::optional<Binding<bool>> isOn;
        if (c.isOn) isOn = Binding<bool>(*c.isOn);
        InspectorSection section("Share", std::nullopt, isOn, c.offLine, c.last, c.first, new Box({200, 60}));
        EXPECT_EQ(!section.content()->isHidden(), c.contentShown) << c.name;
        EXPECT_EQ(section.offLine() && !section.offLine()->isHidden(), c.offLineShown) << c.name;
        EXPECT_EQ(section.divider() != nullptr, !c.last) << c.name;
        EXPECT_EQ(section.header()->height(), InspectorSection::headerHeight) << c.name;
    }
    // An off section without a line: its padded header row and the divider.
    InspectorSection bare("Share", std::nullopt, Binding<bool>(false), std::nullopt, false, true, new Box({200, 60}));
    EXPECT_EQ(bare.sizeHint().height(), InspectorSection::topPadding(true) + 18 + 28 + 1);
}

TEST_F(StageTest, InspectorSwitchHelpFollowsItsValue) {
    bool shared = true;
    InspectorSection section("Share", QString(), Binding<bool>([&] { return shared; }, [&](bool v) { shared = v; }),
                             QString("Not shared."), false, false, new Box({200, 60}));
    SwitchToggle* toggle = section.header()->switchToggle();
    EXPECT_EQ(toggle->toolTip(), "Leave the Share out.");
    EXPECT_TRUE(section.header()->tag()->toolTip().isEmpty());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(shared);
    EXPECT_EQ(toggle->toolTip(), "Export the Share too.");
    EXPECT_TRUE(section.content()->isHidden());
    EXPECT_FALSE(section.offLine()->isHidden());
}

}  // namespace
}  // namespace tavrel::app
