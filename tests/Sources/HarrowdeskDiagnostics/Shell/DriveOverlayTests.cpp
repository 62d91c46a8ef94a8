// The drive overlay on the offscreen platform: its owners and pill, the Esc
// watch with synthetic keys, the glow's still pictures and the self-test.

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"
#include "Sources/HarrowdeskDiagnostics/Shell/DriveGlowView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/DriveOverlay.h"
#include "TestSupport/Pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gmock/gmock.h>

#include <thread>

namespace tavrel::app {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class DriveOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        overlay.resetForTests();
    }
    void TearDown() override {
        overlay.resetForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
    }
    static platform::InputEvent esc(int64_t mark = 0) {
        platform::InputEvent event;
        event.type = platform::InputEventType::keyDown;
        event.keyCode = DriveOverlay::escapeKeyCode;
        event.userData = mark;
        return event;
    }

    platform::ScopedManualClock clock;
    DriveOverlay& overlay = DriveOverlay::shared();
};

TEST_F(DriveOverlayTest, OwnersShareOneWatchAndThePillShowsALabelStillHeld) {
    overlay.setDriving(true, "ORVI is working in Logic", "app");
    EXPECT_TRUE(overlay.isShowing());
    EXPECT_EQ(overlay.label(), "ORVI is working in Logic \u00B7 esc to stop");
    EXPECT_EQ(overlay.windows().size(), std::size_t(QGuiApplication::screens().size()));
    EXPECT_TRUE(overlay.escWatched());

    overlay.setDriving(true, "Setting the tuners", "tuners");
    EXPECT_EQ(overlay.watchesStarted(), 1);
    EXPECT_EQ(overlay.label(), "Setting the tuners \u00B7 esc to stop");

    overlay.setDriving(false, "", "nobody");  // never held it
    EXPECT_EQ(overlay.label(), "Setting the tuners \u00B7 esc to stop");
    overlay.setDriving(false, "", "tuners");
    EXPECT_EQ(overlay.label(), "ORVI is working in Logic \u00B7 esc to stop");
    EXPECT_TRUE(overlay.isShowing());

    overlay.setDriving(false, "", "app");
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_FALSE(overlay.escWatched());
    EXPECT_TRUE(overlay.windows().empty());
}

TEST_F(DriveOverlayTest, EscTurnsThePillIntoStoppingOnce) {
    overlay.setDriving(true, "ORVI is working in Logic", "app");
    ASSERT_FALSE(overlay.windows().empty());
    // A real key press reaching one of Tavrel's windows.
    QWidget window;
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(DriveStop::wasPressed());
    EXPECT_EQ(overlay.label(), DriveOverlay::stoppingText);
    const auto first = DriveStop::pressedAt();

    clock->advance(platform::Seconds(1));
    QTest::keyClick(&window, Qt::Key_Escape);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&window, &repeat);
    EXPECT_EQ(DriveStop::pressedAt(), first);
    // A later owner in the same drive still sees the stop.
    overlay.setDriving(true, "Setting the tuners", "tuners");
    EXPECT_EQ(overlay.label(), DriveOverlay::stoppingText);
}

TEST_F(DriveOverlayTest, OnlyTheUsersOwnEscStopsTheDrive) {
    struct Case {
        const char* what;
        int64_t mark;
        std::optional<double> afterOwnKey;  // seconds after Tavrel posted a key
        bool stops;
    };
    const Case cases[] = {
        {"posted by Tavrel", DriveStop::marker, std::nullopt, false},
        {"0.2 s after Tavrel's own key", 0, 0.2, false},
        {"0.4 s after Tavrel's own key", 0, 0.4, true},
        {"the user's", 0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        overlay.resetForTests();
        DriveStop::resetForTests();
        overlay.setDriving(true, "ORVI is working in Logic", "app");
        if (c.afterOwnKey) {
            DriveStop::notePostedKey();
            clock->advance(platform::Seconds(*c.afterOwnKey));
        }
        EXPECT_EQ(overlay.noteEscape(esc(c.mark), false), c.stops);
        EXPECT_EQ(DriveStop::wasPressed(), c.stops);
        EXPECT_EQ(overlay.label() == DriveOverlay::stoppingText, c.stops);
    }
}

TEST_F(DriveOverlayTest, ThePillAsksToPauseWhileADriverWaitsLiveOnly) {
    DriveGlow glow{"ORVI is working in Logic \u00B7 esc to stop", QRect(0, 0, 800, 500), true, 24, true,
                   std::nullopt, std::nullopt};
    EXPECT_EQ(glow.pillText(true, false), "Waiting for you to pause \u00B7 esc to stop");
    EXPECT_EQ(glow.pillText(false, false), glow.label);
    EXPECT_EQ(glow.pillText(true, true), glow.label);
    glow.time = 1.1;
    EXPECT_EQ(glow.pillText(true, false), glow.label);
}

TEST_F(DriveOverlayTest, TheMarkerIsOnlyOnTheScreenHoldingThePointer) {
    DriveGlow glow{"", QRect(1440, 0, 1920, 1080), false, 0, true, std::nullopt, std::nullopt};
    EXPECT_EQ(glow.pointerIn(QPoint(100, 100)), std::nullopt);
    EXPECT_EQ(glow.pointerIn(QPoint(1540, 300)), QPointF(100, 300));
    glow.pointer = QPointF(820, 390);
    EXPECT_EQ(glow.pointerIn(QPoint(100, 100)), QPointF(820, 390));
}

TEST_F(DriveOverlayTest, TheGradientsTurnWithTime) {
    EXPECT_DOUBLE_EQ(DriveGlow::greyBands(0).angle(), 0);
    EXPECT_DOUBLE_EQ(DriveGlow::greyBands(1).angle(), -12);
    EXPECT_DOUBLE_EQ(DriveGlow::whiteSweep(1).angle(), -90);
    EXPECT_EQ(DriveGlow::greyBands(0).stops().size(), 14);
    EXPECT_EQ(DriveGlow::whiteSweep(0).stops().size(), 8);
}

TEST_F(DriveOverlayTest, ScreenshotTestAStillGlowIsTheSamePictureEveryTime) {
    const DriveGlow glow{"ORVI is working in Logic \u00B7 esc to stop", QRect(0, 0, 1280, 800), true, 24, true, 1.1,
                         QPointF(820, 390)};
    const QImage first = glow.render(QSize(1280, 800));
    EXPECT_EQ(glow.render(QSize(1280, 800)), first);
    test::keepPicture(first, "DriveOverlay");
    // The edge is lit, the middle is not, and the pill is dark.
    EXPECT_FALSE(test::near(test::colourAt(first, 2, 400), QColor(0x1c, 0x1f, 0x26), 10));
    EXPECT_TRUE(test::near(test::colourAt(first, 400, 600), QColor(0x1c, 0x1f, 0x26), 3));
    EXPECT_TRUE(test::contains(first, Qt::white, 10));
}

TEST_F(DriveOverlayTest, TheSelfTestEndsWithItsSummary) {
    const auto lines = DriveOverlayCheck::run(0, [](double) { QCoreApplication::processEvents(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "all passed");
    EXPECT_THAT(lines[0], StartsWith("ok   one window per screen ("));
    EXPECT_EQ(lines[1], "n/a  left out of screen captures (sharing state 0)");
    EXPECT_FALSE(overlay.isShowing());

    std::vector<std::string> recorded;
    int failures = 0;
    DriveOverlayCheck::record("a", true, recorded, failures);
    DriveOverlayCheck::record("b", false, recorded, failures);
    DriveOverlayCheck::record("c", false, recorded, failures);
    DriveOverlayCheck::record("d", std::nullopt, recorded, failures);
    EXPECT_THAT(recorded, ElementsAre("ok   a", "FAIL b", "FAIL c", "n/a  d"));
    EXPECT_EQ(DriveOverlayCheck::summary(failures), "2 failed");
}

}  // namespace
}  // namespace tavrel::app
