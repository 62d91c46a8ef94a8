#include "QVXCore/Backup/BackupRoot.h"

#include "BackupTestSupport.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

bool isMountPoint(const fs::path& path) {
    struct stat self{}, parent{};
    return ::stat(path.c_str(), &self) == 0 && ::stat(path.parent_path().c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

}  // namespace

TEST(BackupRoot, ResolvesWhatIsDroppedOrRefusesIt) {
    test::TempDir dir;
    const fs::path d = dir.path();
    fs::create_directories(d / "Song/Song.logicx/Alternatives");
    fs::create_directories(d / "Song/Audio Files");
    fs::create_directories(d / "Elsewhere/Song.logicx");
    fs::create_directories(d / "Sketches");
    test::writeFile(d / "Sketches/Song.als", "set");
    fs::create_directories(d / "Song Project");
    test::writeFile(d / "Song Project/Song.als", "set");
    test::writeFile(d / "Take.wav", "audio");
    fs::create_directories(d / "Mixed");
    test::writeFile(d / "Mixed/Song.als", "set");
    test::writeFile(d / "Mixed/Song.ptx", "session");
    fs::create_directories(d / "Two Sets Project");
    test::writeFile(d / "Two Sets Project/A.als", "set");
    test::writeFile(d / "Two Sets Project/B.als", "set");
    fs::create_directories(d / "Old");
    test::writeFile(d / "Old/Song.logic", "old");
    fs::create_directories(Places::music());
    fs::create_directory_symlink(Places::home(), d / "Link To Home");

    using DAW = BackupRoot::DAW;
    using Refusal = BackupRoot::Refusal;
    struct Case {
        const char* name;
        fs::path item;
        std::optional<BackupRoot> root;
        std::optional<Refusal> refusal;
    };
    const std::vector<Case> cases = {
        {"package in its own folder with audio", d / "Song/Song.logicx", BackupRoot{d / "Song/Song.logicx", d / "Song", DAW::logic}, {}},
        {"package elsewhere", d / "Elsewhere/Song.logicx", BackupRoot{d / "Elsewhere/Song.logicx", d / "Elsewhere/Song.logicx", DAW::logic}, {}},
        {"folder holding one package", d / "Elsewhere", BackupRoot{d / "Elsewhere/Song.logicx", d / "Elsewhere/Song.logicx", DAW::logic}, {}},
        {"loose set", d / "Sketches/Song.als", {}, Refusal::looseSession},
        {"set in its project folder", d / "Song Project/Song.als", BackupRoot{d / "Song Project/Song.als", d / "Song Project", DAW::ableton}, {}},
        {"two sets in a project folder", d / "Two Sets Project", BackupRoot{d / "Two Sets Project", d / "Two Sets Project", DAW::ableton}, {}},
        {"old logic file", d / "Old/Song.logic", {}, Refusal::looseSession},
        {"audio file alone", d / "Take.wav", {}, Refusal::notAFolder},
        {"nothing there", d / "Gone.logicx", {}, Refusal::notAFolder},
        {"set and session together", d / "Mixed", BackupRoot::plain(d / "Mixed"), {}},
        {"folder with a loose set", d / "Sketches/", BackupRoot::plain(d / "Sketches"), {}},
        {"home", Places::home(), {}, Refusal::tooBroad},
        {"Music", Places::music(), {}, Refusal::tooBroad},
        {"link to home", d / "Link To Home", {}, Refusal::tooBroad},
        {"/home", "/home", {}, Refusal::tooBroad},
        {"/", "/", {}, Refusal::tooBroad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists(c.item) && c.refusal != Refusal::notAFolder) GTEST_SKIP() << c.item << " is absent here";
        const auto got = BackupRoot::resolve(c.item, Places::home(), BackupFileSystem::standard());
        if (c.root) {
            ASSERT_TRUE(got.has_value()) << static_cast<int>(got.error());
            EXPECT_EQ(*got, *c.root);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), *c.refusal);
        }
    }
}

TEST(BackupRoot, AMountPointAndALinkToOneAreTooBroad) {
    // /proc is mounted on its own device in every Linux system and is in no
    // list of broad folders: only the mount test can refuse it.
    if (!isMountPoint("/proc")) GTEST_SKIP() << "/proc is not a mount point here";
    test::TempDir dir;
    fs::create_directory_symlink("/proc", dir / "Proc Link");
    for (const fs::path& item : {fs::path("/proc"), dir / "Proc Link"}) {
        SCOPED_TRACE(item);
        const auto got = BackupRoot::resolve(item, Places::home(), BackupFileSystem::standard());
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), BackupRoot::Refusal::tooBroad);
    }
    EXPECT_FALSE(BackupRoot::isTooBroad(dir.path(), Places::home(), BackupFileSystem::standard()));
}

TEST(BackupRoot, DerivedValuesAndRawValues) {
    const BackupRoot package{"/p/Song.logicx", "/p/Song.logicx", BackupRoot::DAW::logic};
    EXPECT_TRUE(package.isPackage());
    EXPECT_EQ(package.name(), "Song.logicx");
    EXPECT_FALSE((BackupRoot{"/p/Song/Song.logicx", "/p/Song", BackupRoot::DAW::logic}.isPackage()));
    EXPECT_EQ(BackupRoot::plain("/p/Mix/./").folder, fs::path("/p/Mix"));
    EXPECT_EQ(rawValue(BackupRoot::DAW::protools), "protools");
    EXPECT_EQ(backupDAWFromRawValue("proTools"), std::nullopt);
    EXPECT_EQ(BackupRoot::dawOf("/x/Take.PTF"), BackupRoot::DAW::protools);
    EXPECT_EQ(BackupRoot::normalizedPath("/a/b//"), "/a/b");
    EXPECT_EQ(BackupRoot::normalizedPath("/"), "/");
    EXPECT_EQ(sentence(BackupRoot::Refusal::looseSession), "Drop the project's folder.");
}
