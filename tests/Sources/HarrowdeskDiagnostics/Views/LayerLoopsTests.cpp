#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using platform::Seconds;

class LoopTest : public test::AppStateTest {
protected:
    void TearDown() override {
        setRenderingPictures(false);
        AppStateTest::TearDown();
    }
};

TEST(SpinnerGeometry, RingIsTheSmallerSideCentredAndInset) {
    const QRectF ring = SpinnerLayer::ringRect(QSizeF(30, 20));
    EXPECT_EQ(ring.center(), QPointF(15, 10));
    EXPECT_NEAR(ring.width(), 18.8, 1e-9);
    EXPECT_NEAR(ring.height(), 18.8, 1e-9);
}

TEST(SpinnerGeometry, OneTurnEveryPointNineSeconds) {
    EXPECT_DOUBLE_EQ(SpinnerLayer::turnAt(0), 0);
    EXPECT_NEAR(SpinnerLayer::turnAt(0.45), -180, 1e-9);
    EXPECT_NEAR(SpinnerLayer::turnAt(0.9), 0, 1e-9);
    EXPECT_NEAR(SpinnerLayer::turnAt(1.125), -90, 1e-9);
}

TEST(SweepGeometry, BandWidthAndTravel) {
    EXPECT_DOUBLE_EQ(SweepLayer::bandWidth(200, 0.25), 50);
    EXPECT_DOUBLE_EQ(SweepLayer::bandWidth(200, 60), 60);
    EXPECT_DOUBLE_EQ(SweepLayer::bandWidth(500, 60), 60);
    EXPECT_DOUBLE_EQ(SweepLayer::bandWidth(200, 1), 200);
    EXPECT_DOUBLE_EQ(SweepLayer::centreAt(0, 200, 50, 1.4), -25);
    EXPECT_DOUBLE_EQ(SweepLayer::centreAt(0.7, 200, 50, 1.4), 100);
    EXPECT_NEAR(SweepLayer::centreAt(1.4 - 1e-9, 200, 50, 1.4), 225, 1e-6);
    EXPECT_DOUBLE_EQ(SweepLayer::centreAt(1.4, 200, 50, 1.4), -25) << "again and again";
}

TEST_F(LoopTest, FramesFollowTheInjectedClock) {
    platform::ScopedManualClock clock;
    SweepLayer sweep(Theme::ink);
    sweep.resize(200, 4);
    auto bandAt = [&] {
        const QImage picture = test::grab(sweep, 1);
        int first = -1;
        for (int x = 0; x < picture.width(); ++x)
            if (test::near(picture.pixelColor(x, 2), QColor(0xF2F2F2), 2)) {
                first = x;
                break;
            }
        return first;
    };
    EXPECT_EQ(bandAt(), -1) << "the band starts just outside the leading edge";
    clock->advance(Seconds(0.7));
    EXPECT_EQ(bandAt(), 75);
    EXPECT_DOUBLE_EQ(sweep.elapsed(), 0.7);
}

TEST_F(LoopTest, LoopsTakeNoClicks) {
    SpinnerLayer spinner(Theme::ink);
    SweepLayer sweep(Theme::ink);
    EXPECT_TRUE(spinner.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(sweep.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(LoopTest, SpinnerTurnsWithTheClock) {
    platform::ScopedManualClock clock;
    SpinnerLayer spinner(Theme::ink);
    spinner.resize(20, 20);
    const QImage start = test::grab(spinner, 2);
    clock->advance(Seconds(0.3));
    const QImage later = test::grab(spinner, 2);
    EXPECT_NE(start, later);
    clock->advance(Seconds(0.6));
    EXPECT_EQ(test::grab(spinner, 2), start) << "a whole turn later";
    EXPECT_FALSE(test::isBlank(start));
}

}  // namespace
}  // namespace tavrel::app
