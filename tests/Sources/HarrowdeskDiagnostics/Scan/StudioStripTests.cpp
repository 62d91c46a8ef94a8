// The strip of simulated DAWs over the window: its notice, Logic's button
// and the session line after a scan, with a picture.

#include "StudioTest.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SimulatedDAWStrip.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "TestSupport/Pictures.h"

#include <QTest>

namespace tavrel::app {
namespace {

class ScreenshotTest : public test::StudioTest {
protected:
    void TearDown() override {
        SimulatedDAWs::setStudio(nullptr);
        test::StudioTest::TearDown();
    }
};

TEST_F(ScreenshotTest, TheWindowShowsTheSimulatedDAWsAndTheSessionReadFromThem) {
    startStudio();
    SimulatedDAWs::setStudio(studio.get());
    ScanViewModel model;
    OpenProjectsWatcher::shared().setSession(&model);
    MainWindow window(model);
    auto* strip = window.findChild<SimulatedDAWStrip*>();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->sessionText(), "No session read yet");

    model.scanWhatIsOpen(std::nullopt);
    settle();
    EXPECT_EQ(strip->sessionText(), "daduvoru — Logic");
    EXPECT_EQ(SimulatedDAWStrip::logicLine(*studio), "Logic Pro runs daduvoru.");

    const auto picture = test::grab(window);
    test::keepPicture(picture, "simulated-daws-after-scan");
    EXPECT_FALSE(test::isBlank(picture));
    EXPECT_TRUE(test::contains(picture, Theme::amber.color(), 40));  // the notice

    // Quitting Logic from the strip clears the session and says so.
    QTest::mouseClick(&strip->logicButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(studio->logicRunning());
    EXPECT_EQ(SimulatedDAWStrip::logicLine(*studio), "Logic Pro is not running.");
    EXPECT_EQ(strip->sessionText(), "No session read yet  ·  Logic Pro quit.");
    test::keepPicture(test::grab(window), "simulated-daws-logic-quit");
    QTest::mouseClick(&strip->logicButton(), Qt::LeftButton);
    EXPECT_TRUE(studio->logicRunning());
}

}  // namespace
}  // namespace tavrel::app
