#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Export/MasterReport.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

MasterFile file(std::string name, double seconds, double rate, double peak, std::optional<int> bitRate = {}) {
    MasterFile f;
    f.url = "/x/" + name;
    f.seconds = seconds;
    f.sampleRate = rate;
    f.peakDb = peak;
    f.bitRate = bitRate;
    return f;
}

TEST(MasterReportTest, SectionText) {
    const auto& spec = MasterSpec::standard();
    const std::string head = "\n## Master\n\nSpec: " + spec.summary() + "\n\n";
    const std::string checksHead = "| | Check | Detail |\n|---|---|---|\n";
    const std::string filesHead = "\n| File | Length | Rate | Peak |\n|---|---|---|---|\n";

    MasterBounceResult failed;
    failed.failure = "Logic did not bounce.";
    failed.files = {file("Mix.wav", 1, 48000, -1)};

    MasterBounceResult rows;
    rows.checks = {StemCheck("Peaks below 0", true, "-1.0 dBFS", true), StemCheck("Length", false, "short", true),
                   StemCheck("Readable", false, "no")};
    rows.files = {file("Mix.mp3", 180, 44100.7, -1.0, 320), file("Quiet.wav", 2, 48000, -120),
                  file("Almost.wav", 2, 48000, -119.95)};

    struct Row {
        MasterBounceResult result;
        std::string text;
    };
    for (const auto& row : std::vector<Row>{
             {failed, head + "Not bounced: Logic did not bounce.\n"},
             {MasterBounceResult{}, head + checksHead + filesHead},
             {rows, head + checksHead + "| \u2705 | Peaks below 0 | -1.0 dBFS |\n| \u26A0\uFE0F | Length | short |\n" +
                        "| \u274C | Readable | no |\n" + filesHead +
                        "| Mix.mp3 | 180.00s | 44100 Hz \u00B7 320 kbps | -1.0 dBFS |\n" +
                        "| Quiet.wav | 2.00s | 48000 Hz | silent |\n| Almost.wav | 2.00s | 48000 Hz | -120.0 dBFS |\n"},
         })
        EXPECT_EQ(MasterReport::section(row.result, spec), row.text);
}

TEST(MasterReportTest, AppendsWholeSectionsInCallOrderToAnExistingReport) {
    test::TempDir dir;
    const auto delivered = dir / "Song stems";
    const auto report = DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, delivered);

    // No report yet: nothing is made.
    MasterBounceResult first;
    first.failure = "first";
    MasterReport::appendSection(first, MasterSpec::standard(), delivered);
    EXPECT_FALSE(std::filesystem::exists(report));

    ASSERT_TRUE(Files::writeAtomically(report, "# Delivery \u2014 Song\n"));
    // A reader that opened the report before keeps the old one whole.
    std::filesystem::create_hard_link(report, dir / "held");
    MasterBounceResult second;
    second.failure = "second";
    MasterReport::appendSection(first, MasterSpec::standard(), delivered);
    MasterReport::appendSection(second, MasterSpec::standard(), delivered);
    const auto text = Files::read(report).value_or("");
    EXPECT_EQ(text, "# Delivery \u2014 Song\n" + MasterReport::section(first, MasterSpec::standard()) +
                        MasterReport::section(second, MasterSpec::standard()));
    EXPECT_EQ(Files::read(dir / "held"), "# Delivery \u2014 Song\n");
}

}  // namespace
}  // namespace tavrel
