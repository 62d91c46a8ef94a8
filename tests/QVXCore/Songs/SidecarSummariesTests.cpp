#include "QVXCore/Songs/SidecarSummaries.h"
#include "QVXCore/Songs/SongSidecar.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace tavrel;
namespace fs = std::filesystem;

namespace {

// The disk with modification dates the test sets, and a count of reads.
class DatedFiles : public SongFileSystem {
public:
    std::map<fs::path, platform::WallTime> dates;
    mutable int fileReads = 0;
    std::optional<platform::WallTime> modified(const fs::path& path) const override {
        auto found = dates.find(path);
        if (found == dates.end()) return std::nullopt;
        return found->second;
    }
    std::expected<std::string, std::error_code> read(const fs::path& path) const override {
        ++fileReads;
        return SongFileSystem::read(path);
    }
};

platform::WallTime at(int seconds) { return platform::WallTime{std::chrono::seconds{seconds}}; }

struct Summaries : ::testing::Test {
    test::TempDir dir;
    DatedFiles files;
    SidecarSummaries cache;

    void put(const std::string& name, std::string_view bytes, int date) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        files.dates[dir / name] = at(date);
    }
    std::string key(const std::string& project) { return (dir / project).string(); }
};

constexpr const char* twoOpen = R"({"lyrics":{"text":"la","updated":1},
    "notes":[{"id":"a","kind":"mix"},{"id":"b"},{"id":"c","done":true}]})";

}  // namespace

TEST_F(Summaries, AnUnchangedSidecarIsReadOnce) {
    put("Song.oskiva", twoOpen, 100);
    const auto first = cache.summaries({dir / "Song.logicx"}, files);
    EXPECT_EQ(cache.reads(), 1);
    ASSERT_TRUE(first.contains(key("Song.logicx")));
    EXPECT_EQ(first.at(key("Song.logicx")), (SongIndex::Summary{{1, 1}, true, at(100)}));

    const auto second = cache.summaries({dir / "sub" / ".." / "Song.logicx"}, files);
    EXPECT_EQ(cache.reads(), 1);
    EXPECT_EQ(files.fileReads, 1);
    EXPECT_EQ(second, first) << "one entry for the plain and the dotted path";

    put("Song.oskiva", R"({"notes":[]})", 200);
    EXPECT_EQ(cache.summaries({dir / "Song.logicx"}, files).at(key("Song.logicx")).open, (SongNotes::Open{0, 0}));
    EXPECT_EQ(cache.reads(), 2);
}

TEST_F(Summaries, ASidecarThatIsNotJSONIsCachedAsNoSummaryUntilItsDateChanges) {
    put("Song.oskiva", "not json", 100);
    EXPECT_TRUE(cache.summaries({dir / "Song.als"}, files).empty());
    EXPECT_TRUE(cache.summaries({dir / "Song.als"}, files).empty());
    EXPECT_EQ(cache.reads(), 1);
    put("Song.oskiva", twoOpen, 101);
    EXPECT_EQ(cache.summaries({dir / "Song.als"}, files).size(), 1u);
    EXPECT_EQ(cache.reads(), 2);
}

TEST_F(Summaries, ProjectsWithoutASidecarPlaceOrFileCostNothing) {
    fs::create_directories(dir / "Album.logicx");
    put("Album.logicx/Song.oskiva", twoOpen, 1);
    EXPECT_TRUE(cache.summaries({dir / "Mix.wav", dir / "Album.logicx" / "Song.als", dir / "Missing.ptx"}, files).empty());
    EXPECT_EQ(cache.reads(), 0);
}

TEST_F(Summaries, SkippedReadsAndRememberedSidecars) {
    put("Song.oskiva", twoOpen, 100);
    const auto skipped = cache.summaries({dir / "Song.ptx"}, files, [](const fs::path&) { return true; });
    EXPECT_EQ(skipped.at(key("Song.ptx")), (SongIndex::Summary{{0, 0}, false, at(100)}));
    EXPECT_EQ(cache.reads(), 0);
    EXPECT_EQ(cache.summaries({dir / "Song.ptx"}, files, [](const fs::path&) { return false; }).at(key("Song.ptx")).open,
              (SongNotes::Open{1, 1}));
    EXPECT_EQ(cache.reads(), 1);

    SongSidecar written;
    written.setLyrics("new", 5);
    files.dates[dir / "Song.oskiva"] = at(300);
    cache.remember(written, dir / "Song.ptx", at(300));
    EXPECT_EQ(cache.summaries({dir / "Song.ptx"}, files).at(key("Song.ptx")), (SongIndex::Summary{{0, 0}, true, at(300)}));
    EXPECT_EQ(cache.reads(), 1);
}
