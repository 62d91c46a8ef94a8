#include "Platform/System/Clock.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Live/AbletonMIDIKey.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Logic/StringsFile.h"
#include "QVXCore/ProTools/ProToolsMusic.h"
#include "QVXCore/Projects/LogicArrangement.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

void put(const fs::path& path, const std::string& text) { ASSERT_TRUE(Files::writeAtomically(path, text)); }

// ---- writeAtomically and read ----

TEST(FilesWrite, CreatesFoldersReplacesContentsAndLeavesNoTemporaryFiles) {
    test::TempDir dir;
    const fs::path file = dir / "a/b/settings.json";
    ASSERT_TRUE(Files::writeAtomically(file, "first"));
    ASSERT_TRUE(Files::writeAtomically(file, "second, longer"));
    EXPECT_EQ(Files::read(file), "second, longer");
    EXPECT_EQ(namesIn(dir / "a/b"), std::set<std::string>{"settings.json"});

    ASSERT_TRUE(Files::writeAtomically(file, ""));
    EXPECT_EQ(Files::read(file), "");
}

TEST(FilesWrite, KeepsPermissionsAndWritesThroughSymbolicLinks) {
    test::TempDir dir;
    put(dir / "real.txt", "old");
    ASSERT_EQ(chmod((dir / "real.txt").c_str(), 0640), 0);
    fs::create_symlink("real.txt", dir / "link.txt");

    ASSERT_TRUE(Files::writeAtomically(dir / "link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(Files::read(dir / "real.txt"), "new");
    EXPECT_EQ(fs::status(dir / "real.txt").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(FilesWrite, FailedWriteLeavesTheOldFileUntouched) {
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    put(file, "old contents");

    // A file-size limit makes the write itself fail part-way, even as root.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto result = Files::writeAtomically(file, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn\u2019t write \u201csettings.json\u201d: File too large.");
    EXPECT_EQ(Files::read(file), "old contents");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});
}

TEST(FilesWrite, RefusesToReplaceAFolderOrWriteUnderAFile) {
    test::TempDir dir;
    fs::create_directories(dir / "folder/inside");
    auto overFolder = Files::writeAtomically(dir / "folder", "x");
    ASSERT_FALSE(overFolder);
    EXPECT_THAT(overFolder.error(), HasSubstr("\u201cfolder\u201d"));
    EXPECT_TRUE(fs::is_directory(dir / "folder/inside"));

    put(dir / "plain", "x");
    EXPECT_FALSE(Files::writeAtomically(dir / "plain/child.txt", "y"));
    EXPECT_EQ(Files::read(dir / "plain"), "x");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"folder", "plain"}));
}

TEST(FilesRead, GivesNoneForMissingFoldersAndFilesOverTheLimit) {
    test::TempDir dir;
    put(dir / "ten", "0123456789");
    EXPECT_EQ(Files::read(dir / "ten", 10), "0123456789");
    EXPECT_EQ(Files::read(dir / "ten", 9), std::nullopt);
    EXPECT_EQ(Files::read(dir / "missing"), std::nullopt);
    EXPECT_EQ(Files::read(dir.path()), std::nullopt);
}

// A pipe named like a file a reader wants: opening it for reading would wait
// for a writer forever. Each reader of user files refuses it at once.
TEST(FilesRead, APipeOrADeviceIsRefusedAtOnceByEveryReaderOfUserFiles) {
    struct Case {
        const char* name;
        fs::path pipe;  // under the temporary folder
        std::function<bool(const fs::path& folder)> readSomething;
    };
    const std::vector<Case> cases{
        {"a whole file", "file",
         [](const fs::path& folder) { return Files::read(folder / "file").has_value(); }},
        {"a project's information", "Song.logicx/Resources/ProjectInformation.plist",
         [](const fs::path& folder) {
             fs::create_directories(folder / "Song.logicx/Alternatives/000");
             const auto info = ProjectBundleReader::read(folder / "Song.logicx", Redactor("salt", true));
             return info && std::ranges::find(info->warnings, "ProjectInformation.plist missing or unreadable") ==
                                info->warnings.end();
         }},
        {"a project's arrangement", "Song.logicx/Alternatives/000/ProjectData",
         [](const fs::path& folder) { return LogicArrangement::load(folder / "Song.logicx").has_value(); }},
        {"a strings file", "Localizable.strings",
         [](const fs::path& folder) { return StringsFile::readTable(folder / "Localizable.strings").has_value(); }},
        {"an application's Info.plist", "Logic Pro.app/Contents/Info.plist",
         [](const fs::path& folder) { return DAWNamesStore::appVersion(folder / "Logic Pro.app").has_value(); }},
        {"a Live set's notes", "Song Project/Song.als",
         [](const fs::path& folder) {
             return AbletonMIDIKey::notesOfFile(folder / "Song Project/Song.als").has_value();
         }},
        {"a Pro Tools session", "Song/Song.ptx",
         [](const fs::path& folder) { return ProToolsMusic::tempo(folder / "Song/Song.ptx").has_value(); }},
        {"Live's log", "Preferences/Live 12.1.5/Log.txt",
         [](const fs::path& folder) {
             return OpenProjects::fromLiveLog(folder / "Preferences", std::nullopt, [&](const auto&, const auto&) {
                        return std::optional(folder / "Preferences/Live 12.1.5");
                    }).has_value();
         }},
        {"the remote script's manifest", std::string("Tavrel/") + RemoteScriptInstaller::manifestFileName,
         [](const fs::path& folder) {
             return RemoteScriptInstaller::manifestVersion(folder / "Tavrel").has_value();
         }},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        fs::create_directories((dir / c.pipe).parent_path());
        ASSERT_EQ(::mkfifo((dir / c.pipe).c_str(), 0600), 0) << c.name;
        EXPECT_FALSE(c.readSomething(dir.path())) << c.name;
    }
    EXPECT_EQ(Files::read("/dev/null"), std::nullopt);
    EXPECT_EQ(Files::readTail("/dev/null", 10), std::nullopt);
}

TEST(FilesRead, TheTailIsTheLastBytesOfAFile) {
    test::TempDir dir;
    put(dir / "log", "0123456789");
    EXPECT_EQ(Files::readTail(dir / "log", 4), "6789");
    EXPECT_EQ(Files::readTail(dir / "log", 10), "0123456789");
    EXPECT_EQ(Files::readTail(dir / "log", 50), "0123456789");
    EXPECT_EQ(Files::readTail(dir / "missing", 4), std::nullopt);
    EXPECT_EQ(Files::readTail(dir.path(), 4), std::nullopt);
}

// ---- moveNoReplace ----

TEST(FilesMove, MovesOnlyWhenNothingIsThere) {
    test::TempDir dir;
    put(dir / "a.wav", "A");
    put(dir / "b.wav", "B");
    fs::create_directories(dir / "Stems/empty");

    auto refused = Files::moveNoReplace(dir / "a.wav", dir / "b.wav");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              fmt::format("Couldn\u2019t move \u201ca.wav\u201d: an item named \u201cb.wav\u201d already exists in "
                          "\u201c{}\u201d.",
                          dir.path().filename().string()));
    EXPECT_EQ(Files::read(dir / "a.wav"), "A");
    EXPECT_EQ(Files::read(dir / "b.wav"), "B");

    // Not even an empty folder is replaced.
    fs::create_directories(dir / "other");
    EXPECT_FALSE(Files::moveNoReplace(dir / "other", dir / "Stems/empty"));
    EXPECT_TRUE(fs::is_directory(dir / "other"));

    ASSERT_TRUE(Files::moveNoReplace(dir / "a.wav", dir / "Stems/a.wav"));
    EXPECT_FALSE(fs::exists(dir / "a.wav"));
    EXPECT_EQ(Files::read(dir / "Stems/a.wav"), "A");

    EXPECT_FALSE(Files::moveNoReplace(dir / "gone.wav", dir / "Stems/gone.wav"));
}

TEST(FilesCopy, CopiesOnlyToAFreeNameAndLeavesNoHiddenFile) {
    test::TempDir dir;
    put(dir / "a.wav", "A");
    put(dir / "b.wav", "B");

    EXPECT_EQ(Files::copyNoReplace(dir / "a.wav", dir / "b.wav"), std::errc::file_exists);
    EXPECT_EQ(Files::read(dir / "b.wav"), "B");
    EXPECT_EQ(Files::copyNoReplace(dir / "missing.wav", dir / "c.wav"), std::errc::no_such_file_or_directory);

    EXPECT_FALSE(Files::copyNoReplace(dir / "a.wav", dir / "c.wav"));
    EXPECT_EQ(Files::read(dir / "c.wav"), "A");
    EXPECT_EQ(Files::read(dir / "a.wav"), "A");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.wav", "b.wav", "c.wav"}));
}

// The copy reaches the disk under its hidden name, then takes the target's
// name, then the folder's entry is flushed; a failed flush places nothing.
TEST(FilesCopy, TheCopyIsOnDiskBeforeItHasItsName) {
    test::TempDir dir;
    put(dir / "a.wav", "A");
    std::vector<std::string> events;
    Files::setSyncHookForTests([&](const fs::path& path, bool folder) {
        events.push_back(fmt::format("{} {} (target {})", folder ? "folder" : "file",
                                     folder ? path.filename().string() : path.filename().string().substr(0, 13),
                                     fs::exists(dir / "c.wav") ? "placed" : "absent"));
        return 0;
    });
    EXPECT_FALSE(Files::copyNoReplace(dir / "a.wav", dir / "c.wav"));
    EXPECT_THAT(events, ::testing::ElementsAre("file .tavrel-copy- (target absent)",
                                               "folder " + dir.path().filename().string() + " (target placed)"));

    Files::setSyncHookForTests([](const fs::path&, bool folder) { return folder ? 0 : EIO; });
    EXPECT_EQ(Files::copyNoReplace(dir / "a.wav", dir / "d.wav"), std::errc::io_error);
    Files::setSyncHookForTests({});
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.wav", "c.wav"}));
}

// ---- moveToTrash ----

class FilesTrash : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Asia/Tokyo", 1);  // local time, not UTC, goes into the record
        tzset();
    }
    void TearDown() override {
        fs::remove_all(trash());
        if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static fs::path trash() { return Places::dataHome() / "Trash"; }

    platform::ScopedManualClock clock_;  // 2027-01-15 08:00:00 UTC
    test::TempDir dir_;
    std::optional<std::string> savedTz_;
};

TEST_F(FilesTrash, WritesTheRecordAndMovesTheItem) {
    const fs::path item = dir_ / "Mix Ünïcode%.wav";
    put(item, "audio");

    auto moved = Files::moveToTrash(item);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, trash() / "files/Mix Ünïcode%.wav");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(Files::read(*moved), "audio");

    std::string encodedFolder;
    for (unsigned char c : fs::canonical(dir_.path()).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') encodedFolder += char(c);
        else encodedFolder += fmt::format("%{:02X}", c);
    }
    EXPECT_EQ(Files::read(trash() / "info/Mix Ünïcode%.wav.trashinfo"),
              "[Trash Info]\nPath=" + encodedFolder + "/Mix%20%C3%9Cn%C3%AFcode%25.wav\n"
              "DeletionDate=2027-01-15T17:00:00\n");
}

TEST_F(FilesTrash, PicksAFreeNameOnCollisionAndTrashesFolders) {
    const fs::path first = dir_ / "one/Take.wav";
    const fs::path second = dir_ / "two/Take.wav";
    const fs::path third = dir_ / "three/Take.wav";
    put(first, "1");
    put(second, "2");
    put(third, "3");
    // A leftover without a record holds "Take 3.wav".
    put(trash() / "files/Take 3.wav", "stray");

    ASSERT_EQ(Files::moveToTrash(first), trash() / "files/Take.wav");
    ASSERT_EQ(Files::moveToTrash(second), trash() / "files/Take 2.wav");
    ASSERT_EQ(Files::moveToTrash(third), trash() / "files/Take 4.wav");
    EXPECT_EQ(Files::read(trash() / "files/Take 2.wav"), "2");
    EXPECT_EQ(Files::read(trash() / "files/Take 3.wav"), "stray");
    EXPECT_EQ(Files::read(trash() / "files/Take 4.wav"), "3");
    EXPECT_EQ(namesIn(trash() / "info"),
              (std::set<std::string>{"Take.wav.trashinfo", "Take 2.wav.trashinfo", "Take 4.wav.trashinfo"}));
    auto record = Files::read(trash() / "info/Take 2.wav.trashinfo");
    ASSERT_TRUE(record);
    EXPECT_THAT(*record, HasSubstr("/two/Take.wav\n"));

    put(dir_ / "Bounces/mix.wav", "m");
    auto folder = Files::moveToTrash(dir_ / "Bounces/");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, trash() / "files/Bounces");
    EXPECT_EQ(Files::read(*folder / "mix.wav"), "m");
}

TEST_F(FilesTrash, MissingItemFailsAndLeavesNoRecord) {
    auto result = Files::moveToTrash(dir_ / "nothing.wav");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn\u2019t move \u201cnothing.wav\u201d to the Trash: No such file or directory.");
    if (fs::exists(trash() / "info")) {
        EXPECT_TRUE(fs::is_empty(trash() / "info"));
    }
}

TEST_F(FilesTrash, ItemOnAnotherFileSystemGoesToThatMountsTrash) {
    // /dev/shm is usually its own tmpfs; skip where it is not.
    struct stat shm {}, home {};
    fs::create_directories(Places::dataHome());
    if (stat("/dev/shm", &shm) != 0 || access("/dev/shm", W_OK) != 0 ||
        stat(Places::dataHome().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
        GTEST_SKIP() << "no second writable file system";
    const fs::path top = "/dev/shm";
    const fs::path own = top / (".Trash-" + std::to_string(getuid()));

    const fs::path folder = top / ("tavrel-test-" + std::to_string(getpid()));
    put(folder / "Stem.wav", "s");
    auto moved = Files::moveToTrash(folder / "Stem.wav");
    std::optional<std::string> record;
    // Clean up only what this test made; folders go only when left empty.
    std::error_code ec;
    if (moved) {
        const fs::path info = own / "info" / (moved->filename().string() + ".trashinfo");
        record = Files::read(info);
        fs::remove(*moved, ec);
        fs::remove(info, ec);
    }
    fs::remove_all(folder, ec);
    for (const char* sub : {"files", "info", ""}) fs::remove(own / sub, ec);

    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(moved->parent_path(), own / "files");
    ASSERT_TRUE(record);
    // Paths in a mount's own trash are relative to the top of the mount.
    EXPECT_THAT(*record, HasSubstr("\nPath=" + folder.filename().string() + "/Stem.wav\n"));
}

}  // namespace
}  // namespace tavrel
