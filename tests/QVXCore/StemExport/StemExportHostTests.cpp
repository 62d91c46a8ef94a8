// Stems exported through the simulated Logic's File › Export: the dialog set
// and read back, the written files sorted out and checked, and refusals that
// leave no empty folder behind.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/LogicTitles.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Support/Settings.h"
#include "Platform/SimulatedLogic/SimulatedStemExport.h"
#include "QVXCore/Delivery/FreeSpace.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using platform::SimulatedStemExport;

bool has(const std::vector<std::string>& lines, std::string_view line) {
    return std::ranges::find(lines, line) != lines.end();
}

class StemExportHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override { prepare(std::nullopt); }
    // With a bundle, Logic runs in German with its string tables where
    // Logic's titles are looked up.
    void prepare(const std::optional<fs::path>& bundle) {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        StemVerifier::resetCacheForTests();
        if (bundle) {
            ASSERT_TRUE(platform::simlogic::writeBundle(*bundle));
            ASSERT_TRUE(platform::simlogic::writeAppKitTable(dir.path() / "AppKit" / "Document.loctable"));
            ASSERT_TRUE(SettingsStore::shared()
                            .setValue(LogicLocale::appKitResourcesSettingKey, (dir.path() / "AppKit").string())
                            .has_value());
            logic.attach(*workspace, bundle->string());
            logic.setLanguage("de");
        } else {
            logic.attach(*workspace);
        }
        logic.addTrack("Kick");
        logic.addTrack("Hiss");
        logic.setProjectName("Night Drive");
        logic.setProjectPath((dir.path() / "Night Drive.logicx").string());
        logic.setEdited(false);
        stems = logic.stemExport();
        stems.setSound("Kick", {.peak = 0.5});
        stems.setSound("Hiss", {.peak = 0});
        logic.install();
    }
    void TearDown() override {
        logic.quit();
        platform::resetPasteboard();
        FreeSpace::setVolumeQueryForTests({});
        (void)SettingsStore::shared().remove(LogicLocale::appKitResourcesSettingKey);
    }

    StemExportResult run(DeliverySpec spec = DeliverySpec::mixEngineer()) {
        return runWith(spec, {"Kick", "Hiss"}, {"Kick", "Hiss"}, {});
    }
    StemExportResult runWith(const DeliverySpec& spec, const std::vector<std::string>& names,
                             const std::vector<std::string>& expected, const std::vector<std::string>& folders,
                             const std::optional<std::vector<std::string>>& groups = std::nullopt,
                             const std::optional<std::vector<std::string>>& chosen = std::nullopt,
                             std::optional<std::vector<std::string>> path = std::nullopt) {
        DriveStop::Drive drive;
        StemExporter exporter{spec, 900};
        return exporter.exportStems(logic.pid(), parent, names, expected, folders,
                                    path.value_or(StemExporter::exportAllTracksPath()), groups, chosen);
    }
    std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) names.push_back(it->path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    std::vector<std::string> fileNames(const StemExportResult& result) {
        std::vector<std::string> names;
        for (const auto& file : result.files) names.push_back(file.fileName);
        return names;
    }
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        return names;
    }

    ScopedWorkspace workspace;
    TempDir dir;
    fs::path parent = dir.path() / "Deliveries";
    SimulatedStemExport stems;
};

TEST_F(StemExportHostTest, TheDialogIsSetReadBackAndTheStemsSortedAndChecked) {
    stems.setSpec({.ticked = {"Include Audio Tail"}, .leftOut = {"Include Tempo Information"},
                   .bare = {"Include Audio Tail"}});
    auto spec = DeliverySpec::mixEngineer();
    spec.normalize = DeliverySpec::Normalize::overloadProtectionOnly;
    const auto result = run(spec);
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    ASSERT_TRUE(result.folder);
    EXPECT_TRUE(result.folder->filename().string().starts_with("Night Drive stems "));
    const auto& lines = result.settingsReadBack;
    EXPECT_EQ(lines.front(), "tempo information: not in this Logic's export dialog \u2014 left as Logic has it");
    const auto at = std::ranges::find(lines, "Add resulting files to Project Browser: off");
    ASSERT_NE(at, lines.end());
    const std::vector<std::string> settings(at, at + 8);
    EXPECT_EQ(settings, (std::vector<std::string>{
                            "Add resulting files to Project Browser: off", "audio tail: on",
                            "Bypass Effect Plug-ins: off", "Include Volume/Pan Automation: on",
                            "range: Extend File Length to Project End", "type: WAVE", "depth: 24 Bit",
                            "normalize: Overload Protection Only\u2026"}));
    EXPECT_TRUE(has(lines, "left out \u2014 Hiss.wav: silent, kept in \"_blank stems (not delivered)\""));
    EXPECT_EQ(lines.back(), "undo history unchanged");
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].fileName, "Kick.wav");
    EXPECT_TRUE(fs::exists(*result.folder / "_blank stems (not delivered)" / "Hiss.wav"));
    EXPECT_TRUE(result.reportURL);
    EXPECT_EQ(stems.pressedSettings().at("Include Audio Tail"), "1");
}

TEST_F(StemExportHostTest, EachRefusalCancelsTheDialogAndTakesTheEmptyFolderAway) {
    struct Case {
        const char* label;
        SimulatedStemExport::Spec sim;
        std::string failure;
        int cancelled;
    };
    const std::vector<Case> cases{
        {"no audio tail box", {.leftOut = {"Include Audio Tail"}},
         "The export dialog has no \"Include Audio Tail\" option (audio tail). This Logic version is not one this "
         "build knows; nothing was exported.",
         1},
        {"no depth pop-up", {.missingPopUps = {"depth"}},
         "Could not identify the export dialog's depth setting. Nothing was exported.", 1},
        {"a stuck box", {.stuck = {"Include Volume/Pan Automation"}},
         "\"Include Volume/Pan Automation\" would not stay on.", 1},
    };
    int cancelled = 0;
    for (const auto& c : cases) {
        stems.setSpec(c.sim);
        const auto result = run();
        EXPECT_EQ(result.failure, c.failure) << c.label;
        EXPECT_FALSE(result.folder) << c.label;
        cancelled += c.cancelled;
        EXPECT_EQ(stems.dialogsCancelled(), cancelled) << c.label;
        EXPECT_TRUE(entries().empty()) << c.label;
        clock->advance(platform::Seconds(1));
    }
}

TEST_F(StemExportHostTest, FreeSpaceFloorIsOneGigabyte) {
    fs::create_directories(parent);
    FreeSpace::setVolumeQueryForTests([](const fs::path&) { return FreeSpace::Capacities{999'999'999, std::nullopt}; });
    EXPECT_EQ(run().failure, "Less than 1 GB free where the stems would go.");
    EXPECT_TRUE(entries().empty());
    FreeSpace::setVolumeQueryForTests(
        [](const fs::path&) { return FreeSpace::Capacities{1'000'000'000, std::nullopt}; });
    EXPECT_EQ(run().failure, std::nullopt);
}

TEST_F(StemExportHostTest, FilesThatNeverStopGrowingEndInTheTimeOut) {
    stems.setSpec({.growsForever = true});
    const auto start = clock->monotonicNow();
    const auto result = run();
    ASSERT_TRUE(result.folder);
    EXPECT_EQ(result.failure, fmt::format("The export did not finish within 15 minutes. Files so far are in {}.",
                                          result.folder->filename().string()));
    EXPECT_LE(clock->monotonicNow() - start, platform::Seconds(4 * 900 + 30));
    EXPECT_TRUE(fs::exists(*result.folder / "Kick.wav"));
}

TEST_F(StemExportHostTest, NothingWrittenInTwoMinutesStops) {
    stems.setSpec({.writes = false});
    const auto result = run();
    ASSERT_TRUE(result.folder);
    EXPECT_EQ(result.failure, fmt::format("Logic has not written a single stem in two minutes. Files so far are in {}.",
                                          result.folder->filename().string()));
}

TEST_F(StemExportHostTest, ChosenTracksAreKeptAndTheOthersSetAside) {
    logic.addTrack("Bass");
    for (int i = 1; i <= 9; ++i) logic.addTrack(fmt::format("Take {}", i));
    logic.install();
    const std::vector<std::string> all = [] {
        std::vector<std::string> names{"Kick", "Hiss", "Bass"};
        for (int i = 1; i <= 9; ++i) names.push_back(fmt::format("Take {}", i));
        return names;
    }();
    const auto result = runWith(DeliverySpec::mixEngineer(), all, all, {}, std::nullopt,
                                std::vector<std::string>{"Kick", "Bass"});
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    EXPECT_TRUE(has(result.settingsReadBack, "every track exported and the 2 chosen kept; the other 10 file(s) "
                                             "moved to \"_tracks not chosen (do not import)\""));
    EXPECT_EQ(fileNames(result), (std::vector<std::string>{"Bass.wav", "Kick.wav"}));
    EXPECT_EQ(filesIn(*result.folder / "_tracks not chosen (do not import)").size(), 10u);
    EXPECT_TRUE(result.passed()) << ::testing::PrintToString(result.checks);
}

TEST_F(StemExportHostTest, GroupsKeepTheirOwnFilesAndSetTheTracksInsideAside) {
    logic.addStack("Drums", {"Snare", "Hat"});
    stems.setSound("Snare", {.peak = 0.3});
    stems.setSound("Hat", {.peak = 0.3, .frequency = 440});
    logic.install();
    const std::vector<std::string> all{"Kick", "Hiss", "Drums", "Snare", "Hat"};
    const auto result = runWith(DeliverySpec::mixEngineer(), all, {"Kick", "Snare", "Hat", "Drums"}, {"Drums"},
                                std::vector<std::string>{"Drums"});
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    EXPECT_TRUE(has(result.settingsReadBack,
                    "moved 4 track file(s) inside the groups to \"_tracks inside the groups (do not import)\""));
    EXPECT_EQ(fileNames(result), std::vector<std::string>{"Drums.wav"});
    EXPECT_EQ(filesIn(*result.folder / "_tracks inside the groups (do not import)"),
              (std::vector<std::string>{"Hat.wav", "Hiss.wav", "Kick.wav", "Snare.wav"}));
}

TEST_F(StemExportHostTest, AFolderAndATrackOfOneNameAreSaidAndTheFolderMixKept) {
    logic.addStack("Drums", {"Snare"});
    logic.addStack("Keys", {"Piano"});
    logic.install();
    auto spec = DeliverySpec::mixEngineer();
    spec.separateFolderMixes = true;
    const auto result = runWith(spec, {"Kick", "Hiss", "Drums", "Snare", "Keys", "Piano"},
                                {"Kick", "drums", "Snare", "Piano"}, {"Drums", "Keys"});
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    const auto& lines = result.settingsReadBack;
    EXPECT_TRUE(has(lines, "moved folder-stack mixes to \"_folder mixes (do not import)\": Keys.wav"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(has(lines, "a folder and a track share the name \"drums\": Logic writes one file for both. "
                           "Rename one of them and export again to get both."))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(filesIn(*result.folder / "_folder mixes (do not import)"), std::vector<std::string>{"Keys.wav"});
    EXPECT_TRUE(fs::exists(*result.folder / "Drums.wav"));
}

TEST_F(StemExportHostTest, EscDuringTheWaitStopsLogicAndKeepsTheFolder) {
    stems.setSpec({.parts = 40});
    // Esc once Logic is busy writing: its Edit menu no longer reads.
    std::function<void()> watch = [&] {
        if (logic.undoItemTitle().empty()) {
            DriveStop::press();
            return;
        }
        clock->schedule(platform::Seconds(0.1), watch);
    };
    clock->schedule(platform::Seconds(0.1), watch);
    const auto result = run();
    ASSERT_TRUE(result.folder);
    EXPECT_EQ(result.failure,
              fmt::format("Stopped: you pressed Esc. Files so far are in {}.", result.folder->filename().string()));
    EXPECT_TRUE(fs::is_directory(*result.folder));
    EXPECT_EQ(logic.bounceStops(), 1);
    EXPECT_TRUE(result.checks.empty());
    EXPECT_FALSE(result.reportURL);
    EXPECT_TRUE(stems.written().empty()) << "the export never finished";
}

// --- File › Export's item for the selected tracks ------------------------------

TEST_F(StemExportHostTest, TheSelectedTracksItemNamesTheSelection) {
    logic.addTrack("Bass");
    logic.install();
    const auto pid = logic.pid();
    EXPECT_EQ(StemExporter::selectedTracksItem(pid), std::nullopt);
    EXPECT_EQ(StemExporter::exportMenuItem(pid, 0),
              (std::variant<std::vector<std::string>, std::string>{
                  std::string("Logic's File \u203A Export has no item for the selected tracks")}));

    logic.trackNamed("Kick").selected();
    EXPECT_EQ(StemExporter::selectedTracksItem(pid), (std::pair<std::string, int>{"1 Track as Audio File\u2026", 1}));
    EXPECT_EQ(StemExporter::exportMenuItem(pid, 1),
              (std::variant<std::vector<std::string>, std::string>{
                  std::vector<std::string>{"File", "Export", "1 Track as Audio File\u2026"}}));

    logic.trackNamed("Bass").selected();
    logic.trackNamed("Hiss").selected();
    EXPECT_EQ(StemExporter::selectedTracksItem(pid), (std::pair<std::string, int>{"3 Tracks as Audio Files\u2026", 3}));

    // Logic counts differently from the caller.
    logic.trackNamed("Hiss").selected(false);
    stems.setSpec({.itemCount = 3});
    EXPECT_EQ(StemExporter::exportMenuItem(pid, 2),
              (std::variant<std::vector<std::string>, std::string>{std::string(
                  "Logic's File \u203A Export offers \"3 Tracks as Audio Files\u2026\": 3 selected, not 2")}));
}

TEST_F(StemExportHostTest, TheSelectedTracksItemExportsOnlyThem) {
    logic.addTrack("Bass");
    logic.install();
    logic.trackNamed("Kick").selected();
    logic.trackNamed("Bass").selected();
    const auto path = StemExporter::exportMenuItem(logic.pid(), 2);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(path));
    const auto result = runWith(DeliverySpec::mixEngineer(), {"Kick", "Bass"}, {"Kick", "Bass"}, {}, std::nullopt,
                                std::nullopt, std::get<std::vector<std::string>>(path));
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    EXPECT_EQ(fileNames(result), (std::vector<std::string>{"Bass.wav", "Kick.wav"}));
    EXPECT_EQ(filesIn(*result.folder), (std::vector<std::string>{"Bass.wav", "Kick.wav"}));
}

// --- A German Logic ---------------------------------------------------------------

class GermanStemExportTest : public StemExportHostTest {
protected:
    void SetUp() override { prepare(dir.path() / "Logic Pro.app"); }
};

TEST_F(GermanStemExportTest, TheBoxesAreFoundByMeaningAndTheItemThroughGermanMenus) {
    stems.setSpec({.ticked = {"Include Audio Tail", "Add resulting files to Project Browser"},
                   .bare = {"Include Volume/Pan Automation"}});
    logic.trackNamed("Kick").selected();
    EXPECT_EQ(StemExporter::selectedTracksItem(logic.pid()),
              (std::pair<std::string, int>{"1 Track as Audio File\u2026", 1}));
    const auto result = run();
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    const auto& lines = result.settingsReadBack;
    const auto at = std::ranges::find(lines, "Resultierende Dateien zum Projekt-Browser hinzuf\u00FCgen: off");
    ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_GE(lines.end() - at, 5);
    EXPECT_EQ(std::vector<std::string>(at, at + 5),
              (std::vector<std::string>{"Resultierende Dateien zum Projekt-Browser hinzuf\u00FCgen: off",
                                        "Audio-Ausklang einbeziehen: on", "Effekt-Plug-ins umgehen: off",
                                        "Tempoinformationen einbeziehen: on", "volume/pan automation: on"}));
    // The bare box, found by the German text beside it, was pressed on.
    const auto pressed = stems.pressedSettings();
    EXPECT_EQ(pressed.at("Add resulting files to Project Browser"), "0");
    EXPECT_EQ(pressed.at("Include Volume/Pan Automation"), "1");
}

TEST_F(GermanStemExportTest, TheSavePanelsFolderPopUpIsNeverTakenForASetting) {
    // The folder pop-up ("Ort:" in German) lists a folder named like a file type.
    logic.setProjectName("WAVE");
    const auto result = run();
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.settingsReadBack);
    EXPECT_EQ(stems.pressedSettings().at("type"), "WAVE");
    EXPECT_EQ(fileNames(result), std::vector<std::string>{"Kick.wav"});
}

// --- Logic's Edit menu while it writes ----------------------------------------

TEST_F(StemExportHostTest, TheEditMenuDecidesHowTheEndIsJudged) {
    struct Case {
        const char* label;
        SimulatedStemExport::Spec sim;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases{
        {"answers again once done", {}, std::nullopt},
        {"never reads", {.editMenuUnreadable = true},
         "Logic's Edit menu could not be read in this Logic; taken as done when every file had stood still for 10 s "
         "with no progress window up"},
        {"stays unreadable after writing", {.editMenuStaysUnreadable = true},
         "Logic's Edit menu stayed unreadable after the files were written; taken as done when every file had stood "
         "still for 30 s with no progress window up"},
    };
    for (const auto& c : cases) {
        stems.setSpec(c.sim);
        const auto result = run();
        ASSERT_EQ(result.failure, std::nullopt) << c.label;
        const bool noted = std::ranges::any_of(result.settingsReadBack, [](const std::string& line) {
            return line.starts_with("Logic's Edit menu");
        });
        EXPECT_EQ(noted, c.note.has_value()) << c.label;
        if (c.note) {
            EXPECT_TRUE(has(result.settingsReadBack, *c.note)) << ::testing::PrintToString(result.settingsReadBack);
        }
        clock->advance(platform::Seconds(1));
    }
}

}  // namespace
}  // namespace tavrel::test
