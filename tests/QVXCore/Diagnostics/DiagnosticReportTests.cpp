#include "QVXCore/Diagnostics/DiagnosticReport.h"

#include "QVXCore/Projects/Product.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

// A report as the runner first makes it: no read path has run.
DiagnosticReport bareReport() {
    DiagnosticReport report;
    report.environment = {"12.0.0", "dev", "x86_64", {"en-GB"}, "2026-03-01T18:04:09Z"};
    report.redactionSaltFingerprint = "0a1b2c3d";
    return report;
}

Json::Value parsed(const DiagnosticReport& report) {
    const auto text = report.jsonData();
    EXPECT_TRUE(text) << text.error();
    return Json::parse(text.value_or("")).value_or(Json::Value());
}

TEST(DiagnosticReportJSON, BareReportHasExactlyTheSixRequiredKeys) {
    const auto json = parsed(bareReport());
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"audioFileNamesInPlaintext", "environment", "notes", "permissions",
                                              "redactionSaltFingerprint", "schemaVersion"}));
    EXPECT_EQ(json["notes"], Json::Value::array());
    EXPECT_EQ(json["permissions"]["accessibility"], "unknown");
}

TEST(DiagnosticReportJSON, KeysSortWithoutRegardToCaseAtEveryDepth) {
    auto report = bareReport();
    AnchorCandidate candidate;
    candidate.strategy = "tracksHeaderDescription";
    candidate.notInspectorFormRows = true;
    candidate.desc = "Tracks header";
    report.anchorProbe = TrackAnchorProbeResult{{candidate}, std::nullopt, std::nullopt, std::nullopt, "v", 0};
    report.ocr = OCRResult{{OCRObservation{"Kick", 0.9, {0, 0, 1, 1}, 4, "Aa"}}, 10, 10, 0, "accurate", {}, {}};
    AXNode node;
    node.path = "0/2";
    node.desc = "Tracks";
    report.axTree = AXTreeDumpResult{node, 1, 0, false, false, 0.5, std::nullopt};
    const auto text = report.jsonData().value();

    auto before = [&](std::string_view a, std::string_view b) {
        const auto pa = text.find(a), pb = text.find(b);
        return pa != std::string::npos && pb != std::string::npos && pa < pb;
    };
    EXPECT_TRUE(before("\"notes\"", "\"notInspectorFormRows\""));
    EXPECT_TRUE(before("\"characterCount\"", "\"charClasses\""));
    EXPECT_TRUE(before("\"anchorProbe\"", "\"audioFileNamesInPlaintext\""));
    // A node's desc is "description"; a candidate's stays "desc".
    const auto json = Json::parse(text).value();
    EXPECT_EQ(json["axTree"]["root"]["description"], "Tracks");
    EXPECT_FALSE(json["axTree"]["root"].contains("desc"));
    EXPECT_EQ(json["anchorProbe"]["candidates"][0]["desc"], "Tracks header");
    // Slashes are escaped in the text and read back whole.
    EXPECT_NE(text.find(R"("0\/2")"), std::string::npos);
    EXPECT_EQ(json["axTree"]["root"]["path"], "0/2");
}

TEST(DiagnosticReportJSON, EmptyHistogramIsAnObjectAndAbsentIsLeftOut) {
    auto report = bareReport();
    EXPECT_FALSE(parsed(report).contains("axRoleHistogram"));
    report.axRoleHistogram = std::map<std::string, int>{};
    EXPECT_EQ(parsed(report)["axRoleHistogram"], Json::Value::object());
}

TEST(DiagnosticReportJSON, NotFiniteNumberFailsWhileMarkdownStillRenders) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto report = bareReport();
        report.ocr = OCRResult{{OCRObservation{"Kick", bad, {}, 4, "Aa"}}, 10, 10, 0, "accurate", {}, {}};
        const auto json = report.jsonData();
        ASSERT_FALSE(json);
        EXPECT_NE(json.error().find("ocr.observations[0].confidence"), std::string::npos) << json.error();
        EXPECT_NE(report.markdown().find("| Text observations | 1 |\n"), std::string::npos);
    }
}

TEST(DiagnosticReportJSON, ReadsBackWhatItWroteAndNeedsTheRequiredKeys) {
    auto report = bareReport();
    report.captureScaleFactor = 2;
    report.captureWindowFrame = std::vector<double>{0, 25, 1000, 600};
    report.notes = {"A note / with a slash."};
    report.axRoleHistogram = std::map<std::string, int>{{"AXRow", 3}};
    const auto back = DiagnosticReport::fromJSON(report.jsonData().value());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, report);

    auto json = parsed(report);
    json.erase("ocr");
    EXPECT_TRUE(DiagnosticReport::fromJSON(Json::dump(json)));
    json.erase("notes");
    EXPECT_FALSE(DiagnosticReport::fromJSON(Json::dump(json)));
    EXPECT_FALSE(DiagnosticReport::fromJSON(R"({"schemaVersion":"1"})"));
}

class DiagnosticReportMarkdown : public ::testing::Test {
protected:
    DiagnosticReportMarkdown() { Product::setName("Tavrel"); }
    ~DiagnosticReportMarkdown() override { Product::resetName(); }
};

TEST_F(DiagnosticReportMarkdown, BareReportDocument) {
    const std::string expected =
        "# Tavrel \u2014 Diagnostic Report\n\n"
        "Generated: 2026-03-01T18:04:09Z\n\n"
        "> This report is redacted and local-only. Nothing here was uploaded.\n"
        "> Redaction salt fingerprint: `0a1b2c3d` (random per report; tokens cannot be correlated across reports).\n"
        "\n---\n\n## Environment\n\n| | |\n|---|---|\n"
        "| Linux | 12.0.0 |\n| Architecture | x86_64 |\n| App | dev |\n| System languages | en-GB |\n"
        "| Logic Pro | not found |\n| Logic running | no |\n"
        "\n## Permissions\n\n| Permission | State |\n|---|---|\n"
        "| Accessibility | `unknown` |\n| Screen Recording | `unknown` |\n"
        "\n---\n\n## Read path [A] \u2014 `.logicx` bundle (no permission required)\n\nNot collected.\n"
        "\n---\n\n## Read path [B] \u2014 Accessibility tree\n\nNot collected.\n"
        "\n### Track-list anchor probe\n\nNot run.\n"
        "\n---\n\n## Read path [C] \u2014 window capture + OCR\n\n"
        "Not collected. (This path only runs when you explicitly ask for it.)\n";
    EXPECT_EQ(bareReport().markdown(), expected);
}

TEST_F(DiagnosticReportMarkdown, AudioFilesAreCappedAt200) {
    struct Case {
        int files;
        bool moreLine;
    };
    for (const auto& c : {Case{203, true}, Case{200, false}}) {
        auto report = bareReport();
        ProjectBundleInfo info;
        info.bundlePath = "<PATH:1234abcd.logicx>";
        for (int i = 0; i < c.files; ++i) info.audioFiles.push_back("<FILE:" + std::to_string(i) + ".wav>");
        info.audioFileCount = c.files;
        report.projectBundle = info;
        const auto md = report.markdown();
        EXPECT_NE(md.find(fmt::format("<summary>Audio files ({})</summary>", c.files)), std::string::npos);
        EXPECT_NE(md.find("- `<FILE:199.wav>`\n"), std::string::npos);
        EXPECT_EQ(md.find("<FILE:200.wav>"), std::string::npos);
        EXPECT_EQ(md.find("- \u2026 3 more\n") != std::string::npos, c.moreLine);
        EXPECT_NE(md.find("| Key | \u2014  |\n"), std::string::npos) << "no key and no gender";
    }
}

TEST_F(DiagnosticReportMarkdown, FolderActionsTellWhatTheyFound) {
    auto report = bareReport();
    ScrollTraversalResult traversal;
    traversal.attempted = true;
    traversal.verdict = "v";
    traversal.stoppedReason = "reached the end of the list";
    traversal.folderActions = {{3, 0.0, true, true, std::nullopt}, {5, 1.0, true, false, "stuck"},
                               {7, 0.5, false, true, std::nullopt}};
    ScannedTrack folder;
    folder.trackNumber = 3;
    folder.isFolder = true;
    folder.observations = 2;
    traversal.tracks = {folder};
    report.scrollTraversal = traversal;
    const auto md = report.markdown();
    EXPECT_NE(md.find("| 3 | collapsed | yes | yes |\n"), std::string::npos);
    EXPECT_NE(md.find("| 5 | open | yes | **NO** |\n| | | | stuck |\n"), std::string::npos);
    EXPECT_NE(md.find("| 7 | open | **no** | yes |\n"), std::string::npos);
    EXPECT_NE(md.find("| 3 | \u2014 | **collapsed** | ? | ? | ? | 2\u00D7 |\n"), std::string::npos);
    EXPECT_NE(md.find("| **Scroll position restored** | **NO** |"), std::string::npos);
}

TEST_F(DiagnosticReportMarkdown, AnErrorHidesItsPathsResults) {
    auto report = bareReport();
    report.projectBundle = ProjectBundleInfo{};
    report.projectBundleError = "No .logicx project found.";
    report.axTree = AXTreeDumpResult{};
    report.axRoleHistogram = std::map<std::string, int>{{"AXRow", 2}};
    report.axError = "Logic Pro is not running.";
    report.ocr = OCRResult{};
    report.captureError = "Screen Recording permission not granted.";
    const auto md = report.markdown();
    EXPECT_NE(md.find("Unavailable: No .logicx project found.\n"), std::string::npos);
    EXPECT_NE(md.find("Unavailable: Logic Pro is not running.\n"), std::string::npos);
    EXPECT_NE(md.find("Unavailable: Screen Recording permission not granted.\n"), std::string::npos);
    EXPECT_EQ(md.find("Role histogram"), std::string::npos);
    EXPECT_EQ(md.find("| Image |"), std::string::npos);
    EXPECT_EQ(md.find("Source:"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
