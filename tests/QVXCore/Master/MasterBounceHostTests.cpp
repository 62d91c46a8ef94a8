// The master bounced through the simulated Logic's Bounce window and save
// panel: what it sets and reads back, each refusal with what it closes, the
// wait, and the files read back and checked.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/SimulatedBounces.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Master/MasterBouncer.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/StemExport/DialogMatch.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/SimulatedLogic/SimulatedMenuBar.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using platform::SimulatedMasterBounce;
using Format = MasterSpec::Format;

bool has(const std::vector<std::string>& lines, std::string_view line) {
    return std::ranges::find(lines, line) != lines.end();
}

class MasterBounceTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        logic.attach(*workspace);
        auto kick = logic.addTrack("Kick");
        auto bass = logic.addTrack("Bass");
        // Quiet enough that their sum does not clip.
        logic.bounces().setSignal(kick, {.frequency = 110, .peak = 0.3});
        logic.bounces().setSignal(bass, {.frequency = 55, .peak = 0.3});
        logic.setProjectName("Song");
        master = logic.masterBounce();
        logic.install();
    }
    void TearDown() override {
        logic.quit();
        platform::resetPasteboard();
    }

    MasterBounceResult bounce(MasterSpec spec, double timeout = 3600) {
        DriveStop::Drive drive;
        MasterBouncer bouncer(std::move(spec), timeout);
        return bouncer.bounce(logic.pid(), folder, "Song", 48000.0);
    }

    ScopedWorkspace workspace;
    TempDir dir;
    std::filesystem::path folder = dir.path() / "Masters";
    SimulatedMasterBounce master;
};

TEST_F(MasterBounceTest, AFinishedBounceGivesTheFilesReadBackAndChecked) {
    // Logic writes under a name of its own, with bare format boxes.
    master.setSpec({.bareBoxes = true, .pcmTitle = "Uncompressed", .writtenName = "Take 3"});
    auto split = MasterSpec::standard();
    split.splitChannels = true;
    split.sampleRate = MasterSpec::SampleRate::r96000;
    const auto result = bounce(split);
    ASSERT_EQ(result.failure, std::nullopt);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_EQ(result.files[0].url, folder / "Song.L.wav");
    EXPECT_EQ(result.files[1].url, folder / "Song.R.wav");
    EXPECT_EQ(result.files[0].channels, 1);
    EXPECT_EQ(result.files[0].sampleRate, 96000);
    EXPECT_TRUE(std::ranges::all_of(result.checks, [](const StemCheck& c) { return c.passed; }))
        << result.summary();
    EXPECT_TRUE(result.inventory.empty());
    const auto& lines = result.settingsReadBack;
    ASSERT_GE(lines.size(), 4u);
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail[0], "name: Song");
    EXPECT_TRUE(tail[1].starts_with("Logic named the file Take 3.L.wav \u2014")) << tail[1];
    EXPECT_TRUE(tail[2].ends_with("renamed to Song.R.wav")) << tail[2];
    EXPECT_EQ(tail[3], "undo history unchanged");
    EXPECT_TRUE(has(lines, "sampleRate: 96 kHz"));
    EXPECT_TRUE(has(lines, "channels: Split"));
    EXPECT_TRUE(has(lines, "Add to Project: off"));
    EXPECT_EQ(master.pressedSettings().at("Add to Project"), "0");
}

TEST_F(MasterBounceTest, AnMp3OnlyBounceLeavesPcmOffAndItsOptionsAlone) {
    master.setSpec({.ticked = {"PCM", "MP3"}, .dither = "POW-r #2 (Noise Shaping)"});
    auto mp3 = MasterSpec::standard();
    mp3.formats = {Format::mp3};
    const auto result = bounce(mp3);
    ASSERT_EQ(result.failure, std::nullopt);
    const auto& lines = result.settingsReadBack;
    EXPECT_TRUE(has(lines, "MP3: on"));
    EXPECT_TRUE(has(lines, "PCM: off"));
    EXPECT_TRUE(has(lines, "M4A: AAC: off"));
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].url, folder / "Song.mp3");
    // No PCM option was touched.
    EXPECT_EQ(master.pressedSettings().at("fileType"), "AIFF");
    EXPECT_EQ(master.pressedSettings().at("dither"), "POW-r #2 (Noise Shaping)");
}

TEST_F(MasterBounceTest, TheProjectRateAndAnUnusedDitherAreLeftAsTheyShould) {
    master.setSpec({.dither = "POW-r #2 (Noise Shaping)"});
    auto floatPcm = MasterSpec::standard();
    floatPcm.bitDepth = DeliverySpec::BitDepth::b32float;
    floatPcm.dither = MasterSpec::Dither::powr3;
    const auto result = bounce(floatPcm);
    ASSERT_EQ(result.failure, std::nullopt);
    const auto settings = master.pressedSettings();
    EXPECT_EQ(settings.at("dither"), "None") << "dither means nothing for float files";
    EXPECT_EQ(settings.at("sampleRate"), "48 kHz");
    EXPECT_EQ(settings.at("resolution"), "32-bit Float");
    EXPECT_EQ(settings.at("fileType"), "Wave");
    EXPECT_EQ(settings.at("Offline"), "1");
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_TRUE(result.files[0].isFloat);
}

TEST_F(MasterBounceTest, EachRefusalSaysWhyAndClosesWhatWasOpen) {
    using Spec = SimulatedMasterBounce::Spec;
    struct Case {
        const char* label;
        Spec sim;
        std::function<void(MasterSpec&)> ask;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {"no format", {}, [](MasterSpec& s) { s.formats.clear(); }, "No format was chosen for the master."},
        {"no AAC box", {.aacBox = false}, [](MasterSpec& s) { s.formats = {Format::aac}; },
         "The bounce window has no M4A: AAC destination this build can find. Nothing was bounced."},
        {"MP3 stays on", {.ticked = {"MP3"}, .stuck = {"MP3"}}, {},
         "The MP3 destination would not stay off. Nothing was bounced."},
        {"no sample rate pop-up", {.missingPopUps = {"sampleRate"}},
         [](MasterSpec& s) { s.sampleRate = MasterSpec::SampleRate::r44100; },
         "Could not find the sample rate setting. Nothing was bounced."},
        {"normalise without On", {.normalizeItems = {"Off", "Overload Protection Only"}},
         [](MasterSpec& s) { s.normalize = DeliverySpec::Normalize::on; },
         "normalise: no option matches. Nothing was bounced."},
        {"no mode control", {.mode = Spec::Mode::none}, {},
         "The bounce mode would not stay offline. Nothing was bounced."},
        {"no audio tail box", {.audioTailBox = false}, {},
         "The bounce window has no Include Audio Tail option. Nothing was bounced."},
        {"a side effect that stays on", {.stuck = {"Add to Project"}}, {},
         "\"Add to Project\" would not turn off. Nothing was bounced."},
        {"no Bounce button", {.confirm = "Start"}, {}, "The bounce window has no Bounce button. Nothing was bounced."},
        {"a save panel without Bounce", {.panelConfirm = false}, {},
         "The save panel had no Bounce button (its buttons: New Folder, Cancel). Nothing was bounced."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        master.setSpec(c.sim);
        auto spec = MasterSpec::standard();
        if (c.ask) c.ask(spec);
        const auto result = bounce(spec);
        EXPECT_EQ(result.failure, c.sentence);
        EXPECT_TRUE(logic.dialogs().empty()) << "the window or the panel is closed";
        EXPECT_TRUE(result.files.empty());
        for (auto& open : logic.dialogs()) open.close();
    }

    // Before Logic's window opens.
    MasterBouncer bouncer(MasterSpec::standard(), 3600);
    EXPECT_EQ(bouncer.bounce(logic.pid() + 1, folder, "Song", std::nullopt).failure, "Logic is not running.");
    auto item = logic.menus().item({"File", "Bounce", "Project or Section"});
    platform::SimulatedMenuBar::setHandler(item, [] { return platform::AXError::success; });
    EXPECT_EQ(bounce(MasterSpec::standard()).failure, "The bounce window did not open.");
    logic.setActivationDelay(std::nullopt);
    logic.setFrontmost(false);
    EXPECT_EQ(bounce(MasterSpec::standard()).failure,
              "Logic's project window could not be reached. If Logic is in full screen on another desktop, switch to "
              "it and try again. Nothing was changed.");
}

TEST_F(MasterBounceTest, ThePcmOptionsThatShowOnlyAfterATickAreReadTwice) {
    master.setSpec({.formatPopUpAfterRetick = true, .confirm = "Start"});
    const auto result = bounce(MasterSpec::standard());
    EXPECT_EQ(result.failure, "The bounce window has no Bounce button. Nothing was bounced.");
    const auto normalise = std::ranges::count_if(result.inventory, [](const std::string& line) {
        return line.starts_with("pop-up Overload Protection Only: Off | Overload Protection Only | On");
    });
    EXPECT_EQ(normalise, 2);
    EXPECT_TRUE(std::ranges::any_of(result.inventory, [](const std::string& l) { return l.starts_with("pop-up AIFF:"); }));
}

TEST_F(MasterBounceTest, EscAfterTheFolderClosesThePanelAndNothingIsBounced) {
    events->setHandler([this](const platform::InputEvent& event) {
        if (event.type == platform::InputEventType::keyDown && event.keyCode == 36) DriveStop::press();
        logic.handleEvent(event);
    });
    const auto result = bounce(MasterSpec::standard());
    EXPECT_EQ(result.failure, "Stopped: you pressed Esc. Nothing was bounced.");
    EXPECT_TRUE(logic.dialogs().empty());
    clock->sleep(platform::Seconds(10));
    EXPECT_TRUE(master.done().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "Song.wav"));
}

TEST_F(MasterBounceTest, APanelThatClosesItselfStartsTheBounceWithANote) {
    master.setSpec({.panelConfirm = false, .panelClosesItself = true});
    const auto result = bounce(MasterSpec::standard());
    ASSERT_EQ(result.failure, std::nullopt);
    EXPECT_TRUE(has(result.settingsReadBack,
                    "the save panel closed as the folder was confirmed: Logic started the bounce itself"));
    ASSERT_EQ(result.files.size(), 1u);
}

TEST_F(MasterBounceTest, AWaitThatEndsWithoutTheMasterNamesTheFolder) {
    struct Case {
        const char* label;
        double timeout;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {"an hour", 3600, "The bounce did not finish within 60 minutes. Anything written so far is in Masters."},
        {"ninety seconds", 90, "The bounce did not finish within 1 minutes. Anything written so far is in Masters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        master.setSpec({.parts = 100, .partEvery = platform::Seconds(60), .growsForever = true});
        const auto result = bounce(MasterSpec::standard(), c.timeout);
        EXPECT_EQ(result.failure, c.sentence);
        EXPECT_FALSE(result.inventory.empty());
        ASSERT_GE(result.settingsReadBack.size(), 3u);
        const auto n = result.settingsReadBack.size();
        EXPECT_TRUE(result.settingsReadBack[n - 3].starts_with("when the wait ended, Logic showed: "));
        EXPECT_EQ(result.settingsReadBack[n - 2], "the folder held: Song.wav");
        EXPECT_EQ(result.settingsReadBack[n - 1], "Logic's undo reads: nothing (busy?)");
        for (auto& open : logic.dialogs()) open.close();  // stops the bounce still running
        clock->sleep(platform::Seconds(61));
        std::filesystem::remove_all(folder);
    }
}

TEST_F(MasterBounceTest, AnOldMasterInTheFolderIsNotTakenForTheNewOne) {
    std::filesystem::create_directories(folder);
    platform::AudioFormat format;
    auto writer = platform::AudioFileWriter::create(folder / "Song.wav", format);
    ASSERT_TRUE(writer);
    auto buffer = platform::AudioBuffer::make(2, 4800);
    buffer->setFrameLength(4800);
    ASSERT_TRUE(writer->write(*buffer));
    ASSERT_TRUE(writer->close());
    // Logic never gets to write.
    master.setSpec({.writes = false});
    const auto result = bounce(MasterSpec::standard());
    EXPECT_EQ(result.failure,
              "Logic has not been bouncing for two minutes and has written nothing new. Anything written so far is "
              "in Masters.");
    EXPECT_TRUE(result.files.empty());
}

}  // namespace
}  // namespace tavrel::test
