// Live's export window, its save panel and the wait, driven on the
// simulated Live over the stub's set.
#include "LiveExportDriveSupport.h"

#include <algorithm>

#include "QVXCore/Support/Places.h"

namespace tavrel {
namespace {

using test::LiveExportDrive;
using Options = platform::SimulatedLiveExport::Options;
namespace fs = std::filesystem;

bool has(const std::vector<std::string>& lines, std::string_view line) {
    return std::ranges::find(lines, line) != lines.end();
}

LiveExportWindowSettings mainWAV() {
    LiveExportWindowSettings s;
    s.renderedTrack = "Main";
    s.pcmFileType = "WAV";
    s.bitDepth = "24";
    s.sampleRate = 44100;
    s.expectedFiles = 1;
    return s;
}

class LiveExportWindow : public LiveExportDrive {
protected:
    void SetUp() override {
        LiveExportDrive::SetUp();
        if (IsSkipped()) return;
        // Ten full bars of 4/4: the last clip ends at beat 40.
        ASSERT_TRUE(host->load(writeSet("Song", {{"Kick", 40}, {"Bass", 32}})));
    }
    LiveExportWindowResult exportMain(const LiveExportWindowSettings& settings = mainWAV()) {
        LiveExportEnvironment environment(live->pid(), std::nullopt);
        return environment.exportThroughWindow(settings, "Song", out.path());
    }
    bool solo(int index, const std::string& name, bool on) {
        auto bridge = AbletonBridge::connect(AbletonBridge::directory(), 5);
        return bridge && (*bridge)->setSolo(index, name, on).has_value();
    }
    // The stub takes a change at Live's next tick.
    int soloedOnceSettled(int wanted) {
        int soloed = 0;
        for (int look = 0; look < 200 && soloed != wanted; ++look) {
            soloed = 0;
            const auto state = host->state();
            for (const auto& t : state["tracks"]) soloed += t["solo"] == true;
        }
        return soloed;
    }
    std::vector<double> loop() {
        std::vector<double> l;
        const auto state = host->state();
        for (const auto& v : state["loop"]) l.push_back(v.is_boolean() ? double(v.get<bool>()) : v.get<double>());
        return l;
    }
};

TEST_F(LiveExportWindow, TheRangeIsSteppedToTheSongAndABar) {
    Options opening;
    opening.openStart = {5, 1, 1};
    opening.openLength = std::vector<long long>{8, 0, 0};
    exporting->setOptions(opening);
    const auto result = exportMain();
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_TRUE(has(result.lines, "range: from the start, 11 bar(s) \u2014 the last clip ends at beat 40.00, one bar "
                                  "more for what rings on"));
    EXPECT_TRUE(has(result.lines, "range in the window: 1.1.1 for 11.0.0 (it opened at 5.1.1 for 8.0.0)"));
    EXPECT_TRUE(has(result.lines, "rendered track: Main"));
    EXPECT_TRUE(has(result.lines, "sample rate: 44100"));
    EXPECT_TRUE(has(result.lines, "name: Song"));
    EXPECT_EQ(result.sampleRate, 44100);
    EXPECT_FALSE(result.lengthLine);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files.front(), out.path() / "Song.wav");
}

TEST_F(LiveExportWindow, WithoutNumbersTheLoopCarriesTheRangeAndIsPutBackOnEveryExit) {
    Options blind;
    blind.rangeShowsNumbers = false;
    exporting->setOptions(blind);
    const auto before = loop();
    const auto result = exportMain();
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_EQ(result.lengthLine, "11 bar(s) at 120.00 BPM = 22.00 s");
    EXPECT_DOUBLE_EQ(result.seconds, 22.0);
    EXPECT_EQ(exporting->exportWindowsOpened(), 2);
    EXPECT_EQ(loop(), before);

    // A later step that fails puts the loop back too.
    auto refused = mainWAV();
    refused.pcmFileType = "CAF";
    const auto failed = exportMain(refused);
    EXPECT_EQ(failed.failure, "File Type would not stay CAF (Live offers: WAV, AIFF, FLAC). Nothing was exported.");
    EXPECT_EQ(loop(), before);
}

TEST_F(LiveExportWindow, SwitchesAndChoices) {
    Options old;
    old.oldMainName = true;
    exporting->setOptions(old);
    exporting->setGreyed("Normalize");
    auto settings = mainWAV();
    settings.pcmFileType.reset();
    settings.encodeMP3 = true;
    settings.normalize = true;
    const auto result = exportMain(settings);
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_TRUE(has(result.lines, "rendered track: Master"));
    EXPECT_TRUE(has(result.lines, "normalize: greyed out in Live, left Off"));
    // Wanted on before wanted off.
    const auto mp3 = std::ranges::find(result.lines, "encode mp3: on");
    const auto loop = std::ranges::find(result.lines, "render as loop: off");
    EXPECT_LT(mp3, loop);
    EXPECT_TRUE(has(result.lines, "encode pcm: off"));
    EXPECT_FALSE(std::ranges::any_of(result.lines, [](const std::string& l) { return l.starts_with("file type"); }));
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files.front().extension(), ".mp3");
}

TEST_F(LiveExportWindow, SolosComeOffForTheExportAndGoBack) {
    {
        auto bridge = AbletonBridge::connect(AbletonBridge::directory(), 5);
        ASSERT_TRUE(bridge);
        ASSERT_TRUE((*bridge)->setSolo(0, "Kick", true));
    }
    {
        auto bridge = AbletonBridge::connect(AbletonBridge::directory(), 5);
        ASSERT_TRUE((*bridge)->setSolo(1, "Bass", true));
    }
    const auto result = exportMain();
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_TRUE(has(result.lines, "solo taken off for the export and put back: Kick, Bass"));
    // The stub takes a change at Live's next tick.
    int soloed = 0;
    for (int look = 0; look < 200 && soloed != 2; ++look) {
        soloed = 0;
        const auto state = host->state();
        for (const auto& t : state["tracks"]) soloed += t["solo"] == true;
    }
    EXPECT_EQ(soloed, 2);
}

// Six soloed tracks: four are named and the rest counted.
TEST_F(LiveExportWindow, ManySolosAreNamedFourAndTheRestCounted) {
    ASSERT_TRUE(host->load(writeSet("Six", {{"A", 40}, {"B", 40}, {"C", 40}, {"D", 40}, {"E", 40}, {"F", 40}})));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(solo(i, std::string(1, char('A' + i)), true));
    const auto result = exportMain();
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_TRUE(has(result.lines, "solo taken off for the export and put back: A, B, C, D and 2 more"));
    EXPECT_EQ(soloedOnceSettled(6), 6);
}

// A solo Live will not take off stops the export before the window opens,
// and the solos already taken off go back on.
TEST_F(LiveExportWindow, ASoloThatWillNotComeOffStopsTheExport) {
    ASSERT_TRUE(solo(0, "Kick", true));
    ASSERT_TRUE(solo(1, "Bass", true));
    ASSERT_TRUE(host->knob("stuck_solo", "Bass"));
    const auto result = exportMain();
    EXPECT_EQ(result.failure, "Live would not take the solo off \"Bass\", so the export would hold only the soloed "
                              "tracks. Nothing was exported.");
    EXPECT_EQ(exporting->exportWindowsOpened(), 0);
    EXPECT_EQ(exporting->rendersStarted(), 0);
    EXPECT_EQ(soloedOnceSettled(2), 2) << "Kick's solo was not put back";
}

TEST_F(LiveExportWindow, SavePanels) {
    struct Case {
        std::string what;
        Options options;
        std::optional<std::string> failure;
        std::optional<std::string> line;
    };
    Options floating, closes, exportButton, none, silentLive, manyButtons, extension;
    floating.nameFieldFloating = true;
    closes.folderConfirmCloses = true;
    exportButton.saveButton = false;
    none.showsSavePanel = false;
    silentLive.render = false;
    manyButtons.panelButtons = {"", "New Folder", "Hide Extension", "Options", "Tags", "Sidebar", "Back",
                                "Forward", "Icons", "List", "Columns", "Gallery", "Group", "Share"};
    extension.nameShowsExtension = true;
    const Case cases[] = {
        {"the name field in a floating window", floating, std::nullopt, "name: Song"},
        {"closing as the folder is confirmed", closes, std::nullopt,
         "the save panel closed as the folder was confirmed: Live started exporting itself"},
        {"Export for Save", exportButton, std::nullopt, "name: Song"},
        {"no panel", none, "Live did not ask where to save the export. Nothing was exported.", std::nullopt},
        {"neither Save nor Export", manyButtons,
         "The save panel had no Save button (its buttons: New Folder, Hide Extension, Options, Tags, Sidebar, "
         "Back, Forward, Icons, List, Columns, Gallery, Group). Nothing was exported.",
         std::nullopt},
        {"the name read back with \".wav\"", extension, std::nullopt, "name: Song"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : fs::directory_iterator(out.path())) fs::remove_all(f.path());
        exporting->setOptions(c.options);
        const auto result = exportMain();
        EXPECT_EQ(result.failure, c.failure);
        if (c.line) {
            EXPECT_TRUE(has(result.lines, *c.line));
            EXPECT_EQ(result.files, std::vector<fs::path>{out.path() / "Song.wav"});
        }
        EXPECT_FALSE(exporting->exportWindow()) << "the export window was left open";
        EXPECT_FALSE(exporting->savePanel()) << "the save panel was left open";
    }
}

// A save panel that stays after Save: the wait gives up after 30 s though
// Live wrote its file, and the panel and the window are closed and said so.
TEST_F(LiveExportWindow, ASavePanelStillOpenAfterTheWaitIsCancelled) {
    Options hanging;
    hanging.saveKeepsPanel = true;
    exporting->setOptions(hanging);
    const auto result = exportMain();
    EXPECT_EQ(result.failure, "Live's save panel is still open after 30 s: (no text).");
    EXPECT_EQ(result.files, std::vector<fs::path>{out.path() / "Song.wav"});
    EXPECT_TRUE(has(result.lines, "the save panel was still open: cancelled"));
    EXPECT_TRUE(has(result.lines, "the export window was still open: closed"));
    EXPECT_FALSE(exporting->savePanel());
    EXPECT_FALSE(exporting->exportWindow());
}

TEST_F(LiveExportWindow, TheWaitAnswersNoticesAndLeavesQuestions) {
    // A notice during the render is answered; a progress window holds the
    // wait however quiet the folder is.
    Options slow;
    slow.secondsPerFile = 5;
    exporting->setOptions(slow);
    clock->schedule(platform::Seconds(1), [&] { exporting->showQuestion("", {"Rendering is slower than usual."}, {"OK"}); });
    platform::MemoryAXNode::Ptr progress;
    clock->schedule(platform::Seconds(2), [&] { progress = exporting->showProgress(); });
    clock->schedule(platform::Seconds(300), [&] { exporting->closeWindow(progress); });
    const auto start = clock->monotonicNow();
    const auto result = exportMain();
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_GE(clock->monotonicNow() - start, platform::Seconds(300));
    EXPECT_TRUE(has(result.lines, "Live said: \"Rendering is slower than usual.\" \u2014 answered OK"));

    clock->schedule(platform::Seconds(1), [&] { exporting->showQuestion("", {"Disk almost full."}, {"Stop", "Go On"}); });
    const auto asked = exportMain();
    EXPECT_EQ(asked.failure, "Live asks: \"Disk almost full.\" (Stop / Go On) \u2014 left for you to answer in Live.");
}

TEST_F(LiveExportWindow, OneOfTwoFilesThenTwentyQuietSeconds) {
    auto settings = mainWAV();
    settings.expectedFiles = 2;
    const auto start = clock->monotonicNow();
    const auto result = exportMain(settings);
    ASSERT_FALSE(result.failure) << *result.failure;
    EXPECT_EQ(result.files.size(), 1u);
    EXPECT_GE(clock->monotonicNow() - start, platform::Seconds(20));
}

// Why the export window did not open: the menu item greyed, or Live's audio
// off since its latest start.
TEST_F(LiveExportWindow, TheExportWindowDoesNotOpen) {
    const auto log = Places::inHome("Library/Preferences/Ableton/Live 12.1.5/Log.txt");
    fs::create_directories(log.parent_path());
    struct Case {
        std::string what;
        bool enabled;
        std::string logText;
        std::string failure;
    } cases[] = {
        {"a greyed menu item", false, "", "File > Export Audio/Video is greyed out in Live."},
        {"audio off since the last start", true,
         "info: Started: Live 12.1.5\nMessage Box: Audio is disabled\n",
         "Live's export window did not open. Live's audio is off \u2014 choose an output device in Live \u203A "
         "Settings \u203A Audio."},
        {"audio off only before the last start", true,
         "info: Started: Live 12.1.5\nMessage Box: Audio is disabled\ninfo: Started: Live 12.1.5\n",
         "Live's export window did not open."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Files::writeAtomically(log, c.logText));
        Options options;
        options.exportItemEnabled = c.enabled;
        options.exportWindowOpens = false;
        exporting->setOptions(options);
        const auto start = clock->monotonicNow();
        const auto result = exportMain();
        EXPECT_EQ(result.failure, c.failure);
        if (!c.enabled) {
            EXPECT_LT(clock->monotonicNow() - start, platform::Seconds(5)) << "no wait for a greyed item";
        }
    }
}

}  // namespace
}  // namespace tavrel
