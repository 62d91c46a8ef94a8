// Carrying out a tidy as a copy beside the folder: names, subfolders,
// collisions, and that nothing is written outside the new folder or changed
// in the old one.

#include "QVXCore/Projects/FolderTidy.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <sys/resource.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every path below `root`, relative to it.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        paths.insert(item.path().lexically_relative(root).string());
    }
    return paths;
}

class FolderTidyCopyTest : public ::testing::Test {
protected:
    FolderTidyCopyTest() : song(dir / "Song") {
        for (const char* name : {"kick_bip.WAV", "Drums/snare.wav", "vox_a.aif", "vox_b.aif"}) {
            fs::create_directories((song / name).parent_path());
            EXPECT_TRUE(Files::writeAtomically(song / name, std::string("audio of ") + name));
        }
    }

    FolderTidy::File file(const char* name, std::string subfolder, std::optional<std::string> proposed,
                          bool include = true) const {
        FolderTidy::File entry(song / name, std::move(subfolder), std::move(proposed));
        entry.include = include;
        return entry;
    }

    TempDir dir;
    const fs::path song;
};

TEST_F(FolderTidyCopyTest, CopiesUnderProposedNamesIntoSubfoldersOfTheNewFolder) {
    const std::set<std::string> before = tree(song);
    const auto result = FolderTidy::apply(
        {
            file("kick_bip.WAV", "Drums/Kit", "01 Kick"),
            file("kick_bip.WAV", "Left Out", "01 Kick", false),
            file("Drums/snare.wav", "", "AC/DC: Intro"),
            file("vox_a.aif", "", " \t "),
        },
        song);

    EXPECT_EQ(result, (FolderTidy::Result{dir / "Song cleanup", 4, {}}));
    EXPECT_EQ(*Files::read(dir / "Song cleanup/Drums/Kit/01 Kick.WAV"), "audio of kick_bip.WAV");
    EXPECT_EQ(tree(dir / "Song cleanup"),
              (std::set<std::string>{"Drums", "Drums/Kit", "Drums/Kit/01 Kick.WAV", "Left Out",
                                     "Left Out/kick_bip.WAV", "AC-DC- Intro.wav", "vox_a.aif"}));
    EXPECT_EQ(tree(song), before);
    EXPECT_EQ(*Files::read(song / "kick_bip.WAV"), "audio of kick_bip.WAV");
}

TEST_F(FolderTidyCopyTest, SubfoldersNeverLeadOutOfTheNewFolder) {
    const std::set<std::string> outside = tree(dir.path());
    const auto result = FolderTidy::apply(
        {
            file("kick_bip.WAV", "../x", "Kick"),
            file("Drums/snare.wav", "/../../y//z/..", "Snare"),
            file("vox_a.aif", "..", "Vox"),
            file("vox_b.aif", "", "../../Vox B"),
        },
        song);

    EXPECT_EQ(result, (FolderTidy::Result{dir / "Song cleanup", 4, {}}));
    EXPECT_EQ(tree(dir / "Song cleanup"),
              (std::set<std::string>{"x", "x/Kick.WAV", "y", "y/z", "y/z/Snare.wav", "Vox.aif", "..-..-Vox B.aif"}));
    std::set<std::string> now = tree(dir.path());
    std::erase_if(now, [](const std::string& path) { return path.starts_with("Song cleanup"); });
    EXPECT_EQ(now, outside);
}

TEST_F(FolderTidyCopyTest, ANameTakenTwiceCopiesTheFirstAndReportsTheSecond) {
    const auto result =
        FolderTidy::apply({file("vox_a.aif", "Vox", "Vox"), file("vox_b.aif", "Vox", "Vox")}, song);
    EXPECT_EQ(result.copied, 1);
    EXPECT_THAT(result.failed, ElementsAre("vox_b.aif: " + std::generic_category().message(EEXIST)));
    EXPECT_EQ(*Files::read(dir / "Song cleanup/Vox/Vox.aif"), "audio of vox_a.aif");
}

TEST_F(FolderTidyCopyTest, AMissingSourceIsReportedAndTheRestCopied) {
    const auto result = FolderTidy::apply({file("gone.wav", "", "Gone"), file("vox_a.aif", "", "Vox")}, song);
    EXPECT_EQ(result.copied, 1);
    EXPECT_THAT(result.failed, ElementsAre("gone.wav: " + std::generic_category().message(ENOENT)));
    EXPECT_TRUE(fs::exists(dir / "Song cleanup/Vox.aif"));
}

TEST_F(FolderTidyCopyTest, ACopyThatFailsPartWayLeavesNothingBehind) {
    ASSERT_TRUE(Files::writeAtomically(song / "long.wav", std::string(100000, 'x')));

    // A file-size limit makes the copy fail after some bytes were written.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = FolderTidy::apply({file("long.wav", "Long", "Long"), file("vox_a.aif", "Long", "Vox")}, song);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result.copied, 1);
    EXPECT_THAT(result.failed, ElementsAre(::testing::StartsWith("long.wav: ")));
    // No half file under the proposed name, and no temporary left over.
    EXPECT_EQ(tree(dir / "Song cleanup"), (std::set<std::string>{"Long", "Long/Vox.aif"}));
}

TEST_F(FolderTidyCopyTest, AnEarlierCopyIsLeftAloneAndTheNextNameUsed) {
    fs::create_directories(dir / "Song cleanup");
    const auto result = FolderTidy::apply({}, song);
    EXPECT_EQ(result, (FolderTidy::Result{dir / "Song cleanup 2", 0, {}}));
    EXPECT_TRUE(fs::is_directory(dir / "Song cleanup 2"));
    EXPECT_THAT(tree(dir / "Song cleanup"), IsEmpty());
}

TEST_F(FolderTidyCopyTest, NoNewFolderMeansOneSentenceAndNothingCopied) {
    ASSERT_TRUE(Files::writeAtomically(dir / "plain", "x"));
    const auto result = FolderTidy::apply({file("vox_a.aif", "", "Vox")}, dir / "plain" / "Song");
    EXPECT_EQ(result.folder, dir / "plain" / "Song");
    EXPECT_EQ(result.copied, 0);
    EXPECT_THAT(result.failed,
                ElementsAre("could not make the folder: " + std::generic_category().message(ENOTDIR)));

    for (int n = 1; n <= 999; ++n) {
        fs::create_directories(dir / (n == 1 ? std::string("Song cleanup") : "Song cleanup " + std::to_string(n)));
    }
    EXPECT_EQ(FolderTidy::apply({file("vox_a.aif", "", "Vox")}, song),
              (FolderTidy::Result{song, 0, {"could not make the folder: Too many cleanup folders there already."}}));
}

}  // namespace
}  // namespace tavrel::test
