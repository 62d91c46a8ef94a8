// The application with the studio's Live: quit Logic and start Live in the
// strip, the watcher finds "daduvoru" through Live's window and log, the
// scan reads it through our script, and "Rename Only…" renames there with
// every name read back in Live. With pictures of the strip.

#include "StripTest.h"

#include "Platform/SimulatedLive/LiveScriptProcess.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "TestSupport/Pictures.h"

#include <QTest>

#include <unistd.h>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;

class ScreenshotTestLiveStudio : public test::StripTest {
protected:
    void SetUp() override {
        test::StripTest::SetUp();
        if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 here";
        // Live's home-relative folders in this test's home; the strip starts it.
        useStudio({.logic = DemoSession::forSimulator(),
                   .proTools = DemoSession::midnightDriveForSimulator(),
                   .proToolsPort = 0,
                   .live = SimulatedDAWs::live(Places::home())});
    }
    std::vector<std::string> liveNames() const {
        std::vector<std::string> names;
        const auto state = studio->liveScript()->state();
        for (const auto& track : state["tracks"])
            names.push_back(track["name"].get<std::string>());
        return names;
    }
};

TEST_F(ScreenshotTestLiveStudio, StartingLiveInTheStripReadsDaduvoruAndRenamesThere) {
    StripWindow shown;
    auto& [model, window, strip] = shown;
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->liveLine(), "Ableton Live is not running.");
    EXPECT_EQ(strip->liveButton().text(), "Start Live");
    settle();  // the watcher's first look

    QTest::mouseClick(&strip->logicButton(), Qt::LeftButton);
    QTest::mouseClick(&strip->liveButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(studio->liveRunning()) << strip->liveLine();
    EXPECT_FALSE(studio->logicRunning());
    EXPECT_EQ(strip->liveLine(), "Ableton Live runs daduvoru.");
    EXPECT_EQ(strip->liveButton().text(), "Quit Live");
    // The watcher looks again 3 s after a launch: the set is listed as open in Live.
    clock->sleep(platform::Seconds(3.1));
    settle();
    ASSERT_EQ(OpenProjectsWatcher::shared().projects().size(), 1u);
    EXPECT_EQ(OpenProjectsWatcher::shared().projects()[0].daw, DAWKind::ableton);
    test::keepPicture(test::grab(window), "simulated-daws-live-running");

    // The open set comes from Live's window title, its file from Live's log.
    const auto open = OpenProjects::current(false);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0], (OpenProject{DAWKind::ableton, "daduvoru", studio->liveSetFile(), false, true}));

    model.scanWhatIsOpen(std::nullopt);
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->failure, std::nullopt);
    EXPECT_EQ(model->sessionDAW, DAWKind::ableton);
    EXPECT_EQ(model->scan->projectURL, studio->liveSetFile());
    ASSERT_EQ(model->scan->tracks.size(), 20u);
    EXPECT_EQ(model->liveBridge.kind, LiveBridgeState::Kind::matching);
    EXPECT_FALSE(ScanViewModel::liveNeedsRestart());
    EXPECT_EQ(strip->sessionText(), "daduvoru — Live");
    // "Drums" holds the five tracks after it; the two last have no clips.
    EXPECT_EQ(model->scan->tracks[2].parentFolder, 1);
    EXPECT_FALSE(model->scan->tracksWithRegions.contains(19));
    EXPECT_TRUE(model->scan->tracksWithRegions.contains(2));

    // Rename Only, for two tracks typed in the review; Live numbers "##".
    model.update([](ScanViewModel::State& s) {
        s.edits = {{2, "Kick Main"}, {19, "##Impact"}};
        s.included = {2, 19};
        s.nameRegionsAfterTracks = false;
    });
    model.applyTidyPart(TidyPart::names);
    settle();
    ASSERT_TRUE(model->lastRun);
    EXPECT_EQ(model->lastRun->applied, 2);
    EXPECT_FALSE(model->lastRun->halted);
    EXPECT_EQ(model->openStatus, "Renamed in Live — save the set in Live to keep the names.");
    const auto names = liveNames();
    ASSERT_EQ(names.size(), 20u) << studio->liveScript()->state().dump();
    EXPECT_EQ(names[1], "Kick Main");
    EXPECT_EQ(names[18], "19Impact");
    EXPECT_EQ(model->scan->tracks[18].name, "19Impact");

    // Live's window shows the new name once it redraws: at a sleep after time moved.
    clock->sleep(platform::Seconds(0.1));
    clock->sleep(platform::Seconds(0));
    const auto bars = studio->live()->windowNode()->children().front()->children();
    ASSERT_GT(bars.size(), 1u);
    EXPECT_EQ(bars[1]->getAs<std::string>("AXValue"), "Kick Main");

    const auto picture = test::grab(window);
    test::keepPicture(picture, "simulated-daws-live-renamed");
    EXPECT_FALSE(test::isBlank(picture));
    EXPECT_TRUE(test::contains(picture, Theme::amber.color(), 40));  // the notice

    const pid_t script = studio->liveScript()->pid();
    QTest::mouseClick(&strip->liveButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(studio->liveRunning());
    EXPECT_EQ(strip->liveLine(), "Ableton Live is not running.");
    EXPECT_NE(::kill(script, 0), 0);  // reaped
    EXPECT_EQ(strip->sessionText(), "No session read yet  ·  Ableton Live quit.");
}

TEST_F(ScreenshotTestLiveStudio, ALiveThatCannotStartSaysWhyInTheStrip) {
    studio.reset();
    auto live = SimulatedDAWs::live(Places::home());
    live.python = "/nonexistent/python3";
    useStudio({.logic = DemoSession::forSimulator(), .live = std::move(live)});
    StripWindow shown;
    auto& [model, window, strip] = shown;
    ASSERT_TRUE(strip);
    QTest::mouseClick(&strip->liveButton(), Qt::LeftButton);
    EXPECT_FALSE(studio->liveRunning());
    EXPECT_TRUE(strip->liveLine().starts_with("Ableton Live did not start: the script did not start: python did "
                                              "not start"))
        << strip->liveLine();
    EXPECT_EQ(strip->liveButton().text(), "Start Live");
}

}  // namespace
}  // namespace tavrel::app
