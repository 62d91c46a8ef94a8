// Stems exported through the simulated Logic's File › Export: the dialog set
// and read back, the written files sorted out and checked, and refusals that
// leave no empty folder behind.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Pasteboard/Pasteboard.h"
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
    void SetUp() override {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        StemVerifier::resetCacheForTests();
        logic.attach(*workspace);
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
    }

    StemExportResult run(DeliverySpec spec = DeliverySpec::mixEngineer()) {
        DriveStop::Drive drive;
        StemExporter exporter{spec, 900};
        return exporter.exportStems(logic.pid(), parent, {"Kick", "Hiss"}, {"Kick", "Hiss"}, {},
                                    StemExporter::exportAllTracksPath());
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

}  // namespace
}  // namespace tavrel::test
