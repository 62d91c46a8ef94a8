// Protected places: which roots the library may read, and its memory of
// refused and readable folders.

#include "QVXCore/Projects/ProjectLibrary.h"

#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Live/LiveSetSearch.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

class ProjectLibraryPlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProjectLibrary::resetPlacesForTests();
        setLiveSetSearch(std::make_shared<MemoryLiveSetSearch>());
        ProjectLibrary::setFolderLister([this](const fs::path& folder) {
            listed_.push_back(folder);
            return ProjectLibrary::listFolder(folder);
        });
    }
    void TearDown() override {
        ProjectLibrary::resetPlacesForTests();
        ProjectLibrary::setFolderLister(nullptr);
        resetLiveSetSearch();
        for (const auto& made : made_) fs::remove_all(made);
    }
    fs::path inHome(const fs::path& relative) {
        const fs::path path = Places::home() / relative;
        fs::create_directories(path);
        made_.push_back(Places::home() / *relative.begin());
        return path;
    }

    std::vector<fs::path> listed_;
    std::vector<fs::path> made_;
};

TEST_F(ProjectLibraryPlacesTest, WithTheSwitchOffProtectedRootsAreDroppedUnread) {
    const fs::path desktop = inHome("Desktop/Songs");
    const fs::path music = inHome("Music");
    const fs::path documents = inHome("Documents");
    // A Music folder that is a link into Documents is in Documents.
    fs::create_symlink(documents, music / "Linked");

    EXPECT_EQ(ProjectLibrary::quietRoots({desktop, music / "Linked", music}), (std::vector<fs::path>{desktop, music / "Linked", music}));
    ProjectLibrary::setProtectedPlacesAllowed(false);
    EXPECT_EQ(ProjectLibrary::quietRoots({desktop, music / "Linked/Sub", music, "/Volumes/External/Songs"}),
              std::vector<fs::path>{music});

    (void)ProjectLibrary::scan({desktop, music}, 3, 600);
    EXPECT_EQ(std::ranges::count(listed_, desktop), 0) << "not read";
    EXPECT_TRUE(ProjectLibrary::blockedFolders().empty()) << "dropped, not blocked";
    ProjectLibrary::setProtectedPlacesAllowed(true);
    (void)ProjectLibrary::scan({desktop}, 3, 600);
    EXPECT_EQ(std::ranges::count(listed_, desktop), 1);
}

TEST_F(ProjectLibraryPlacesTest, ReadingAPlaceClearsItsRefusals) {
    const fs::path home = Places::home();
    const fs::path a = home / "Documents/A", b = home / "Documents/B/C", music = home / "Music/X";
    ProjectLibrary::noteRefused(a);
    ProjectLibrary::noteRefused(a);
    ProjectLibrary::noteRefused(b);
    ProjectLibrary::noteRefused(music);
    EXPECT_EQ(ProjectLibrary::blockedFolders(), (std::vector<std::string>{a.string(), b.string(), music.string()}));
    EXPECT_EQ(ProjectLibrary::placeAccess(), (std::map<std::string, bool>{{(home / "Documents").string(), false}}));

    ProjectLibrary::noteReadable(home / "Documents/Other");
    EXPECT_EQ(ProjectLibrary::blockedFolders(), std::vector<std::string>{music.string()});
    EXPECT_EQ(ProjectLibrary::placeAccess(), (std::map<std::string, bool>{{(home / "Documents").string(), true}}));
}

TEST_F(ProjectLibraryPlacesTest, RecheckCountsFoldersThatReadNow) {
    EXPECT_EQ(ProjectLibrary::recheckBlockedFolders(), 0);
    EXPECT_TRUE(listed_.empty()) << "nothing tried";

    const fs::path open = inHome("Downloads/Open");
    ProjectLibrary::noteRefused(open);
    ProjectLibrary::noteRefused(Places::home() / "Downloads/Missing");
    ProjectLibrary::noteRefused(Places::home() / "Still/Missing");
    EXPECT_EQ(ProjectLibrary::recheckBlockedFolders(), 1);
    EXPECT_EQ(ProjectLibrary::blockedFolders(), std::vector<std::string>{(Places::home() / "Still/Missing").string()})
        << "the whole Downloads place reads now";
    EXPECT_EQ(ProjectLibrary::placeAccess().at((Places::home() / "Downloads").string()), true);
}

// The switch is set on the main thread while scans read it on theirs; the
// thread sanitizer reports the race when it is a plain flag.
TEST_F(ProjectLibraryPlacesTest, TheSwitchIsSafeToFlipWhileScansReadIt) {
    const fs::path desktop = Places::home() / "Desktop";
    std::atomic<int> started{0};
    const auto together = [&] {
        started += 1;
        while (started.load() < 2) std::this_thread::yield();
    };
    std::thread flipper([&] {
        together();
        for (int i = 0; i < 20000; ++i) ProjectLibrary::setProtectedPlacesAllowed(i % 2 == 0);
    });
    together();
    std::size_t kept = 0;
    for (int i = 0; i < 2000; ++i) kept += ProjectLibrary::quietRoots({desktop}).size();
    flipper.join();
    EXPECT_LE(kept, 2000u);
    ProjectLibrary::setProtectedPlacesAllowed(true);
    EXPECT_EQ(ProjectLibrary::quietRoots({desktop}).size(), 1u);
    ProjectLibrary::setProtectedPlacesAllowed(false);
    EXPECT_TRUE(ProjectLibrary::quietRoots({desktop}).empty());
}

}  // namespace
}  // namespace tavrel::test
