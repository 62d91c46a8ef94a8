#include "Sources/HarrowdeskDiagnostics/Update/UpdateStage.h"

#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using Update::UpdateArrival;
using Digit = UpdateArrival::Digit;

class UpdateStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainScheduler::resetForTests();
        Edition::setCurrentForTests(Edition::Case::full);
    }
    void TearDown() override {
        Edition::setCurrentForTests(std::nullopt);
        MainScheduler::resetForTests();
    }
    void advance(double seconds) {
        clock->advance(platform::Seconds(seconds));
        MainScheduler::runDue();
    }
    platform::ScopedManualClock clock;
    int done = 0;
};

TEST(ArrivalStage, DigitsRollAndComeToRest) {
    EXPECT_EQ(ArrivalStage::steps(Digit{9, 0, true}), 11);
    EXPECT_EQ(ArrivalStage::steps(Digit{3, 3, true}), 10);
    EXPECT_EQ(ArrivalStage::steps(Digit{1, 4, true}), 13);
    EXPECT_EQ(ArrivalStage::steps(Digit{2, 2, false}), 0);
    for (double t : {0.0, 0.5, 1.0, 2.4}) EXPECT_EQ(ArrivalStage::position(Digit{2, 2, false}, 0, 5, t), 2);
    // Every rolling column rests on its digit by 2.4 s; the leftmost starts last.
    const Digit roll{9, 0, true};
    EXPECT_EQ(ArrivalStage::position(roll, 4, 5, 0.4), 9);
    EXPECT_GT(ArrivalStage::position(roll, 4, 5, 0.5), ArrivalStage::position(roll, 0, 5, 0.5));
    EXPECT_EQ(std::fmod(ArrivalStage::position(roll, 0, 11, 2.4), 10), 0);
    EXPECT_DOUBLE_EQ(ArrivalStage::rowWidth(UpdateArrival{"2.3.1", "2.4.0", {}}.columns()), 3 * 67.2 + 2 * 33.6);
}

TEST_F(UpdateStageTest, EndsBySelfOrByClickOnce) {
    for (const auto& [notes, end] : std::vector<std::pair<std::vector<std::string>, double>>{{{}, 3.4}, {{"a"}, 5.2}}) {
        done = 0;
        UpdateArrivalStage stage(UpdateArrival{"2.3.1", "2.4.0", notes}, std::nullopt, [this] { ++done; });
        advance(end - 0.01);
        EXPECT_FALSE(stage.gone());
        advance(0.01);
        EXPECT_TRUE(stage.gone());
        advance(0.31);
        EXPECT_EQ(done, 0);
        advance(0.01);
        EXPECT_EQ(done, 1);
    }
    done = 0;
    UpdateArrivalStage stage(UpdateArrival{"2.3.1", "2.4.0", {}}, std::nullopt, [this] { ++done; });
    stage.resize(400, 300);
    QTest::mouseClick(&stage, Qt::LeftButton);
    advance(0.1);
    QTest::mouseClick(&stage, Qt::LeftButton);
    QTest::keyClick(&stage, Qt::Key_Escape);
    advance(10);
    EXPECT_EQ(done, 1);
}

TEST_F(UpdateStageTest, ScreenshotTestFixedTimeIsTheFinishedPicture) {
    const UpdateArrival arrival{"2.3.1", "2.4.0", {"Stems from Live name themselves", "A faster scan", "Hub fixes", "x"}};
    UpdateArrivalStage fixed(arrival, 3.2, [this] { ++done; });
    UpdateArrivalStage reduced(arrival, std::nullopt, [] {}, true);
    fixed.resize(560, 360);
    reduced.resize(560, 360);
    advance(60);
    EXPECT_FALSE(fixed.gone());
    EXPECT_EQ(done, 0);
    const auto still = test::grab(fixed);
    test::keepPicture(still, "update-arrival-3.2");
    EXPECT_EQ(still, test::grab(reduced));
    EXPECT_FALSE(test::isBlank(still));
    UpdateArrivalStage early(arrival, 1.15, [] {});
    early.resize(560, 360);
    test::keepPicture(test::grab(early), "update-arrival-1.15");
}

TEST_F(UpdateStageTest, ScreenshotTestOverlayShowsTheStageThenTheCurtain) {
    UpdateModel::Environment env;
    env.checkMode = true;
    env.background = [](std::function<void()>) {};
    UpdateModel model(env);
    model.arrival = UpdateArrival{std::nullopt, "2.4.0", {}};
    UpdateStageOverlay overlay(model);
    overlay.resize(560, 360);
    ASSERT_TRUE(overlay.stage());
    overlay.stage()->finish();
    advance(0.32);
    EXPECT_FALSE(model.arrival);
    EXPECT_FALSE(overlay.showsCurtain());
    model.leaving = true;
    overlay.rebuild();
    EXPECT_TRUE(overlay.showsCurtain());
    // It eases in, and is whole before the quit 0.4 s after leaving began.
    EXPECT_EQ(overlay.curtainOpacity(), 0);
    advance(0.175);
    EXPECT_NEAR(overlay.curtainOpacity(), 0.25, 1e-9);
    advance(0.175);
    EXPECT_EQ(overlay.curtainOpacity(), 1);
    const auto curtain = test::grab(overlay);
    test::keepPicture(curtain, "update-curtain");
    EXPECT_TRUE(test::near(test::colourAt(curtain, 10, 10), Qt::black, 1));
}

}  // namespace
}  // namespace tavrel::app
