// The pass over the tuners of Logic's mixer, against the simulated Logic.

#include "QVXCore/Strips/TunerHostTest.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::test {
namespace {

using LogicTuners::Found;
using LogicTuners::Pass;
using LogicTuners::Slot;
using Tuners::Outcome;
using Tuners::Scale;
using Tuners::Setting;

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// One Auto-Tune state as Logic saves it in project data ("KeyP" 0-11, "ScaP" 0 major, 1 minor).
std::string savedTuner(int key, int scale) {
    const std::string state = std::string("\x01\x02VC2!\x00\x00", 9) + "<?xml version=\"1.0\"?><PARAMS>" +
                              "<PARAM id=\"KeyP\" value=\"" + std::to_string(key) + "\"/>" +
                              "<PARAM id=\"ScaP\" value=\"" + std::to_string(scale) + "\"/></PARAMS>";
    return "fmuaLxTA" + std::string(12, '\x07') +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
           "<key>jucePluginState</key>\n<data>\n" +
           base64(state) + "\n</data>\n</dict>\n</plist>\x00\x11";
}

// A plug-in reference of the project data, by its 12-character short name.
std::string pluginUse(const std::string& name) {
    std::string out(40, '\0');
    out[2] = 2;
    out[3] = 2;
    out.replace(4, std::min<std::size_t>(name.size(), 12), name.substr(0, 12));
    out.replace(16, 4, "raeT");  // "Tear", reversed
    out.replace(20, 4, "xfua");
    out.replace(24, 4, "1tuA");
    return out;
}

class LogicTunersPassTest : public TunerHostTest {
public:
    // Two tracks with an Auto-Tune each, saved in a project on disk that Logic shows.
    void savedProject(const std::string& data) {
        project = folder / "Song.logicx";
        std::filesystem::create_directories(project / "Alternatives" / "000");
        std::ofstream(project / "Alternatives" / "000" / "ProjectData", std::ios::binary) << data;
        logic.setProjectPath(project.string());
        logic.setEdited(false);
        logic.addTrack("Vox").inserts({"Auto-Tune Artist"});
        logic.addTrack("Double").inserts({"Channel EQ", "Auto-Tune Artist"});
        windows().addPlugin(popUpTuner("Auto-Tune Artist", "Auto-Tune Artist (Mono)", 2, 1));
    }
    TempDir folder;
    std::filesystem::path project;
};

TEST_F(LogicTunersPassTest, AReadPassReadsEveryTunerAndLeavesLogicAsFound) {
    logic.addTrack("Lead Vox").inserts({"Auto-Tune Pro", "Channel EQ"});
    logic.addTrack("Double").inserts({"Channel EQ", "Compressor", "Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "Auto-Tune Pro X", 9, 1));
    const auto result = pass();
    const Pass expected{{{{0, "Lead Vox", 0, "Auto-Tune Pro", "Auto-Tune"},
                          {Outcome::Read{{9, Scale::minor()}}}, "Key", "Scale"},
                         {{1, "Double", 2, "Auto-Tune Pro", "Auto-Tune"},
                          {Outcome::Read{{9, Scale::minor()}}}, "Key", "Scale"}},
                        0,
                        std::nullopt};
    EXPECT_EQ(result, expected);
    EXPECT_FALSE(logic.mixerShown());
    EXPECT_TRUE(windows().openWindows().empty());
    EXPECT_EQ(windows().openings(), 2);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}), progress);
}

}  // namespace
}  // namespace tavrel::test

namespace tavrel::test {
namespace {

TEST_F(LogicTunersPassTest, AMixerWithoutTunersGivesNothingFoundAndIsHiddenAgain) {
    logic.addTrack("Vox").inserts({"Channel EQ"});
    logic.setMixer({.loadDelay = platform::Seconds{0}});
    const auto result = pass();
    EXPECT_EQ(result, (Pass{{}, 0, std::nullopt}));
    EXPECT_FALSE(logic.mixerShown());
    EXPECT_TRUE(progress.empty());
}

TEST_F(LogicTunersPassTest, AnEmptyOnlyVisitsNothingAndReportsNoProgress) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "", 9, 1));
    EXPECT_EQ(pass(std::nullopt, std::nullopt, std::unordered_set<Slot>{}), (Pass{{}, 0, std::nullopt}));
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(windows().openPresses(), 0);

    const Slot vox{0, "Vox", 0, "Auto-Tune Pro", "Auto-Tune"};
    EXPECT_EQ(pass(std::nullopt, std::nullopt, std::unordered_set<Slot>{vox}).found.size(), 1u);
}

TEST_F(LogicTunersPassTest, AReadPassTakesEqualSavedSettingsWithoutOpeningWindows) {
    savedProject(savedTuner(2, 1) + savedTuner(2, 1));
    const auto result = pass(std::nullopt, project);
    ASSERT_EQ(result.found.size(), 2u) << result;
    for (const auto& found : result.found) {
        EXPECT_EQ(found.outcome, (Outcome{Outcome::Read{{2, Scale::minor()}}}));
        EXPECT_EQ(found.keyParameter, "Key");
        EXPECT_EQ(found.scaleParameter, "Scale");
    }
    EXPECT_EQ(windows().openPresses(), 0);
    EXPECT_TRUE(logged("file: every Auto-Tune Artist reads d minor; no window opened for them"));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));

    // A set pass never takes them from the file.
    EXPECT_EQ(pass(Tuners::Key{2, true}, project).found.size(), 2u);
    EXPECT_EQ(windows().openings(), 2);
}

TEST_F(LogicTunersPassTest, TheSavedSettingsCountOnlyWhenTheyTellEveryAutoTuneAlike) {
    struct Case {
        const char* what;
        std::string data;
        bool thirdSlot = false;
        bool unsaved = false;
    };
    const Case cases[] = {
        {"unequal settings", savedTuner(2, 1) + savedTuner(4, 1)},
        {"a third slot", savedTuner(2, 1) + savedTuner(2, 1), true},
        {"an Auto-Tune Vocal in the project", savedTuner(2, 1) + pluginUse("Auto-Tune Vocal") + savedTuner(2, 1)},
        {"unsaved changes", savedTuner(2, 1) + savedTuner(2, 1), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (logic.track(1)) logic.removeTrack(1);
        savedProject(c.data);
        if (c.thirdSlot) logic.addTrack("Harmony").inserts({"Auto-Tune Artist"});
        if (c.unsaved) logic.setEdited(true);
        const int before = windows().openings();
        const auto result = pass(std::nullopt, project);
        EXPECT_EQ(result.found.size(), c.thirdSlot ? 3u : 2u);
        EXPECT_EQ(windows().openings() - before, c.thirdSlot ? 3 : 2);
        EXPECT_FALSE(logged("file:"));
    }
}

TEST_F(LogicTunersPassTest, EscBeforeTheFirstSlotStopsThePassAndStillPutsTheMixerBack) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "", 9, 1));
    // The press comes while the pass waits for the mixer to show.
    clock->schedule(platform::Seconds{0.01}, [] { DriveStop::press(); });
    EXPECT_EQ(pass(), (Pass{{}, 0, "Stopped: you pressed Esc."}));
    EXPECT_EQ(windows().openPresses(), 0);
    EXPECT_FALSE(logic.mixerShown());
    EXPECT_EQ(logic.mixerScroll(), 0);
    EXPECT_TRUE(progress.empty());
}

TEST_F(LogicTunersPassTest, APassThatCannotStartTouchesNothing) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "", 9, 1));
    const std::string locked =
        "The Mac is locked, so Logic cannot be brought forward. Unlock it and try again. Nothing was changed.";
    const std::string unreachable =
        "Logic's project window could not be reached. If Logic is in full screen on another desktop, switch to it "
        "and try again. Nothing was changed.";

    logic.setFrontmost(false);
    logic.setActivationDelay(std::nullopt);
    session->setScreenLocked(true);
    EXPECT_EQ(pass(), Pass::refused(locked));
    session->setScreenLocked(false);
    EXPECT_EQ(pass(), Pass::refused(unreachable));

    logic.setActivationDelay(platform::Seconds{0});
    logic.setFrontmost(true);
    EXPECT_EQ(pass(std::nullopt, std::filesystem::path("/Users/me/Music/Other.logicx")),
              Pass::refused("Logic is showing a different project. Open this one in Logic first. Nothing was changed."));
    EXPECT_EQ(windows().openPresses(), 0);
    EXPECT_FALSE(logic.mixerShown());
}

TEST_F(LogicTunersPassTest, AProjectNamedThroughALinkOrAnUntidyPathIsTheOneShown) {
    savedProject(savedTuner(2, 1) + savedTuner(2, 1));
    const auto link = folder / "Link.logicx";
    std::filesystem::create_directory_symlink(project, link);
    EXPECT_EQ(pass(std::nullopt, link).found.size(), 2u);
    EXPECT_EQ(pass(std::nullopt, folder / "." / "Song.logicx/").found.size(), 2u);
    EXPECT_EQ(windows().openPresses(), 0);
}

}  // namespace
}  // namespace tavrel::test
