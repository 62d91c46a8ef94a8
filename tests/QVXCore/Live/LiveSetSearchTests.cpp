// The bounded walk that stands in for the system's file index.

#include "QVXCore/Live/LiveSetSearch.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

void touch(const fs::path& file) { ASSERT_TRUE(Files::writeAtomically(file, "<Ableton />")); }

// Moves on a second every time the monotonic time is read.
class TickingClock final : public platform::Clock {
public:
    platform::WallTime now() const override { return platform::WallTime{}; }
    platform::MonoTime monotonicNow() const override { return time_ += std::chrono::seconds(1); }
    void sleep(platform::Seconds) override {}

private:
    mutable platform::MonoTime time_{};
};

TEST(LiveSetSearch, WalksTheIndexedFoldersWithinTheAskedOnes) {
    TempDir dir;
    const fs::path proj = dir / "Music" / "Proj";
    touch(proj / "Song.als");
    touch(proj / "Upper.ALS");
    touch(proj / ".hidden" / "Hidden.als");
    touch(proj / ".Dot.als");
    touch(proj / "Backup" / "Song [2024-01-02 101010].als");
    touch(proj / "Archive.als.zip");
    fs::create_directories(proj / "Folder.als");
    ASSERT_EQ(::mkfifo((proj / "Pipe.als").c_str(), 0600), 0);
    touch(dir / "Outside" / "Out.als");
    fs::create_directory_symlink(dir / "Outside", dir / "Music" / "Link");
    fs::create_symlink(proj / "Song.als", proj / "Alias.als");
    touch(dir / "Documents" / "Doc.als");

    // The nested indexed folder is walked once.
    WalkingLiveSetSearch search({dir / "Music", dir / "Documents", proj}, {});
    EXPECT_EQ(search.search({dir.path()}), (Paths{proj / "Song.als", proj / "Upper.ALS", dir / "Documents" / "Doc.als"}));
    EXPECT_EQ(search.search({proj / "", dir / "Outside", dir / "Music" / "Proj" / ".." / ".." / "Documents"}),
              (Paths{proj / "Song.als", proj / "Upper.ALS", dir / "Documents" / "Doc.als"}));
    // A folder asked for twice, or inside another asked for, is walked again.
    EXPECT_EQ(search.search({proj, dir.path()}), (Paths{proj / "Song.als", proj / "Upper.ALS", proj / "Song.als",
                                                 proj / "Upper.ALS", dir / "Documents" / "Doc.als"}));
    EXPECT_TRUE(search.search({}).empty());
    EXPECT_TRUE(search.search({dir / "missing"}).empty());
}

TEST(LiveSetSearch, TheWalkIsBounded) {
    TempDir dir;
    for (int i = 1; i <= 9; ++i) touch(dir / "Music" / ("f" + std::to_string(i)) / (std::to_string(i) + ".als"));
    const Paths firstThree{dir / "Music/f1/1.als", dir / "Music/f2/2.als", dir / "Music/f3/3.als"};

    // Nine entries to list the folder, then one for each subfolder.
    WalkingLiveSetSearch::Limits entries;
    entries.entries = 12;
    EXPECT_EQ(WalkingLiveSetSearch({dir / "Music"}, entries).search({dir.path()}), firstThree);

    auto ticking = std::make_shared<TickingClock>();
    platform::setClock(ticking);
    WalkingLiveSetSearch::Limits time;
    time.time = platform::Seconds(13);  // one tick to start, one for each entry
    const auto timed = WalkingLiveSetSearch({dir / "Music"}, time).search({dir.path()});
    platform::resetClock();
    EXPECT_EQ(timed, firstThree);

    // Levels count from each walked folder.
    TempDir deep;
    touch(deep / "Music" / "One.als");
    touch(deep / "Music" / "a" / "b" / "Two.als");
    touch(deep / "Music" / "a" / "b" / "c" / "Three.als");
    WalkingLiveSetSearch::Limits depth;
    depth.depth = 2;
    WalkingLiveSetSearch shallow({deep / "Music"}, depth);
    EXPECT_EQ(shallow.search({deep.path()}), (Paths{deep / "Music/One.als", deep / "Music/a/b/Two.als"}));
    EXPECT_EQ(shallow.search({deep / "Music" / "a"}),
              (Paths{deep / "Music/a/b/Two.als", deep / "Music/a/b/c/Three.als"}));
}

TEST(LiveSetSearch, TheUsualFoldersOfTheHome) {
    const fs::path home = Places::home();
    EXPECT_EQ(WalkingLiveSetSearch::usualFolders(),
              (Paths{Places::music(), Places::documents(), Places::desktop(), Places::downloads(),
                     home / "Music" / "Ableton"}));
    ASSERT_NE(dynamic_cast<WalkingLiveSetSearch*>(&liveSetSearch()), nullptr);

    const fs::path found = Places::documents() / "Set Search Test" / "Found.als";
    const fs::path unindexed = home / "Set Search Elsewhere" / "Hidden.als";
    touch(found);
    touch(unindexed);
    const auto sets = liveSetSearch().search({home});
    fs::remove_all(found.parent_path());
    fs::remove_all(unindexed.parent_path());
    EXPECT_NE(std::ranges::find(sets, found), sets.end());
    EXPECT_EQ(std::ranges::find(sets, unindexed), sets.end());
}

}  // namespace
}  // namespace tavrel::test
