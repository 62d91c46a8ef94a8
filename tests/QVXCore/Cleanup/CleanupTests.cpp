// The clean-up's output folder: a new folder beside the given one, never an
// existing name.

#include "QVXCore/Cleanup/Cleanup.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

bool isEmptyFolder(const fs::path& path) { return fs::is_directory(path) && fs::is_empty(path); }

TEST(CleanupOutputFolderTest, MakesTheFirstFreeNameBesideTheFolder) {
    TempDir dir;
    fs::create_directories(dir / "Song");

    auto first = Cleanup::outputFolder(dir / "Song");
    ASSERT_TRUE(first) << first.error().description;
    EXPECT_EQ(*first, dir / "Song cleanup");
    EXPECT_TRUE(isEmptyFolder(*first));

    // Taken by a folder, a file or a dangling link alike.
    ASSERT_TRUE(Files::writeAtomically(dir / "Song cleanup 2", "not a folder"));
    fs::create_symlink(dir / "nowhere", dir / "Song cleanup 3");
    auto next = Cleanup::outputFolder(dir / "Song");
    ASSERT_TRUE(next) << next.error().description;
    EXPECT_EQ(*next, dir / "Song cleanup 4");
    EXPECT_TRUE(isEmptyFolder(*next));
    EXPECT_EQ(*Files::read(dir / "Song cleanup 2"), "not a folder");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(CleanupOutputFolderTest, ATrailingSeparatorNamesTheSameFolder) {
    TempDir dir;
    fs::create_directories(dir / "Song");
    auto made = Cleanup::outputFolder((dir / "Song").string() + "/");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, dir / "Song cleanup");
}

TEST(CleanupOutputFolderTest, MissingParentFoldersAreMade) {
    TempDir dir;
    auto made = Cleanup::outputFolder(dir / "a" / "b" / "Song");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, dir / "a" / "b" / "Song cleanup");
    EXPECT_TRUE(isEmptyFolder(*made));
}

TEST(CleanupOutputFolderTest, GivesUpAfterTheNineHundredAndNinetyNinth) {
    TempDir dir;
    fs::create_directories(dir / "Song cleanup");
    for (int n = 2; n <= 998; ++n) fs::create_directories(dir / ("Song cleanup " + std::to_string(n)));

    auto last = Cleanup::outputFolder(dir / "Song");
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, dir / "Song cleanup 999");

    auto none = Cleanup::outputFolder(dir / "Song");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), (Cleanup::Error{"QVX", 18, "Too many cleanup folders there already."}));
    EXPECT_FALSE(fs::exists(dir / "Song cleanup 1000"));
}

TEST(CleanupOutputFolderTest, FileSystemFailuresCarryTheSystemError) {
    TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "file", "x"));
    auto failed = Cleanup::outputFolder(dir / "file" / "Song");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ENOTDIR);
    EXPECT_EQ(failed.error().description, std::generic_category().message(ENOTDIR));
    EXPECT_NE(failed.error().domain, "QVX");
}

}  // namespace
}  // namespace tavrel::test
