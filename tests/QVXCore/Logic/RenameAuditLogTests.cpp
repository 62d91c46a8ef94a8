#include "QVXCore/Logic/RenameAuditLog.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 2026-12-16T10:48:00Z
const platform::WallTime december16 = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 10h + 48min;

AuditEntry entry(int64_t track, std::string before, std::string after) {
    AuditEntry e;
    e.timestamp = december16;
    e.trackNumber = track;
    e.before = std::move(before);
    e.after = std::move(after);
    e.verified = true;
    return e;
}

std::string contents(const fs::path& path) { return Files::read(path).value_or("<missing>"); }

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class AuditLogTest : public testing::Test {
protected:
    test::TempDir folder;
    fs::path url = folder / "renames.jsonl";
    AuditLog log{url};
};

TEST_F(AuditLogTest, firstAppendCreatesTheFileWithExactlyThatLine) {
    ASSERT_TRUE(log.append(entry(3, "Audio 3", "Kick")).has_value());
    EXPECT_EQ(contents(url),
              "{\"timestamp\":\"2026-12-16T10:48:00Z\",\"trackNumber\":3,\"before\":\"Audio 3\",\"after\":\"Kick\","
              "\"verified\":true}\n");
    // Nothing but the log is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(AuditLogTest, linesKeepFieldOrderOptionalKeysAndEscapedSlashes) {
    auto full = entry(12, "Gtr/Amp", "Guitar");
    full.projectName = "Songs/Demo";
    full.verified = false;
    full.note = "written (not read back)";
    EXPECT_EQ(full.jsonLine(),
              "{\"timestamp\":\"2026-12-16T10:48:00Z\",\"projectName\":\"Songs\\/Demo\",\"trackNumber\":12,"
              "\"before\":\"Gtr\\/Amp\",\"after\":\"Guitar\",\"verified\":false,\"note\":\"written (not read back)\"}");

    const auto bare = Json::parse(entry(1, "a", "b").jsonLine());
    ASSERT_TRUE(bare);
    std::set<std::string> keys;
    for (const auto& [key, value] : bare->items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"timestamp", "trackNumber", "before", "after", "verified"}));
}

TEST_F(AuditLogTest, entriesReadBackAsWritten) {
    auto full = entry(12, "Gtr/Amp", "Guitar \u201CClean\u201D");
    full.projectName = "Demo";
    full.note = "skipped: \"x\" is not a name this will type.";
    ASSERT_TRUE(log.append(full).has_value());
    ASSERT_TRUE(log.append(entry(13, "Audio 13", std::string(AuditEntry::unchanged))).has_value());
    EXPECT_EQ(log.recent(10), (std::vector<AuditEntry>{full, entry(13, "Audio 13", "(unchanged)")}));
}

TEST_F(AuditLogTest, appendsKeepEarlierLines) {
    writeFile(url, "not json but someone's line\n");
    ASSERT_TRUE(log.append(entry(1, "a", "b")).has_value());
    EXPECT_TRUE(contents(url).starts_with("not json but someone's line\n{\"timestamp\""));
    EXPECT_EQ(log.recent(5).size(), 1u);
}

TEST_F(AuditLogTest, recentGivesTheLastEntriesOldestFirst) {
    for (int track = 1; track <= 5; ++track) ASSERT_TRUE(log.append(entry(track, "before", "after")).has_value());
    auto numbers = [&](std::size_t count) {
        std::vector<int64_t> found;
        for (const auto& e : log.recent(count)) found.push_back(e.trackNumber);
        return found;
    };
    EXPECT_EQ(numbers(2), (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(numbers(5000), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(numbers(0), std::vector<int64_t>{});
}

TEST_F(AuditLogTest, recentSkipsLinesThatDoNotDecode) {
    const std::string good1 = entry(1, "a", "b").jsonLine();
    const std::string good2 = entry(2, "c", "d").jsonLine();
    writeFile(url, good1 + "\n" +
                       "\n" +
                       "plain text\n" +
                       R"({"timestamp":"2026-12-16T10:48:00.250Z","trackNumber":7,"before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"2026-12-16 10:48:00","trackNumber":7,"before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"2026-02-30T10:48:00Z","trackNumber":7,"before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"8026-12-16T10:48:00Z","trackNumber":7,"before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"1066-10-14T09:00:00Z","trackNumber":7,"before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"2026-12-16T10:48:00Z","before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"2026-12-16T10:48:00Z","trackNumber":"7","before":"x","after":"y","verified":true})" + "\n" +
                       R"({"timestamp":"2026-12-16T10:48:00Z","trackNumber":7,"before":"x","after":"y","verified":true,"note":5})" + "\n" +
                       good2 + "\n");
    const auto entries = log.recent(100);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].trackNumber, 1);
    EXPECT_EQ(entries[1].trackNumber, 2);
}

TEST_F(AuditLogTest, unknownKeysAndOffsetsAreRead) {
    writeFile(url,
              R"({"after":"y","before":"x","extra":[1,2],"timestamp":"2026-12-16T11:48:00+01:00","trackNumber":7,"verified":false})"
              "\n");
    const auto entries = log.recent(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].timestamp, december16);
    EXPECT_FALSE(entries[0].projectName);
    EXPECT_FALSE(entries[0].note);
}

TEST_F(AuditLogTest, aFileThatIsNotUTF8OrMissingReadsAsNoEntries) {
    EXPECT_TRUE(log.recent(10).empty());
    writeFile(url, entry(1, "a", "b").jsonLine() + "\n\xC3\x28\n");
    EXPECT_TRUE(log.recent(10).empty());
}

TEST(AuditLogTimestamps, internetDateTimesInUTCWithWholeSeconds) {
    EXPECT_EQ(AuditLog::isoTimestamp(december16), "2026-12-16T10:48:00Z");
    EXPECT_EQ(AuditLog::isoTimestamp(december16 + 999ms), "2026-12-16T10:48:00Z");
    EXPECT_EQ(AuditLog::parseTimestamp("2026-12-16T10:48:00Z"), december16);
    EXPECT_EQ(AuditLog::parseTimestamp("2026-12-16T05:18:00-05:30"), december16);
    for (const char* bad : {"2026-12-16T10:48:00.5Z", "2026-12-16T10:48Z", "2026-12-16T24:00:00Z",
                            "2026-13-01T00:00:00Z", "2026-12-16T10:48:00", "x2026-12-16T10:48:00Z", "",
                            // beyond what the clock can hold
                            "8026-12-16T10:48:00Z", "2262-04-12T00:00:00Z", "1677-09-21T00:00:00Z",
                            "2262-04-11T23:00:00-01:00"})
        EXPECT_FALSE(AuditLog::parseTimestamp(bad)) << bad;
    for (const char* late : {"2262-04-11T00:00:00Z", "1677-09-22T00:00:00Z"})
        EXPECT_EQ(AuditLog::isoTimestamp(*AuditLog::parseTimestamp(late)), late);
}

TEST(AuditLogPlace, defaultsToTheProjectSupportFolder) {
    const AuditLog log;
    EXPECT_EQ(log.url(), Places::projectSupport() / "renames.jsonl");
    EXPECT_EQ(Places::projectSupport().filename(), "Harrowdesk");
    EXPECT_TRUE(fs::is_directory(Places::projectSupport()));
}

TEST(AuditLogFailures, aLostLineIsReportedAndNothingIsReplaced) {
    test::TempDir folder;
    // Something that is not a file sits where the log should be.
    fs::create_directory(folder / "renames.jsonl");
    const AuditLog blocked(folder / "renames.jsonl");
    const auto result = blocked.append(entry(1, "a", "b"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "The audit log \u201Crenames.jsonl\u201D did not get its line: Is a directory.");
    EXPECT_TRUE(fs::is_directory(folder / "renames.jsonl"));

}

TEST(AuditLogPlace, aFolderRemovedSinceIsMadeAgainForTheFirstLine) {
    test::TempDir folder;
    const AuditLog log(folder / "gone" / "renames.jsonl");
    ASSERT_TRUE(log.append(entry(1, "a", "b")).has_value());
    EXPECT_EQ(log.recent(1).size(), 1u);
}

TEST(AuditLogFailures, aFullDiskIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const AuditLog full("/dev/full");
    const auto result = full.append(entry(1, "a", "b"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "The audit log \u201Cfull\u201D did not get its line: No space left on device.");
}

TEST(AuditLogWriters, twoLogsOnOneFileNeverInterleaveLines) {
    test::TempDir folder;
    const fs::path url = folder / "renames.jsonl";
    const AuditLog first(url), second(url);
    constexpr int threads = 4, perThread = 150;
    // Long lines make a torn or interleaved write show.
    const std::string longNote(20000, 'n');
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            const AuditLog& log = t % 2 ? first : second;
            for (int i = 0; i < perThread; ++i) {
                auto e = entry(t * 1000 + i, std::string(static_cast<std::size_t>(i % 7) * 300, 'b'), "after");
                e.note = longNote;
                ASSERT_TRUE(log.append(e).has_value());
            }
        });
    }
    for (auto& writer : writers) writer.join();

    const auto entries = first.recent(100000);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(threads * perThread));
    std::set<int64_t> numbers;
    for (const auto& e : entries) numbers.insert(e.trackNumber);
    EXPECT_EQ(numbers.size(), entries.size());
    // Each writer's lines stay in its own order.
    std::map<int64_t, int64_t> lastPerWriter;
    for (const auto& e : entries) {
        const auto writer = e.trackNumber / 1000;
        if (lastPerWriter.contains(writer)) {
            EXPECT_LT(lastPerWriter[writer], e.trackNumber);
        }
        lastPerWriter[writer] = e.trackNumber;
    }
}

}  // namespace
}  // namespace tavrel
