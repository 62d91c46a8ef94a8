#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Delivery/ExportSheet.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/ScopedICULocale.h"
#include "TestSupport/TestSupport.h"

#include "HtmlTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

namespace tavrel {
namespace {

using test::HtmlTree;
using Project = ExportSheet::Project;

// 2027-01-15 08:00 UTC.
const platform::WallTime reportDate{std::chrono::seconds{1'800'000'000}};

Project project(std::string name = "Night Drive") {
    Project p;
    p.name = std::move(name);
    p.daw = "Logic";
    p.finished = true;
    p.date = reportDate;
    return p;
}

ReportFile file(std::string name, double seconds, double rate, std::optional<double> peak,
                ReportFile::State state = ReportFile::State::ok, std::optional<std::string> note = {}) {
    ReportFile row;
    row.name = std::move(name);
    row.seconds = seconds;
    row.sampleRate = rate;
    row.format = "24-bit";
    row.peakDb = peak;
    row.state = state;
    row.note = std::move(note);
    return row;
}

class ExportSheetTest : public ::testing::Test {
protected:
    void SetUp() override { Product::resetName(); }
    void TearDown() override { Product::resetName(); }

    // Parses the document; every one must parse without an error.
    static std::unique_ptr<HtmlTree> parsed(const std::string& document) {
        auto tree = std::make_unique<HtmlTree>(document);
        EXPECT_EQ(tree->errors(), 0u) << document;
        return tree;
    }
    static std::string textOfFirst(const HtmlTree& tree, const std::string& cls) {
        const auto found = test::byClass(tree.root(), cls);
        return found.empty() ? std::string("<none>") : test::text(found.front());
    }
    // Blocks that open with the stopped step rather than a heading.
    static std::size_t stopBlocks(const HtmlTree& tree) {
        std::size_t count = 0;
        for (const auto* block : test::byTag(tree.root(), "section")) {
            const auto inside = test::childElements(block);
            if (!inside.empty() && test::attribute(inside.front(), "class") == "item stop") ++count;
        }
        return count;
    }
    static std::vector<std::string> texts(const std::vector<const GumboNode*>& nodes) {
        std::vector<std::string> out;
        for (const auto* node : nodes) out.push_back(test::text(node));
        return out;
    }

    test::ScopedICULocale locale{"en_GB", "UTC"};
};

TEST_F(ExportSheetTest, TheParserCatchesABrokenDocument) {
    // So that "no errors" below means something.
    HtmlTree broken("<!doctype html><html><body><div><span></div></p></body></html>");
    EXPECT_GT(broken.errors(), 0u);
}

TEST_F(ExportSheetTest, HeadlinePillAndFactsFollowTheProject) {
    const auto withChecks = [](std::vector<StemCheck> checks, std::vector<std::string> warnings = {}) {
        Project p = project();
        p.checks = std::move(checks);
        p.warnings = std::move(warnings);
        return p;
    };
    Project leftOut = project();
    leftOut.leftOut = {"muted: Pad", "blank: FX"};
    leftOut.files = {file("Kick.wav", 125.5, 48000, -6), file("Bass.wav", 30, 48000, -8)};
    Project stoppedBare = project();
    stoppedBare.finished = false;
    Project stoppedAt = project();
    stoppedAt.finished = false;
    stoppedAt.stopped = ExportSheet::Stop{"Waiting for the files", "Logic stopped answering", {}};

    const struct {
        const char* what;
        Project project;
        const char* headline;
        const char* pill;
        const char* pillText;
        const char* facts;
        bool stopBlock;
    } cases[] = {
        {"finished, left-out lines only", leftOut, "Ready to send.", "pill ok", "passed",
         "2 files · 2:06 · 2 left out", false},
        {"one failed check", withChecks({{"No blank files", false, "FX.wav"}}), "Exported — 1 note.", "pill warn",
         "exported with notes", "0 files", false},
        {"three notes", withChecks({{"A", false, ""}, {"B", true, ""}, {"C", false, "", true}}, {"Warning — listen"}),
         "Exported — 3 notes.", "pill warn", "exported with notes", "0 files · 2 warnings", false},
        {"a passed warning is no note", withChecks({{"Quiet", true, "", true}}), "Ready to send.", "pill ok", "passed",
         "0 files", false},
        {"stopped without a step", stoppedBare, "Stopped at a step.", "pill stop", "not exported", "0 files", false},
        {"stopped at a step", stoppedAt, "Stopped at Waiting for the files.", "pill stop", "not exported", "0 files",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tree = parsed(ExportSheet::html(c.project));
        const auto headings = test::byTag(tree->root(), "h1");
        ASSERT_EQ(headings.size(), 1u);
        EXPECT_EQ(test::text(headings[0]), c.headline);
        EXPECT_EQ(textOfFirst(*tree, c.pill), c.pillText);
        EXPECT_EQ(textOfFirst(*tree, "facts"), c.facts);
        EXPECT_EQ(stopBlocks(*tree), c.stopBlock ? 1u : 0u);
        const auto h2 = texts(test::byTag(tree->root(), "h2"));
        EXPECT_EQ(std::count(h2.begin(), h2.end(), "Files"), c.project.files.empty() ? 0 : 1);
    }
}

TEST_F(ExportSheetTest, TheDocumentHasThePartsInOrderWithTheirClasses) {
    Project p = project();
    p.finished = false;
    p.stopped = ExportSheet::Stop{"Bounce", "Logic quit", {"Warning — one", "two"}};
    p.checks = {{"Files exported", true, "12 files"},
                {"No clipping", false, "Bass peaks at +0.4", true},
                {"Every file is the same length", false, "Pad.wav ends early"},
                {"Tempo kept", true, ""}};
    p.asks = {{"Stems are 48 kHz", false, "Kick.wav is 44.1 kHz"}, {"Stems delivered", true, "2 file(s)"}};
    p.asker = "Mix engineers";
    p.warnings = {"Warning — No clipping: Bass peaks at +0.4", "Warning — the tail is short"};
    p.leftOut = {"muted: Pad"};
    p.files = {file("Kick.wav", 61, 44100, -24), file("Bass.wav", 61, 48000, 0.3, ReportFile::State::warn, "loud")};
    p.mixes = {"Night Drive (instrumental).wav"};
    const auto tree = parsed(ExportSheet::html(p));

    EXPECT_EQ(test::attribute(tree->root(), "lang"), "en");
    EXPECT_EQ(test::outline(tree->root()),
              "html[head[meta,meta,title,style],body[div.wrap[div.brand,div.card["
              "div.kicker,h1,div.pill.stop,div.facts,"
              "section.block[div.item.stop[div.dot,div[div.what,div.why,div.why]]],"
              "section.block[h2,"
              "div.item.stop[div.dot,div[div.what,div.detail,div.why]],"
              "div.item.stop[div.dot,div[div.what,div.detail,div.why]],"
              "div.item.warn[div.dot,div[div.what,div.detail,div.why]]],"
              "section.block[div.item.warn[div.dot,div[div.what]]],"
              "section.block[h2,div.line],"
              "section.block[h2,div.files[div.file.ok[div.fname,div.meter[span],div.fmeta],"
              "div.file.warn[div.fname,div.meter[span],div.fmeta,div.fnote]]],"
              "section.block[h2,div.line],"
              "section.block[h2,div.pass[span,em],div.pass[span,em],div.pass[span,em]]"
              "],div.foot]]]");

    EXPECT_EQ(texts(test::byTag(tree->root(), "h2")),
              (std::vector<std::string>{"Notes", "Left out", "Files", "Other mixes", "Checked"}));
    // Failures of the checks, then of the asks, then the warnings.
    EXPECT_EQ(texts(test::byClass(tree->root(), "what")),
              (std::vector<std::string>{"Bounce: Logic quit", "Every file is the same length", "Stems are 48 kHz",
                                        "No clipping", "the tail is short"}));
    EXPECT_EQ(texts(test::byClass(tree->root(), "why"))[0], "one");
    EXPECT_EQ(texts(test::byClass(tree->root(), "pass")),
              (std::vector<std::string>{"✓ Files exported12 files", "✓ Tempo kept", "✓ Stems delivered2 file(s)"}));
    EXPECT_EQ(texts(test::byTag(tree->root(), "em")), (std::vector<std::string>{"12 files", "", "2 file(s)"}));
    EXPECT_EQ(textOfFirst(*tree, "kicker"), "Night Drive · Logic · for mix engineers");
    // The repeated warning still counts: 4 problems and 2 lines.
    EXPECT_EQ(textOfFirst(*tree, "facts"), "2 files · 1:01 · 1 left out · 3 warnings");
    EXPECT_EQ(textOfFirst(*tree, "foot"),
              "Exported with Tavrel. Every file was measured after it was written. 15 Jan 2027, 08:00.");
    const auto metas = test::byTag(tree->root(), "meta");
    ASSERT_EQ(metas.size(), 2u);
    EXPECT_EQ(test::attribute(metas[0], "charset"), "utf-8");
    EXPECT_EQ(test::attribute(metas[1], "name"), "viewport");
    EXPECT_EQ(test::attribute(metas[1], "content"), "width=device-width,initial-scale=1");
}

TEST_F(ExportSheetTest, TheDocumentIsWrittenLineByLine) {
    Project p = project();
    const std::string document = ExportSheet::html(p);
    std::vector<std::string> lines;
    std::istringstream in(document);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0],
              "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
              "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">");
    EXPECT_EQ(lines[1], "<title>Night Drive — delivery report</title>");
    EXPECT_EQ(lines[2], "<style>");
    const auto close = std::find(lines.begin(), lines.end(), "</style></head><body><div class=\"wrap\">");
    ASSERT_NE(close, lines.end());
    const std::vector<std::string> tail(close + 1, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "<div class=\"brand\">OSKIVA</div>",
                        "<div class=\"card\">",
                        "<div class=\"kicker\">Night Drive · Logic</div>",
                        "<h1>Ready to send.</h1>",
                        "<div class=\"pill ok\">passed</div>",
                        "<div class=\"facts\">0 files</div>",
                        "</div>",
                        "<div class=\"foot\">Exported with Tavrel. Every file was measured after it was written. "
                        "15 Jan 2027, 08:00.</div>",
                        "</div></body></html>",
                    }));
    EXPECT_NE(document.back(), '\n');

    // The style sheet, light and dark, narrowing for a phone.
    const std::vector<std::string> sheet(lines.begin() + 3, close);
    EXPECT_EQ(sheet, (std::vector<std::string>{
        ":root{--bg:#f4f3f1;--card:#fff;--ink:#1a1a1a;--grey:#5f5e5b;--quiet:#6f6e6a;--line:#e6e4e0;",
        "  --ok:#1f8a4c;--warn:#8a5a00;--stop:#b3261e;--accent:#2f8fd6;--bar:#ecebe8}",
        "@media (prefers-color-scheme:dark){:root{--bg:#0a0a0a;--card:#141414;--ink:#f2f2f2;--grey:#b4b2ad;"
        "--quiet:#8f8d88;--line:#262626;",
        "  --ok:#3dd06c;--warn:#f2b544;--stop:#ff5a4e;--accent:#7cc8ff;--bar:#222}}",
        "*{box-sizing:border-box}body{margin:0;background:var(--bg);color:var(--ink);",
        "  font:17px/1.5 'Helvetica Neue',Helvetica,Arial,sans-serif;-webkit-font-smoothing:antialiased}",
        ".wrap{max-width:880px;margin:0 auto;padding:44px 16px 64px}",
        ".brand{display:flex;gap:12px;align-items:center;font-size:15px;font-weight:700;letter-spacing:.22em;"
        "margin:0 8px 28px}",
        ".card{background:var(--card);border-radius:36px;padding:48px 44px 40px}",
        ".kicker{color:var(--quiet);font-size:16px}",
        "h1{margin:10px 0 0;font-weight:400;font-size:46px;line-height:1.04;letter-spacing:-.045em}",
        ".pill{display:inline-block;margin-top:18px;padding:6px 14px;border-radius:999px;font-size:15px;color:#fff}",
        ".pill.ok{background:var(--ok)}.pill.warn{background:var(--warn)}.pill.stop{background:var(--stop)}",
        ".facts{margin-top:12px;color:var(--grey);font-size:18px}",
        ".block{margin-top:40px;border-top:1px solid var(--line);padding-top:26px}",
        "h2{margin:0 0 14px;font-size:15px;font-weight:600;letter-spacing:.14em;text-transform:uppercase;"
        "color:var(--quiet)}",
        ".item{display:flex;gap:14px;padding:14px 0}.item+.item{border-top:1px solid var(--line)}",
        ".dot{flex:none;width:12px;height:12px;border-radius:50%;margin-top:7px}",
        ".stop .dot{background:var(--stop)}.warn .dot{background:var(--warn)}",
        ".what{font-size:19px}.detail{color:var(--grey);margin-top:2px;word-break:break-word}.why{margin-top:6px}",
        ".files{display:grid;grid-template-columns:repeat(auto-fill,minmax(250px,1fr));gap:12px}",
        ".file{border:1px solid var(--line);border-radius:18px;padding:16px 18px;border-left:4px solid var(--ok)}",
        ".file.warn{border-left-color:var(--warn)}.file.fail{border-left-color:var(--stop)}",
        ".fname{font-size:16px;word-break:break-all}",
        ".meter{height:6px;border-radius:3px;background:var(--bar);margin:12px 0 10px;overflow:hidden}",
        ".meter span{display:block;height:100%;background:var(--accent);border-radius:3px}",
        ".file.warn .meter span{background:var(--warn)}",
        ".fmeta{color:var(--quiet);font-size:15px}.fnote{color:var(--warn);font-size:15px;margin-top:4px}",
        ".line{padding:6px 0}.pass{padding:7px 0;color:var(--grey)}.pass span{color:var(--ok);margin-right:6px}",
        ".pass em{font-style:normal;color:var(--quiet);margin-left:10px}",
        ".foot{margin:26px 8px 0;color:var(--quiet);font-size:15px}",
        "@media (max-width:560px){.card{padding:32px 22px;border-radius:26px}h1{font-size:36px}}",
    }));
    // Self-contained: nothing is fetched from elsewhere.
    for (const char* outside : {"http", "url(", "@import", "<link", "<script", "src="})
        EXPECT_EQ(document.find(outside), std::string::npos) << outside;
}

TEST_F(ExportSheetTest, StopBlockShowsAtMostSixDetails) {
    Project p = project();
    p.finished = false;
    p.stopped = ExportSheet::Stop{"Export", "Logic stopped", {}};
    for (int i = 1; i <= 9; ++i) p.stopped->details.push_back("Warning — line " + std::to_string(i));
    const auto tree = parsed(ExportSheet::html(p));
    EXPECT_EQ(texts(test::byClass(tree->root(), "why")),
              (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5", "line 6"}));
}

TEST_F(ExportSheetTest, AWarningLineThatRepeatsANoteIsNotShownTwiceButCounts) {
    Project p = project();
    p.checks = {{"No clipping", false, "Bass peaks at +0.4", true}};
    p.warnings = {"Warning — No clipping: Bass peaks at +0.4"};
    const auto tree = parsed(ExportSheet::html(p));
    EXPECT_EQ(texts(test::byClass(tree->root(), "what")), (std::vector<std::string>{"No clipping"}));
    EXPECT_EQ(test::text(test::byTag(tree->root(), "h1").at(0)), "Exported — 2 notes.");
    EXPECT_EQ(textOfFirst(*tree, "facts"), "0 files · 2 warnings");

    // A check without a name repeats no line; every line still shows.
    Project unnamed = project();
    unnamed.checks = {{"", false, "odd"}};
    unnamed.warnings = {"Warning — the tail is short"};
    const auto again = parsed(ExportSheet::html(unnamed));
    EXPECT_EQ(texts(test::byClass(again->root(), "what")), (std::vector<std::string>{"", "the tail is short"}));
}

TEST_F(ExportSheetTest, AFailedCheckWithoutAdviceHasNoWhy) {
    Project p = project();
    p.checks = {{"Something nobody checks", false, "odd"}};
    const auto tree = parsed(ExportSheet::html(p));
    const auto items = test::byClass(tree->root(), "item stop");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(test::outline(items[0]), "div.item.stop[div.dot,div[div.what,div.detail]]");
    EXPECT_EQ(test::text(items[0]), "Something nobody checksodd");
}

TEST_F(ExportSheetTest, EveryOutsideTextIsEscaped) {
    Product::setName("Tav<rel>");
    Project p = project("A&B <x>");
    p.daw = "Lo\"gic";
    p.asker = "<B>ad";
    const std::string hostile = "\"><script>alert(1)</script><img src=x onerror=alert(2)>";
    p.checks = {{hostile, false, hostile}, {hostile + "ok", true, hostile}};
    p.warnings = {hostile};
    p.leftOut = {hostile};
    p.mixes = {hostile};
    p.files = {file(hostile + ".wav", 10, 48000, -3, ReportFile::State::warn, hostile)};
    p.files[0].format = hostile;
    p.finished = false;
    p.stopped = ExportSheet::Stop{hostile, hostile, {hostile}};
    const std::string document = ExportSheet::html(p);
    const auto tree = parsed(document);

    EXPECT_EQ(document.find("A&B <x>"), std::string::npos);
    EXPECT_EQ(document.find("<x>"), std::string::npos);
    EXPECT_EQ(document.find("<script"), std::string::npos);
    EXPECT_EQ(document.find("<img"), std::string::npos);
    EXPECT_NE(document.find("<title>A&amp;B &lt;x&gt; — delivery report</title>"), std::string::npos);
    EXPECT_EQ(test::text(test::byTag(tree->root(), "title").at(0)), "A&B <x> — delivery report");
    EXPECT_EQ(textOfFirst(*tree, "kicker"), "A&B <x> · Lo\"gic · for <b>ad");
    EXPECT_TRUE(test::byTag(tree->root(), "script").empty());
    EXPECT_TRUE(test::byTag(tree->root(), "img").empty());
    EXPECT_EQ(textOfFirst(*tree, "fname"), hostile + ".wav");
    EXPECT_EQ(textOfFirst(*tree, "fnote"), hostile);
    EXPECT_EQ(textOfFirst(*tree, "fmeta"), "0:10 · " + hostile + " · 48 kHz · -3.0 dBFS");
    EXPECT_EQ(textOfFirst(*tree, "line"), hostile);
    EXPECT_NE(textOfFirst(*tree, "foot").find("Exported with Tav<rel>."), std::string::npos);
    // Only the document's own elements exist.
    std::vector<const GumboNode*> all;
    test::findAll(tree->root(), [](const GumboNode*) { return true; }, all);
    for (const auto* node : all) {
        const std::string tag = test::tagName(node);
        EXPECT_TRUE(tag == "html" || tag == "head" || tag == "meta" || tag == "title" || tag == "style" ||
                    tag == "body" || tag == "div" || tag == "section" || tag == "h1" || tag == "h2" ||
                    tag == "span" || tag == "em")
            << tag;
    }

    // An entity in a name is escaped again and reads back as typed.
    const std::string again = ExportSheet::html(project("Tom &amp; Jerry"));
    EXPECT_NE(again.find("<title>Tom &amp;amp; Jerry — delivery report</title>"), std::string::npos);
    EXPECT_EQ(test::text(test::byTag(parsed(again)->root(), "title").at(0)), "Tom &amp; Jerry — delivery report");
    EXPECT_EQ(ExportSheet::escaped("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
}

TEST_F(ExportSheetTest, FileCardsShowMeterLengthRateAndPeak) {
    const struct {
        double seconds, rate;
        std::optional<double> peak;
        const char* width;
        const char* meta;
    } cases[] = {
        {125.5, 44100, -24, "width:50%", "2:06 · 24-bit · 44.1 kHz · -24.0 dBFS"},
        {61, 48000, 0.3, "width:100%", "1:01 · 24-bit · 48 kHz · +0.3 dBFS"},
        {59.4, 88200, -60, "width:0%", "0:59 · 24-bit · 88.2 kHz · -60.0 dBFS"},
        {1, 48000, std::nullopt, "width:0%", "0:01 · 24-bit · 48 kHz"},
        {0.5, 96000, 0, "width:100%", "0:01 · 24-bit · 96 kHz · 0.0 dBFS"},
        {3600, 192000, -47.9, "width:0%", "60:00 · 24-bit · 192 kHz · -47.9 dBFS"},
        {10, 44100, -0.3, "width:99%", "0:10 · 24-bit · 44.1 kHz · -0.3 dBFS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta);
        Project p = project();
        p.files = {file("a.wav", c.seconds, c.rate, c.peak)};
        const auto tree = parsed(ExportSheet::html(p));
        const auto spans = test::byTag(test::byClass(tree->root(), "meter").at(0), "span");
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(test::attribute(spans[0], "style"), c.width);
        EXPECT_EQ(textOfFirst(*tree, "fmeta"), c.meta);
    }
}

class ExportSheetWriteTest : public ExportSheetTest {
protected:
    void SetUp() override {
        ExportSheetTest::SetUp();
        DeliveryNotes::setFolder(temp / "Delivery Reports");
    }
    void TearDown() override {
        Files::setSyncHookForTests(nullptr);
        ExportSheetTest::TearDown();
    }
    std::vector<std::filesystem::path> notesFiles() const {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp / "Delivery Reports", ec))
            if (entry.is_regular_file()) out.push_back(entry.path());
        return out;
    }
    test::TempDir temp;
    std::filesystem::path destination = temp / "Music" / "Night Drive stems 20270115-080000";
};

TEST_F(ExportSheetWriteTest, WritesIntoTheNotesFolderAndReplacesTheEarlierReport) {
    Project first = project();
    first.leftOut = {"muted: Pad"};
    const auto written = ExportSheet::write(first, destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, DeliveryNotes::notesFolder(destination) / "_DELIVERY-REPORT.html");
    EXPECT_EQ(Files::read(*written), ExportSheet::html(first));
    EXPECT_FALSE(std::filesystem::exists(destination / "_DELIVERY-REPORT.html"));

    const Project second = project();
    EXPECT_EQ(ExportSheet::write(second, destination), written);
    EXPECT_EQ(Files::read(*written), ExportSheet::html(second));
    EXPECT_EQ(notesFiles(), std::vector{*written});
}

TEST_F(ExportSheetWriteTest, AFailedWriteGivesNoneAndLeavesNothingPartial) {
    const Project earlier = project();
    const auto written = ExportSheet::write(earlier, destination);
    ASSERT_TRUE(written);

    // The disk refuses the new file's flush: the earlier report stays whole.
    Files::setSyncHookForTests([](const std::filesystem::path&, bool folder) { return folder ? 0 : EIO; });
    Project later = project();
    later.checks = {{"No blank files", false, "FX.wav"}};
    EXPECT_EQ(ExportSheet::write(later, destination), std::nullopt);
    EXPECT_EQ(Files::read(*written), ExportSheet::html(earlier));
    EXPECT_EQ(notesFiles(), std::vector{*written});
    Files::setSyncHookForTests(nullptr);

    // A file stands where the notes folder should be made.
    DeliveryNotes::setFolder(temp / "blocked");
    ASSERT_TRUE(Files::writeAtomically(temp / "blocked", "not a folder"));
    EXPECT_EQ(ExportSheet::write(later, destination), std::nullopt);
    EXPECT_EQ(Files::read(temp / "blocked"), "not a folder");
}

}  // namespace
}  // namespace tavrel
