#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "TestSupport/ScopedICULocale.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

StemFile stem(std::string name, double seconds, double peak, std::optional<int> depth = 24,
              std::optional<std::string> track = std::nullopt) {
    StemFile file;
    file.fileName = std::move(name);
    file.sampleRate = 48000;
    file.channels = 2;
    file.bitDepth = depth;
    file.seconds = seconds;
    file.peakDb = peak;
    file.matchedTrack = std::move(track);
    return file;
}

class StemReadMeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Product::resetName();
        DeliveryNotes::setFolder(temp / "Delivery Reports");
    }
    void TearDown() override { Product::resetName(); }

    StemExportResult result() const {
        StemExportResult r;
        r.folder = temp / "Music" / "Night Drive stems 20270115-080000";
        StemFile fx = stem("FX.wav", 2, -200);
        fx.silent = true;
        StemFile room = stem("Room.wav", 2, -62.4, 24, "Room");
        room.onlyFloorDb = -62.4;
        StemFile pad = stem("Pad.wav", 2.005, -3.3, 32, "Pad");
        pad.isFloat = true;
        r.files = {stem("Kick.wav", 2, -6, 24, "Kick"), fx, room, pad, stem("Vox_2.wav", 1.5, -1, std::nullopt)};
        r.checks = {{"Files exported", true, "5 files"},
                    {"No clipping", false, "Vox_2.wav peaks at -1.0", true},
                    {"Every file is the same length", false, "Vox_2.wav ends early"},
                    {"No blank files", false, "FX.wav", true},
                    {"Quiet ends", true, "all files", true}};
        r.settingsReadBack = {"File type: WAVE", "left out — muted: Pad", "Warning — the tail is cut",
                              "Normalize: Overload Protection Only"};
        return r;
    }

    static DeliverySpec spec() {
        return DeliverySpec("Mix engineer", DeliverySpec::FileType::wave, DeliverySpec::BitDepth::b24,
                            DeliverySpec::Normalize::overloadProtectionOnly, true, false, true, true, true, true, true,
                            std::nullopt);
    }

    test::TempDir temp;
    platform::ScopedManualClock clock;  // 2027-01-15 08:00 UTC
    test::ScopedICULocale locale{"en_GB", "UTC"};
};

TEST_F(StemReadMeTest, TheReadMeSaysWhatWasExportedAndHow) {
    const StemExportResult r = result();
    const auto written = StemExporter::writeReadMe(r, spec(), "Night Drive", "Logic");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, DeliveryNotes::notesFolder(*r.folder) / "_DELIVERY-REPORT.md");
    EXPECT_EQ(Files::read(*written),
              "# Stem delivery — Night Drive\n"
              "\n"
              "Exported 15 Jan 2027, 08:00 with Tavrel.\n"
              "\n"
              "Spec: **Mix engineer** — WAVE, 24-bit, normalise overload protection only, every file extended to "
              "the project end, effects printed (wet), volume/pan automation printed.\n"
              "\n"
              "## Left out\n"
              "\n"
              "- muted: Pad\n"
              "\n"
              "## Warnings\n"
              "\n"
              "- ⚠️ the tail is cut\n"
              "\n"
              "## Files\n"
              "\n"
              "| File | Length | Rate | Format | Peak |\n"
              "|---|---|---|---|---|\n"
              "| Kick.wav | 2.00s | 48000 Hz | 24-bit | -6.0 dBFS |\n"
              "| FX.wav | 2.00s | 48000 Hz | 24-bit | silent |\n"
              "| Room.wav | 2.00s | 48000 Hz | 24-bit | -62.4 dBFS (only a noise floor) |\n"
              "| Pad.wav | 2.00s | 48000 Hz | 32-bit float | -3.3 dBFS |\n"
              "| Vox_2.wav | 1.50s | 48000 Hz | 0-bit | -1.0 dBFS |\n"
              "\n"
              "## Checks\n"
              "\n"
              "| | Check | Detail |\n"
              "|---|---|---|\n"
              "| ✅ | Files exported | 5 files |\n"
              "| ⚠️ | No clipping | Vox_2.wav peaks at -1.0 |\n"
              "| ❌ | Every file is the same length | Vox_2.wav ends early |\n"
              "| ⚠️ | No blank files | FX.wav |\n"
              "| ✅ | Quiet ends | all files |\n"
              "\n"
              "⚠️ is a warning: the delivery went ahead, and the line says what to listen to.\n"
              "\n"
              "## How it was exported from Logic\n"
              "\n"
              "- File type: WAVE\n"
              "- Normalize: Overload Protection Only\n");
    // Nothing is written into the delivered folder itself.
    EXPECT_FALSE(fs::exists(*r.folder));
}

TEST_F(StemReadMeTest, PlainDeliveriesHaveNoLeftOutWarningsOrFootnote) {
    StemExportResult r = result();
    r.files = {stem("Kick.wav", 2, -6, 24, "Kick")};
    r.checks = {{"Files exported", true, "1 file"}, {"Quiet ends", true, "", true}};
    r.settingsReadBack = {"File type: AIFF"};
    const DeliverySpec dry("Dry", DeliverySpec::FileType::aiff, DeliverySpec::BitDepth::b32float,
                           DeliverySpec::Normalize::on, false, true, false, false, false, false, true, std::nullopt);
    Product::setName("Brisolt");
    const auto written = StemExporter::writeReadMe(r, dry, "Song", "Pro Tools");
    ASSERT_TRUE(written);
    EXPECT_EQ(Files::read(*written),
              "# Stem delivery — Song\n\n"
              "Exported 15 Jan 2027, 08:00 with Brisolt.\n\n"
              "Spec: **Dry** — AIFF, 32-bit float, normalise on, effects bypassed (dry).\n\n"
              "## Files\n\n"
              "| File | Length | Rate | Format | Peak |\n|---|---|---|---|---|\n"
              "| Kick.wav | 2.00s | 48000 Hz | 24-bit | -6.0 dBFS |\n"
              "\n## Checks\n\n"
              "| | Check | Detail |\n|---|---|---|\n"
              "| ✅ | Files exported | 1 file |\n"
              "| ✅ | Quiet ends |  |\n"
              "\n## How it was exported from Pro Tools\n\n"
              "- File type: AIFF\n");
}

TEST_F(StemReadMeTest, TheManifestListsEveryFileWithSortedKeys) {
    StemExportResult r = result();
    r.files = {stem("Kick.wav", 2, -6, 24, "Kick"), stem("Vox_2.wav", 1.5, -1.25, std::nullopt)};
    r.files[1].isFloat = true;
    r.checks = {{"Files exported", true, "2 files"}, {"No clipping", false, "", true}};
    ASSERT_TRUE(r.passed());
    ASSERT_TRUE(StemExporter::writeReadMe(r, spec(), "Night \"Drive\"", "Logic"));
    EXPECT_EQ(Files::read(DeliveryNotes::notesFolder(*r.folder) / "_manifest.json"),
              R"({
  "files": [
    {
      "bitDepth": 24,
      "file": "Kick.wav",
      "float": false,
      "peakDb": -6,
      "sampleRate": 48000,
      "seconds": 2,
      "track": "Kick"
    },
    {
      "bitDepth": 0,
      "file": "Vox_2.wav",
      "float": true,
      "peakDb": -1.25,
      "sampleRate": 48000,
      "seconds": 1.5,
      "track": null
    }
  ],
  "passed": true,
  "project": "Night \"Drive\"",
  "spec": "Mix engineer"
})");

    r.checks.push_back({"Every file is the same length", false, ""});
    const auto manifest = Json::parse(StemExporter::manifest(r, spec(), "Night Drive"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ((*manifest)["passed"], false);
}

TEST_F(StemReadMeTest, WithoutAFolderNothingIsWritten) {
    StemExportResult r = result();
    r.folder.reset();
    EXPECT_EQ(StemExporter::writeReadMe(r, spec(), "Night Drive", "Logic"), std::nullopt);
    EXPECT_FALSE(fs::exists(temp / "Delivery Reports"));
}

TEST_F(StemReadMeTest, ALaterExportReplacesTheReadMeAndFoldersOfOneNameKeepTheirOwn) {
    StemExportResult r = result();
    const auto first = StemExporter::writeReadMe(r, spec(), "Night Drive", "Logic");
    r.settingsReadBack = {"File type: WAVE"};
    const auto again = StemExporter::writeReadMe(r, spec(), "Night Drive", "Live");
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first, again);
    EXPECT_EQ(Files::read(*again), StemExporter::readMe(r, spec(), "Night Drive", "Live"));

    StemExportResult elsewhere = result();
    elsewhere.folder = temp / "Other" / r.folder->filename();
    const auto other = StemExporter::writeReadMe(elsewhere, spec(), "Night Drive", "Logic");
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *again);
    EXPECT_EQ(Files::read(*again), StemExporter::readMe(r, spec(), "Night Drive", "Live"));
}

TEST_F(StemReadMeTest, AResultPassesOnlyWithChecksAndNoFailure) {
    StemExportResult r;
    EXPECT_FALSE(r.passed());
    r.checks = {{"a", true, ""}, {"b", false, "", true}};
    EXPECT_TRUE(r.passed());
    r.failure = "Logic quit.";
    EXPECT_FALSE(r.passed());
    r.failure.reset();
    r.checks.push_back({"c", false, ""});
    EXPECT_FALSE(r.passed());
}

}  // namespace
}  // namespace tavrel
