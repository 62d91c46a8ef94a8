// Project summaries' one-line detail and stored form, and the library cache.

#include "QVXCore/Projects/ProjectLibraryCache.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

ProjectSummary bare(const fs::path& url, DAWKind daw = DAWKind::logic) {
    return ProjectSummary(url, url.stem().string(), Json::fromReferenceSeconds(700'000'000.25), std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, daw);
}

ProjectSummary full() {
    ProjectSummary summary("/Users/me/Music/Logic/Mix #2 (ä).logicx", "Mix #2 (ä)",
                           Json::fromReferenceSeconds(712'345'678.5), 31, 119.6, "C major", 32,
                           "Logic Pro X 10.1.1 (3683.37)", 411'484, DAWKind::logic);
    summary.onlineIn = CloudFolders::Service::googleDrive;
    return summary;
}

TEST(ProjectSummaryTest, DetailLineShowsOnlyWhatIsKnown) {
    struct Case {
        std::optional<int64_t> tracks;
        std::optional<double> tempo;
        std::optional<std::string> key;
        std::optional<int64_t> audio;
        std::string line;
    };
    const Case cases[] = {
        {12, 120.4, "C minor", 0, "12 tracks \u00B7 120 bpm \u00B7 C minor"},
        {std::nullopt, 119.6, std::nullopt, std::nullopt, "120 bpm"},
        {1, std::nullopt, std::nullopt, 32, "1 tracks \u00B7 32 audio files"},
        {0, 89.5, "F\u266F", 1, "0 tracks \u00B7 90 bpm \u00B7 F\u266F \u00B7 1 audio files"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        ProjectSummary summary = bare("/p/Song.logicx");
        summary.trackCount = c.tracks;
        summary.tempo = c.tempo;
        summary.key = c.key;
        summary.audioFileCount = c.audio;
        EXPECT_EQ(summary.detailLine(), c.line);
    }
}

TEST(ProjectSummaryTest, RequiredFieldsAloneEncodeAsFourKeysAndDecodeEqual) {
    const ProjectSummary summary = bare("/Users/me/Music/Song.logicx");
    const Json::Value json = summary;
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"daw", "modified", "name", "url"}));
    EXPECT_EQ(json["url"], "file:///Users/me/Music/Song.logicx");
    EXPECT_EQ(json["daw"], "logic");
    EXPECT_EQ(json.get<ProjectSummary>(), summary);

    // The distant past stands for a date the file system did not give.
    ProjectSummary undated = summary;
    undated.modified = platform::WallTime::min();
    EXPECT_EQ(Json::parse(Json::dump(Json::Value(undated)))->get<ProjectSummary>(), undated);

    const Json::Value every = full();
    EXPECT_EQ(every["onlineIn"], "googleDrive");
    EXPECT_EQ(every["url"], "file:///Users/me/Music/Logic/Mix%20%232%20%28%C3%A4%29.logicx");
    EXPECT_EQ(Json::parse(Json::dump(every))->get<ProjectSummary>(), full());
}

// A bad member spoils the file: the cache is all or nothing.
TEST(ProjectLibraryCacheTest, OneBadEntryMakesTheFileUnusable) {
    const std::string good = R"({"url":"file:///p/A.logicx","name":"A","modified":1,"daw":"logic"})";
    const auto file = [&](const std::string& second) {
        return R"({"roots":["/p"],"projects":[)" + good + "," + second + "]}";
    };
    ASSERT_TRUE(ProjectLibraryCache::decode(file(good)));
    const std::string bad[] = {
        R"({"url":"file:///p/B.logicx","name":"B","modified":1})",                               // no daw
        R"({"url":"file:///p/B.logicx","name":"B","modified":1,"daw":"cubase"})",               // unknown daw
        R"({"url":"/p/B.logicx","name":"B","modified":1,"daw":"logic"})",                        // not a URL
        R"({"url":"file:///p/B.logicx","name":"B","modified":"today","daw":"logic"})",         // date as text
        R"({"url":"file:///p/B.logicx","name":"B","modified":1,"daw":"logic","tempo":"fast"})",  // wrong type
        R"({"url":"file:///p/B.logicx","name":"B","modified":1,"daw":"logic","trackCount":2.5})",
        R"({"url":"file:///p/B.logicx","name":"B","modified":1,"daw":"logic","onlineIn":"box"})",
        R"({"url":"file:///p/B.logicx","name":"B","modified":1,"daw":"logic","tempo":1e999})",  // not finite
        R"(null)",
    };
    for (const auto& entry : bad) EXPECT_FALSE(ProjectLibraryCache::decode(file(entry))) << entry;
    EXPECT_FALSE(ProjectLibraryCache::decode(R"({"projects":[]})"));
    EXPECT_FALSE(ProjectLibraryCache::decode(R"({"roots":"/p","projects":[]})"));
}

TEST(ProjectLibraryCacheTest, LoadsOnlyForTheSameRootsInTheSameOrder) {
    TempDir dir;
    const fs::path file = dir / "Tavrel" / "library-cache.json";
    const std::vector<ProjectSummary> projects{full(), bare("/x/Set.als", DAWKind::ableton)};
    ProjectLibraryCache::save(projects, {"/x/", "/y/z/../w"}, file);

    EXPECT_EQ(ProjectLibraryCache::load(file, {"/x", "/y/w"}), projects);
    EXPECT_EQ(ProjectLibraryCache::load(file, {"/y/w", "/x"}), std::nullopt);
    EXPECT_EQ(ProjectLibraryCache::load(file, {"/x"}), std::nullopt);
    EXPECT_EQ(ProjectLibraryCache::load(dir / "missing.json", {"/x", "/y/w"}), std::nullopt);

    const auto stored = Json::parse(*Files::read(file));
    EXPECT_EQ((*stored)["roots"], Json::Value({"/x", "/y/w"}));
    EXPECT_EQ(ProjectLibraryCache::fileURL().filename(), "library-cache.json");
    EXPECT_EQ(ProjectLibraryCache::fileURL().parent_path().filename(), "Tavrel");
}

}  // namespace
}  // namespace tavrel::test
