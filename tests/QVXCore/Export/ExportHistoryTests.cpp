#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Export/ExportHistory.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace tavrel {
namespace {

using namespace ExportHistory;

platform::WallTime at(long long seconds) { return platform::WallTime{} + std::chrono::seconds(seconds); }

Entry entry(int n, std::vector<Project> projects = {{"Song", true, std::nullopt}}) {
    return {at(1'700'000'000 + n), "Logic", std::move(projects), false, "ID-" + std::to_string(n)};
}

TEST(ExportHistoryTest, TheNewestComeFirstAndOnly200AreKept) {
    History history;
    for (int n = 1; n <= 201; ++n) history.add(entry(n));
    ASSERT_EQ(history.entries.size(), 200u);
    EXPECT_EQ(history.entries.front().id, "ID-201");
    EXPECT_EQ(history.entries.back().id, "ID-2");

    // A file of 250 loads whole; the next add trims it.
    test::TempDir dir;
    History big;
    for (int n = 1; n <= 250; ++n) big.entries.push_back(entry(n));
    ASSERT_TRUE(save(dir / "h.json", big));
    auto loaded = load(dir / "h.json");
    EXPECT_EQ(loaded.entries.size(), 250u);
    loaded.add(entry(251));
    EXPECT_EQ(loaded.entries.size(), 200u);
}

TEST(ExportHistoryTest, FileFormatRoundTrips) {
    test::TempDir dir;
    History history;
    history.add(Entry::fromRun({}, {"/p/B.logicx"}, "Pro Tools", at(1'714'597'200)));
    history.add(entry(1, {{"With folder", true, dir / "Song stems 1"}, {"Without", false, std::nullopt, 2, 0}}));
    const auto text = encode(history);
    EXPECT_NE(text.find("\"date\":\"2024-05-01T21:00:00Z\""), std::string::npos) << text;
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("\"id\":\"[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\"")))
        << text;
    ASSERT_TRUE(save(dir / "h.json", history));
    EXPECT_EQ(load(dir / "h.json"), history);
    const auto json = Json::parse(text);
    EXPECT_FALSE(json->at("entries")[0]["projects"][1].contains("folder"));
    EXPECT_TRUE(json->at("entries")[0]["projects"][0]["folder"].get<std::string>().starts_with("file://"));
}

TEST(ExportHistoryTest, AnyMalformedEntryMakesTheFileUnreadable) {
    const std::string good =
        R"({"entries":[{"id":"X","date":"2024-05-01T21:00:00Z","daw":"Logic","stopped":false,"extra":1,)"
        R"("projects":[{"name":"A","exported":true,"notes":0,"files":3,"folder":"file:///m/A%20stems"}]}]})";
    const auto decoded = decode(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->entries[0].projects[0].folder, std::filesystem::path("/m/A stems"));
    const auto without = [&](std::string from, std::string to) {
        auto text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    for (const auto& bad : std::vector<std::string>{
             without(R"("stopped":false,)", ""),
             without("2024-05-01T21:00:00Z", "2024-05-01T21:00:00.5Z"),
             without("2024-05-01T21:00:00Z", "2024-02-30T21:00:00Z"),
             without("2024-05-01T21:00:00Z", "2024-05-01 21:00:00"),
             without("2024-05-01T21:00:00Z", "2400-05-01T21:00:00Z"),
             without("2024-05-01T21:00:00Z", "1012-05-01T21:00:00Z"),
             without(R"("notes":0)", R"("notes":0.5)"),
             without(R"("files":3)", R"("files":"3")"),
             without(R"("folder":"file:///m/A%20stems")", R"("folder":"https://x/y")"),
             "[]",
         })
        EXPECT_FALSE(decode(bad)) << bad;
}

TEST(ExportHistoryTest, AnUnreadableFileIsKeptAsideOnceBeforeItIsSavedOver) {
    test::TempDir dir;
    const auto file = dir / "export-history.json";
    const std::string broken = R"({"entries":[{"id":"X","daw":"Logic"}]})";
    ASSERT_TRUE(Files::writeAtomically(file, broken));
    auto history = load(file);
    EXPECT_TRUE(history.entries.empty());
    history.add(entry(1));
    ASSERT_TRUE(save(file, history));
    EXPECT_EQ(load(file), history);
    EXPECT_EQ(Files::read(dir / "export-history.json.unreadable"), broken);

    // A second bad file does not replace the first one kept.
    ASSERT_TRUE(Files::writeAtomically(file, "not json"));
    ASSERT_TRUE(save(file, history));
    EXPECT_EQ(Files::read(dir / "export-history.json.unreadable"), broken);
    EXPECT_EQ(load(file), history);
}

TEST(ExportHistoryTest, Summaries) {
    struct Row {
        Entry entry;
        std::string text;
    };
    for (const auto& row : std::vector<Row>{
             {{at(0), "Logic", {{"Song", true, std::nullopt, 2, 5}}, true}, "Song \u00B7 exported \u00B7 2 notes \u00B7 stopped"},
             {{at(0), "Logic", {{"A", false, {}}, {"B", false, {}}, {"C", false, {}}}}, "3 projects \u00B7 0 exported"},
             {{at(0), "Live", {{"A", true, {}, 1}}}, "A \u00B7 exported \u00B7 1 note"},
             {{at(0), "Live", {}}, "0 projects \u00B7 0 exported"},
         })
        EXPECT_EQ(row.entry.summary(), row.text);
}

TEST(ExportHistoryTest, FromARun) {
    test::TempDir dir;
    ExportRun::SessionOutcome done;
    done.name = "A";
    done.masterFolder = dir / "A master";
    done.masterFiles = {dir / "A master/Mix.wav", dir / "A master/Mix.mp3"};
    done.mixFiles = {dir / "A master/Mix (16-44.1).wav"};
    done.warnings = {"Warning \u2014 one"};
    ExportRun::SessionOutcome stopped;
    stopped.name = "B";
    stopped.stoppedAt = ExportRun::Step::stems;
    // Stopped at a step, yet every planned project was attempted: not a stopped run.
    const auto e = Entry::fromRun({done, stopped}, {}, "Logic", at(5));
    EXPECT_FALSE(e.stopped);
    EXPECT_EQ(e.projects, (std::vector<Project>{{"A", true, dir / "A master", 1, 3}, {"B", false, std::nullopt, 0, 0}}));
    EXPECT_NE(e.id, Entry::fromRun({}, {}, "Logic", at(5)).id);
}

TEST(ExportHistoryTest, TheHTMLReportComesBeforeTheMarkdown) {
    test::TempDir dir;
    const Project project{"A", true, dir / "A stems"};
    EXPECT_EQ(project.deliveryReport(), std::nullopt);
    const auto md = DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, *project.folder);
    ASSERT_TRUE(Files::writeAtomically(md, "# A"));
    EXPECT_EQ(project.deliveryReport(), md);
    const auto html = DeliveryNotes::makeReportsFolder(DeliveryNotes::htmlReportName, *project.folder);
    ASSERT_TRUE(Files::writeAtomically(html, "<html>"));
    EXPECT_EQ(project.deliveryReport(), html);
    EXPECT_EQ(Project("B", true, std::nullopt).deliveryReport(), std::nullopt);
}

TEST(ExportHistoryTest, TheKeptHistoryIsUntouchedInCheckMode) {
    EXPECT_EQ(defaultFile(), Places::projectSupport() / "export-history.json");
    History history;
    history.add(entry(1));
    SettingsStore::applyCommandLine({"--check"});
    EXPECT_TRUE(saveDefault(history));
    EXPECT_FALSE(std::filesystem::exists(defaultFile()));
    SettingsStore::resetForTests();
    ASSERT_TRUE(saveDefault(history));
    EXPECT_EQ(loadDefault(), history);
    SettingsStore::applyCommandLine({"--check"});
    EXPECT_TRUE(loadDefault().entries.empty());
    SettingsStore::resetForTests();
    std::filesystem::remove(defaultFile());
}

}  // namespace
}  // namespace tavrel
