#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorLayout.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorModel.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorViews.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrel;
using namespace tavrel::app;
namespace L = MonitorLayout;
using Channel = MonitorChain::Channel;

namespace {

struct MonitorViewsTest : test::AppStateTest {
    MonitorModel model;
    static void settle() { QApplication::processEvents(); }
    static std::vector<float> slope() {
        std::vector<float> levels;
        for (int i = 0; i < 150; ++i) levels.push_back(static_cast<float>(-18 - 40 * std::pow(i / 149.0, 1.6) + 6 * std::sin(i * 0.3)));
        return levels;
    }
};

}  // namespace

TEST(MonitorLayoutTest, LevelsReadAsFractionsTextsAndColours) {
    struct Case {
        double level;
        double fraction;
        const char* text;
        bool hot;
    };
    for (const auto& c : std::vector<Case>{{-90, 0, "\u2013", false},
                                           {-89, 0, "\u2013", false},
                                           {-88.9, 0, "-88.9", false},
                                           {-60, 0, "-60.0", false},
                                           {-30, 0.5, "-30.0", false},
                                           {-12.34, (60 - 12.34) / 60, "-12.3", false},
                                           {-1.0, 59.0 / 60, "-1.0", false},
                                           {-0.5, 59.5 / 60, "-0.5", true},
                                           {0, 1, "0.0", true},
                                           {3, 1, "3.0", true}}) {
        SCOPED_TRACE(c.level);
        EXPECT_DOUBLE_EQ(L::meterFraction(c.level), c.fraction);
        EXPECT_EQ(L::levelText(c.level).toStdString(), c.text);
        EXPECT_EQ(L::isHot(c.level), c.hot);
    }
    EXPECT_EQ(L::meterSpokenLabel(-12.4, -12.6), "Output peak L -12, R -13 dBFS");
    // The gradient runs from cream at 0 dBFS to near-black at −84 and below.
    EXPECT_EQ(L::gradientColour(0), 0xEDEBE3u);
    EXPECT_EQ(L::gradientColour(-42), 0x6B5438u);
    EXPECT_EQ(L::gradientColour(-100), L::gradientColour(-84));
    EXPECT_EQ(L::gradientColour(-84), 0x080505u);
}

TEST(MonitorLayoutTest, TallMeterSegmentsAndScale) {
    EXPECT_EQ(L::segmentCount(200), 40);
    EXPECT_DOUBLE_EQ(L::barHeight(40), 198.5);
    std::vector<double> offsets;
    for (int mark : L::scaleMarks) offsets.push_back(L::scaleMarkOffset(40, mark));
    EXPECT_EQ(offsets, (std::vector<double>{0, 34, 74, 154}));
    EXPECT_EQ(L::scaleMarkText(-12), QStringLiteral("\u221212"));
    struct Case {
        int segments;
        double level;
        int lit;
    };
    for (const auto& c : std::vector<Case>{{40, -60, 0}, {40, -90, 0}, {40, -30, 20}, {40, 0, 40}, {40, 2, 40},
                                           {1, -30.1, 0}, {1, -30, 1}}) {
        SCOPED_TRACE(testing::Message() << c.segments << " " << c.level);
        EXPECT_EQ(L::litCount(c.segments, c.level), c.lit);
    }
    EXPECT_EQ(L::segmentCount(7), 1);
    EXPECT_EQ(L::segmentCount(0), 1);
    // Red only in bars of more than 60 segments.
    EXPECT_EQ(L::segmentLook(60, 60, 59), L::SegmentLook::gradient);
    EXPECT_EQ(L::segmentLook(61, 61, 60), L::SegmentLook::red);
    EXPECT_EQ(L::segmentLook(40, 20, 20), L::SegmentLook::unlit);
}

TEST(MonitorLayoutTest, BandGeometryTooltipsAndLabels) {
    const std::vector<double> edges{0, 51.53, 116.55, 178.55, 258.98, 324};
    for (int b = 0; b < 5; ++b) {
        EXPECT_NEAR(L::bandSpan(b, 324).left, edges[static_cast<std::size_t>(b)], 0.01);
        EXPECT_NEAR(L::bandSpan(b, 324).right, edges[static_cast<std::size_t>(b) + 1], 0.01);
    }
    EXPECT_EQ(L::bandAt(25, 324), 0);
    EXPECT_EQ(L::bandAt(84, 324), 1);
    EXPECT_EQ(L::bandAt(291, 324), 4);
    EXPECT_EQ(L::bandAt(324, 324), std::nullopt);
    EXPECT_EQ(L::bandTooltip(4), QStringLiteral("high \u00B7 5 kHz\u201320 kHz  \u00B7  \u2325-click: this band alone"));
    EXPECT_EQ(L::bandTooltip(0), QStringLiteral("sub \u00B7 20 Hz\u201360 Hz  \u00B7  \u2325-click: this band alone"));
    EXPECT_EQ(L::frequencyLabel(50), "50");
    EXPECT_EQ(L::frequencyLabel(10000), "10k");
    EXPECT_DOUBLE_EQ(L::plotHeight(150, true), 104);
    EXPECT_EQ(L::dbLabels(L::plotHeight(150, true)), (std::vector<int>{-24, -48, -72}));
    EXPECT_EQ(L::dbLabels(L::plotHeight(252, true)), (std::vector<int>{-12, -24, -36, -48, -60, -72}));
    EXPECT_DOUBLE_EQ(L::plotY(0, 100), 4);
    EXPECT_DOUBLE_EQ(L::plotY(-100, 100), 104);
    EXPECT_DOUBLE_EQ(L::plotY(-42, 100), 54);
    EXPECT_TRUE(L::plotPoints({-10}, 324, 100).empty());
    EXPECT_DOUBLE_EQ(L::buttonWidth(6, 324), (324 - 20) / 6.0);
    EXPECT_EQ(L::channelTooltip(Channel::mid), QStringLiteral("Mid: what L and R share \u2014 the mix in mono"));
    EXPECT_EQ(L::buttonLook(Channel::stereo, Channel::stereo), L::ButtonLook::raised);
    EXPECT_EQ(L::buttonLook(Channel::left, Channel::left), L::ButtonLook::accent);
    EXPECT_EQ(L::buttonLook(Channel::left, Channel::stereo), L::ButtonLook::idle);
}

TEST_F(MonitorViewsTest, ClicksInTheSpectrumSoloTheirBands) {
    BandSpectrum spectrum(model, false);
    spectrum.resize(324, 150);
    struct Case {
        QPoint at;
        int band;
    };
    for (const auto& c : std::vector<Case>{{{25, 133}, 0}, {{25, 60}, 0}, {{84, 133}, 1}, {{147, 133}, 2},
                                           {{218, 133}, 3}, {{291, 133}, 4}}) {
        SCOPED_TRACE(c.band);
        model.resetToStereo();
        QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(model.soloedBands(), std::vector<int>{c.band});
    }
    // Alt solos alone; clicking every key in turn ends with no solo.
    model.resetToStereo();
    QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::NoModifier, {84, 133});
    QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::AltModifier, {291, 133});
    EXPECT_EQ(model.soloedBands(), std::vector<int>{4});
    QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::AltModifier, {291, 133});
    EXPECT_EQ(model.soloMask(), 0);
    for (int x : {25, 84, 147, 218, 291}) QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::NoModifier, {x, 133});
    EXPECT_EQ(model.soloMask(), 0);
}

TEST_F(MonitorViewsTest, ScreenshotTestSoloedKeyTakesTheAccentAndTheOthersDim) {
    model.showFixture(slope(), Channel::stereo, 0, -14, -15);
    BandSpectrum spectrum(model, false);
    spectrum.resize(324, 150);
    QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::NoModifier, {84, 133});
    settle();
    EXPECT_EQ(model.soloMask(), 2);
    const auto picture = test::grab(spectrum);
    test::keepPicture(picture, "monitor-spectrum-low-soloed");
    EXPECT_TRUE(test::near(test::colourAt(picture, 60, 134), AccentTheme::color().color(), 4));
    EXPECT_FALSE(test::near(test::colourAt(picture, 20, 134), AccentTheme::color().color(), 40));
    // The soloed column carries the accent wash; another does not.
    EXPECT_NE(test::colourAt(picture, 84, 20), test::colourAt(picture, 291, 20));
}

TEST_F(MonitorViewsTest, ScreenshotTestLargeSpectrumShowsItsLabels) {
    model.showFixture(slope(), Channel::stereo, 0b10100, -14, -15);
    for (int height : {150, 252}) {
        BandSpectrum spectrum(model, true);
        spectrum.resize(560, height);
        const auto picture = test::grab(spectrum);
        test::keepPicture(picture, QString("monitor-spectrum-large-%1").arg(height));
        EXPECT_FALSE(test::isBlank(picture));
    }
}

TEST_F(MonitorViewsTest, ScreenshotTestPanelLaysOutSpectrumButtonsAndMeter) {
    model.showFixture(slope(), Channel::stereo, 0, -0.5, -24);
    MonitorPanel panel(model, true, true);
    panel.resize(324, 240);
    panel.show();
    settle();
    ASSERT_TRUE(panel.spectrum() && panel.meter());
    EXPECT_EQ(panel.spectrum()->geometry(), QRect(0, 0, 324, 150));
    EXPECT_EQ(panel.channelButtons()->geometry(), QRect(0, 164, 324, 30));
    EXPECT_EQ(panel.meter()->y(), 208);
    EXPECT_EQ(panel.meter()->left(), -0.5f);
    // Buttons in the check's order, each where the check clicks it.
    for (int k = 0; k < 6; ++k) {
        const double w = (324 - 20) / 6.0;
        const QPoint centre(static_cast<int>(k * (w + 4) + w / 2), 179 - 164);
        EXPECT_EQ(panel.channelButtons()->childAt(centre), &panel.channelButtons()->button(k));
    }
    const auto picture = test::grab(panel);
    test::keepPicture(picture, "monitor-panel");
    // A selected stereo is raised, not accent.
    const QColor stereo = test::colourAt(picture, 25, 170);
    EXPECT_TRUE(test::near(stereo, Theme::raised.color(), 3));
    // −0.5 dBFS fills the compact bar red; −24 does not.
    const QRectF bar = panel.meter()->barRect(0);
    EXPECT_TRUE(test::near(test::colourAt(picture, bar.left() + 40, 208 + bar.center().y()), Theme::red.color(), 6));
    const QRectF barR = panel.meter()->barRect(1);
    EXPECT_FALSE(test::near(test::colourAt(picture, barR.left() + 40, 208 + barR.center().y()), Theme::red.color(), 30));

    QTest::mouseClick(&panel.channelButtons()->button(3), Qt::LeftButton);
    EXPECT_EQ(model.channel(), Channel::mid);
    settle();
    const auto after = test::grab(panel);
    test::keepPicture(after, "monitor-panel-mid");
    EXPECT_TRUE(test::near(test::colourAt(after, 3 * (50.67 + 4) + 25, 170), AccentTheme::color().color(), 4));
}

TEST_F(MonitorViewsTest, PanelWithoutItsEndsIsTheButtonRowAlone) {
    MonitorPanel panel(model, false, false);
    panel.resize(324, 30);
    panel.show();
    settle();
    EXPECT_EQ(panel.spectrum(), nullptr);
    EXPECT_EQ(panel.meter(), nullptr);
    EXPECT_EQ(panel.channelButtons()->geometry(), QRect(0, 0, 324, 30));
    EXPECT_EQ(panel.sizeHint().height(), 30);
}

TEST_F(MonitorViewsTest, ScreenshotTestTallMeterSegmentsAndMaxReadout) {
    model.showFixture({}, Channel::stereo, 0, -30, -0.5);
    TallMeter meter(model);
    meter.resize(260, 222);
    meter.show();
    settle();
    EXPECT_DOUBLE_EQ(meter.readerHeight(), 200);
    auto picture = test::grab(meter);
    test::keepPicture(picture, "monitor-tall-meter");
    // Left at −30: the 20th segment from the bottom lit, the 21st not.
    const auto lower = test::colourAt(picture, 15, L::segmentTop(40, 19) + 1.75);
    const auto upper = test::colourAt(picture, 15, L::segmentTop(40, 20) + 1.75);
    EXPECT_TRUE(test::near(lower, QColor::fromRgb(L::gradientColour(L::segmentLevel(40, 19))), 4));
    EXPECT_FALSE(test::near(upper, lower, 10));
    EXPECT_TRUE(test::contains(picture, Theme::red.color(), 6));  // the loudest peak of −0.5

    QTest::mouseClick(&meter.maxButton(), Qt::LeftButton);
    EXPECT_EQ(model.maxLeft(), -90);
    EXPECT_EQ(model.maxRight(), -90);
    settle();
    picture = test::grab(meter);
    test::keepPicture(picture, "monitor-tall-meter-cleared");
    EXPECT_FALSE(test::contains(picture, Theme::red.color(), 6));
}
