#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/System/FileWriting.h"
#include "TestSupport/TestSupport.h"

namespace tavrel::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A write that fails part-way (here the file-size limit, as a full disk)
// keeps the file that was there and leaves no temporary file beside it.
TEST(ReplaceFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    test::TempDir dir;
    const auto file = dir.path() / "Project" / "MetaData.plist";
    ASSERT_TRUE(replaceFile(file, "old"));
    {
        test::FileSizeLimit limit(64);
        EXPECT_FALSE(replaceFile(file, std::string(100'000, 'x')));
    }
    EXPECT_EQ(contents(file), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"MetaData.plist"});

    ASSERT_TRUE(replaceFile(file, "new"));
    EXPECT_EQ(contents(file), "new");
}

// A file that cannot take the place of what is there (here a folder with
// something in it) is a failure, and its temporary file goes.
TEST(ReplaceFileTest, ARenameThatFailsIsAFailure) {
    test::TempDir dir;
    const auto file = dir.path() / "Project" / "Set.als";
    fs::create_directories(file / "inside");
    EXPECT_FALSE(replaceFile(file, "bytes"));
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Set.als"});
}

}  // namespace
}  // namespace tavrel::platform
