#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Harness/ReportOutput.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <sstream>

namespace tavrel::app::Harness {
namespace {

namespace fs = std::filesystem;

struct Emitted {
    std::string out, err;
};
Emitted emit(const std::vector<std::string>& lines, const Arguments& arguments) {
    std::ostringstream out, err;
    emitReportLines(lines, arguments, out, err);
    return {out.str(), err.str()};
}

TEST(ReportOutput, LinesGoToStandardOutputUnlessAFileIsNamed) {
    struct Case {
        std::vector<std::string> lines;
        Arguments arguments;
        std::string out;
    };
    const Case cases[] = {
        {{}, {"tavrel", "--scan-stats"}, "\n"},
        {{"PASS one", "RESULT 1/1"}, {"tavrel", "--scan-stats"}, "PASS one\nRESULT 1/1\n"},
        {{"NOTE"}, {"tavrel", "--scan-stats", "--stats-out"}, "NOTE\n"},  // the flag last
    };
    for (const auto& c : cases) {
        const auto emitted = emit(c.lines, c.arguments);
        EXPECT_EQ(emitted.out, c.out);
        EXPECT_EQ(emitted.err, "");
    }
}

TEST(ReportOutput, AStatsOutPathInTheHomeFolderIsExpandedOnlyForWriting) {
    const Arguments arguments{"tavrel", "--scan-stats", "--stats-out", "~/r.txt"};
    const auto emitted = emit({"PASS a", "FAIL b"}, arguments);
    EXPECT_EQ(emitted.out, "");
    EXPECT_EQ(emitted.err, "");
    EXPECT_EQ(Files::read(Places::home() / "r.txt"), "PASS a\nFAIL b\n");
    EXPECT_EQ(statsOutPath(2, arguments), "~/r.txt");
    EXPECT_EQ(statsOutPath(3, arguments), std::nullopt);
    EXPECT_EQ(statsOutPath(std::nullopt, arguments), std::nullopt);
    fs::remove(Places::home() / "r.txt");
}

TEST(ReportOutput, AReportThatCannotBeWrittenIsNamedOnStandardError) {
    test::TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "plain", "x"));
    struct Case {
        fs::path target;
    };
    // A folder that is not there, a "folder" that is a file, a folder as the file.
    const Case cases[] = {{dir / "missing" / "r.txt"}, {dir / "plain" / "r.txt"}, {dir.path()}};
    for (const auto& c : cases) {
        const auto emitted = emit({"PASS"}, {"tavrel", "--stats-out", c.target.string()});
        EXPECT_EQ(emitted.out, "") << c.target;
        // One line, naming where the report should have gone.
        EXPECT_TRUE(emitted.err.starts_with("stats-out: the report was not written to " + c.target.string()))
            << emitted.err;
        EXPECT_EQ(std::ranges::count(emitted.err, '\n'), 1);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));  // no folder made on the way
}

TEST(ReportOutput, AppendKeepsTheOrder) {
    std::vector<std::string> lines;
    appendReportLine("PASS 1", lines);
    appendReportLine("RESULT", lines);
    EXPECT_EQ(reportText(lines), "PASS 1\nRESULT\n");
}

}  // namespace
}  // namespace tavrel::app::Harness
