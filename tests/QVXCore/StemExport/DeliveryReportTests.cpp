#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/StemExport/DeliveryReport.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/ScopedICULocale.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class DeliveryReportTest : public ::testing::Test {
protected:
    void SetUp() override { DeliveryNotes::setFolder(temp / "Delivery Reports"); }

    fs::path report() const { return DeliveryNotes::notesFolder(folder) / "_DELIVERY-REPORT.md"; }
    std::string text() const { return Files::read(report()).value_or("<no report>"); }

    test::TempDir temp;
    fs::path folder = temp / "Music" / "Song stems 20270115-080000";
};

TEST_F(DeliveryReportTest, TheFirstSectionMakesTheTitleAndLaterOnesFollowAfterABlankLine) {
    DeliveryReport::appendSection("Length", {"ends 2.0 s after the music"}, folder, "Song");
    EXPECT_EQ(text(), "# Delivery — Song\n\n## Length\n\n- ends 2.0 s after the music\n");

    DeliveryReport::appendSection("Other mixes", {"Song (instrumental).wav", "Song (a cappella).wav"}, folder, "Ignored");
    DeliveryReport::appendWarnings({"Warning — the master clipped", "listen to the tail"}, folder, "Song");
    EXPECT_EQ(text(),
              "# Delivery — Song\n\n"
              "## Length\n\n- ends 2.0 s after the music\n"
              "\n## Other mixes\n\n- Song (instrumental).wav\n- Song (a cappella).wav\n"
              "\n## Warnings\n\nThe delivery went ahead; listen to these first.\n\n"
              "- ⚠️ the master clipped\n- ⚠️ listen to the tail\n");
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DeliveryReportTest, AsksAreATableWithMarksUnderTheReceiversHeading) {
    const std::vector<StemCheck> checks{{"The mix delivered", true, "Song.wav"},
                                        {"Stems are stereo", true, "all files", true},
                                        {"Loudness", false, "-9.1 LUFS", true},
                                        {"The mix is 48 kHz", false, "Song.wav is 44.1 kHz"}};
    DeliveryReport::appendAsks(checks, DeliveryTarget::release, folder, "Song");
    EXPECT_EQ(text(),
              "# Delivery — Song\n\n"
              "## What distributors and streaming services ask for\n\n"
              "| | Check | Detail |\n|---|---|---|\n"
              "| ✅ | The mix delivered | Song.wav |\n"
              "| ✅ | Stems are stereo | all files |\n"
              "| ⚠️ | Loudness | -9.1 LUFS |\n"
              "| ❌ | The mix is 48 kHz | Song.wav is 44.1 kHz |\n");

    const struct {
        DeliveryTarget target;
        const char* audience;
    } cases[] = {
        {DeliveryTarget::mixEngineer, "mix engineers"},       {DeliveryTarget::mastering, "mastering engineers"},
        {DeliveryTarget::stemMastering, "mastering engineers"}, {DeliveryTarget::sync, "music libraries"},
        {DeliveryTarget::trackouts, "beat stores"},             {DeliveryTarget::collaborator, "remixers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audience);
        const fs::path other = temp / std::string(c.target.rawValue());
        DeliveryReport::appendAsks({checks[0]}, c.target, other, "Song");
        const auto written = Files::read(DeliveryNotes::notesFolder(other) / "_DELIVERY-REPORT.md");
        ASSERT_TRUE(written);
        EXPECT_NE(written->find(std::string("\n## What ") + c.audience + " ask for\n\n"), std::string::npos);
    }
}

TEST_F(DeliveryReportTest, SectionsFollowTheStemReadMe) {
    platform::ScopedManualClock clock;
    test::ScopedICULocale locale{"en_GB", "UTC"};
    StemExportResult result;
    result.folder = folder;
    result.checks = {{"Files exported", true, "0 files"}};
    const DeliverySpec spec = DeliverySpec::mixEngineer();
    ASSERT_TRUE(StemExporter::writeReadMe(result, spec, "Song", "Logic"));
    const std::string readMe = StemExporter::readMe(result, spec, "Song", "Logic");

    DeliveryReport::appendSection("Do the stems add up to the mix?", {"Yes, within 0.1 dB."}, folder, "Song");
    EXPECT_EQ(text(), readMe + "\n## Do the stems add up to the mix?\n\n- Yes, within 0.1 dB.\n");
}

TEST_F(DeliveryReportTest, EmptyListsWriteNothing) {
    DeliveryReport::appendAsks({}, DeliveryTarget::release, folder, "Song");
    DeliveryReport::appendSection("Length", {}, folder, "Song");
    DeliveryReport::appendWarnings({}, folder, "Song");
    EXPECT_FALSE(fs::exists(report()));
}

// A report the run cannot open is left as it is: replacing it would put a
// lone section where the whole report was.
TEST_F(DeliveryReportTest, AReportThatCannotBeOpenedIsNotReplaced) {
    fs::create_directories(report().parent_path());
    ASSERT_EQ(::mkfifo(report().c_str(), 0600), 0);
    DeliveryReport::appendSection("Length", {"ends at the music"}, folder, "Song");
    EXPECT_TRUE(fs::is_fifo(report()));

    fs::remove(report());
    fs::create_symlink(temp / "elsewhere.md", report());
    ASSERT_TRUE(Files::writeAtomically(temp / "elsewhere.md", "someone else's\n"));
    DeliveryReport::appendWarnings({"Warning — loud"}, folder, "Song");
    EXPECT_TRUE(fs::is_symlink(report()));
    EXPECT_EQ(Files::read(temp / "elsewhere.md"), "someone else's\n");
}

}  // namespace
}  // namespace tavrel
