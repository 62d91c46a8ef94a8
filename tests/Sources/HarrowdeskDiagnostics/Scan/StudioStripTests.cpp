// The strip of simulated DAWs over the window: its notice, the buttons of
// Logic and Pro Tools and the session line after a scan, with pictures.

#include "StripTest.h"

#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "TestSupport/Pictures.h"

#include <QTest>

namespace tavrel::app {
namespace {

class ScreenshotTest : public test::StripTest {};

TEST_F(ScreenshotTest, TheWindowShowsTheSimulatedDAWsAndTheSessionReadFromThem) {
    useStudio({.logic = DemoSession::forSimulator()});
    StripWindow shown;
    auto& [model, window, strip] = shown;
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->sessionText(), "No session read yet");

    model.scanWhatIsOpen(std::nullopt);
    settle();
    EXPECT_EQ(strip->sessionText(), "daduvoru — Logic");
    EXPECT_EQ(SimulatedDAWStrip::logicLine(*studio), "Logic Pro runs daduvoru.");
    // The saved project gives the header its tempo and key.
    ASSERT_TRUE(model->sessionSummary);
    EXPECT_EQ(model->sessionSummary->tempo, DemoSession::forSimulator().tempo);
    EXPECT_TRUE(model->sessionSummary->key);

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

// Logic quit, Pro Tools started with "midnight drive" on a free port (the
// setting sends the model there), scanned and renamed only.
TEST_F(ScreenshotTest, StartingProToolsInTheStripReadsMidnightDriveAndRenamesThere) {
    // Pro Tools listens on a free port here; the setting sends the model there.
    useStudio({.logic = DemoSession::forSimulator(),
               .proTools = DemoSession::midnightDriveForSimulator(),
               .proToolsPort = 0});
    StripWindow shown;
    auto& [model, window, strip] = shown;
    ASSERT_TRUE(strip);
    EXPECT_EQ(SimulatedDAWStrip::proToolsLine(*studio), "Pro Tools is not running.");

    QTest::mouseClick(&strip->logicButton(), Qt::LeftButton);
    QTest::mouseClick(&strip->proToolsButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(studio->proToolsRunning());
    EXPECT_FALSE(studio->logicRunning());
    EXPECT_EQ(SimulatedDAWStrip::proToolsLine(*studio), "Pro Tools runs midnight drive.");
    setSettingValue("proToolsPort", studio->proToolsPort());
    // Pro Tools keeps a backup of the session it opened.
    EXPECT_TRUE(std::filesystem::exists(studio->proToolsSessionFile()->parent_path() / "Session File Backups" /
                                        "midnight drive.bak.001.ptx"));

    model.scanWhatIsOpen(std::nullopt);
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->failure, std::nullopt);
    EXPECT_EQ(model->sessionDAW, DAWKind::proTools);
    EXPECT_EQ(model->proTools.kind, ProToolsState::Kind::matching);
    EXPECT_EQ(model->scan->tracks.size(), 42u);
    EXPECT_EQ(strip->sessionText(), "midnight drive — Pro Tools");

    // Rename Only, for two tracks typed in the review.
    model.update([](ScanViewModel::State& s) {
        s.edits = {{2, "Kick Inside"}, {40, "Perc Loop"}};
        s.included = {2, 40};
    });
    model.applyTidyPart(TidyPart::names);
    settle();
    ASSERT_TRUE(model->lastRun);
    EXPECT_EQ(model->lastRun->applied, 2);
    const auto tracks = studio->proTools()->state().tracks;
    EXPECT_EQ(tracks[1].name, "Kick Inside");
    EXPECT_EQ(tracks[39].name, "Perc Loop");
    EXPECT_EQ(model->scan->tracks[1].name, "Kick Inside");  // read again afterwards
    EXPECT_EQ(model->openStatus, "Renamed in Pro Tools — save the session in Pro Tools to keep the names.");

    const auto picture = test::grab(window);
    test::keepPicture(picture, "simulated-daws-pro-tools-renamed");
    EXPECT_FALSE(test::isBlank(picture));
    EXPECT_TRUE(test::contains(picture, Theme::amber.color(), 40));  // the notice

    QTest::mouseClick(&strip->proToolsButton(), Qt::LeftButton);
    EXPECT_FALSE(studio->proToolsRunning());
    EXPECT_EQ(SimulatedDAWStrip::proToolsLine(*studio), "Pro Tools is not running.");
}

}  // namespace
}  // namespace tavrel::app
