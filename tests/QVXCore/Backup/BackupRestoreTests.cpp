#include "QVXCore/Backup/BackupRestore.h"

#include "BackupTestSupport.h"
#include "QVXCore/Backup/DriveFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

// 2024-05-01 14:30:00 UTC.
const platform::WallTime may1 = platform::WallTime{} + std::chrono::seconds(1'714'573'800);
const BackupCalendar utc{"UTC", 1};

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readAll(const fs::path& file) { return Files::read(file).value_or("<unreadable>"); }

// Blobs by hash, counting fetches.
struct Blobs {
    std::map<std::string, std::string> contents;
    int fetches = 0;
    BackupManifest::File add(const std::string& path, const std::string& bytes, std::int64_t m = 1'600'000'000) {
        const std::string hash = sha256Hex(bytes);
        contents[hash] = bytes;
        return {path, hash, static_cast<std::int64_t>(bytes.size()), m};
    }
    BackupRestore::Fetch fetch() {
        return [this](const std::string& hash, const fs::path& file) {
            ++fetches;
            ASSERT_TRUE(Files::writeAtomically(file, contents.at(hash)));
        };
    }
};

BackupRestore::HashFile digest() {
    return [](const fs::path& file) { return DriveFiles::fileDigest(file); };
}

// The disk, where a folder appears under the chosen name just before the move.
class NameTakenBeforeMove final : public BackupFileSystem {
public:
    Files::Status moveNoReplace(const fs::path& from, const fs::path& to) override {
        if (!taken_) {
            taken_ = to;
            fs::create_directory(to);
        }
        return BackupFileSystem::moveNoReplace(from, to);
    }
    std::optional<fs::path> taken_;
};

}  // namespace

TEST(BackupRestore, RefusesPathsOutsideTheFolderBeforeMakingAnything) {
    const std::vector<std::string> unsafe = {"../x", "/etc/x", "a\\b", "a//b", "a/", ".", "a/./b", "a\nb", "a\tb", "", "a\x7f"};
    for (const auto& path : unsafe) {
        SCOPED_TRACE(path);
        test::TempDir dir;
        BackupManifest manifest{1, "Song", BackupRoot::DAW::other, {{"ok.wav", "h", 1, 0}, {path, "h", 1, 0}}};
        try {
            BackupRestore::restore(manifest, dir.path(), may1, utc, Blobs().fetch(), digest());
            FAIL() << "restored";
        } catch (const BackupRestore::Failure& failure) {
            EXPECT_EQ(failure, BackupRestore::Failure::unsafePath(path));
        }
        EXPECT_TRUE(entriesOf(dir.path()).empty());
    }
    for (const std::string root : {"a/b", "/", "..", ""}) {
        test::TempDir dir;
        BackupManifest manifest{1, root, BackupRoot::DAW::other, {}};
        EXPECT_THROW(BackupRestore::restore(manifest, dir.path(), may1, utc, Blobs().fetch(), digest()), BackupRestore::Failure)
            << root;
        EXPECT_TRUE(entriesOf(dir.path()).empty());
    }
    EXPECT_EQ(BackupRestore::safeComponents("Audio Files/a.wav"), (std::vector<std::string>{"Audio Files", "a.wav"}));
}

TEST(BackupRestore, RestoresAPackageInANewFolderEachTime) {
    test::TempDir dir;
    fs::create_directories(dir / "Song.logicx");
    Blobs blobs;
    BackupManifest manifest{1, "Song.logicx", BackupRoot::DAW::logic,
                            {blobs.add("Alternatives/000/ProjectData", "project", 1'700'000'000),
                             blobs.add("Resources/empty", "", 1'650'000'000), blobs.add("Media/copy", "project", 1'600'000'123)}};
    const fs::path first = BackupRestore::restore(manifest, dir.path(), may1, utc, blobs.fetch(), digest());
    EXPECT_EQ(first, dir / "Song (backup 2024-05-01 14.30)");
    EXPECT_EQ(readAll(first / "Song.logicx/Alternatives/000/ProjectData"), "project");
    EXPECT_EQ(readAll(first / "Song.logicx/Media/copy"), "project");
    EXPECT_EQ(readAll(first / "Song.logicx/Resources/empty"), "");
    EXPECT_EQ(blobs.fetches, 1);  // one fetch for two files of one content, none for the empty one
    for (const auto& file : manifest.files) {
        struct stat info{};
        ASSERT_EQ(::stat((first / "Song.logicx" / file.p).c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, file.m) << file.p;
    }

    const fs::path second = BackupRestore::restore(manifest, dir.path(), may1, utc, blobs.fetch(), digest());
    EXPECT_EQ(second, dir / "Song (backup 2024-05-01 14.30) 2");
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"Song (backup 2024-05-01 14.30)", "Song (backup 2024-05-01 14.30) 2", "Song.logicx"}));
    EXPECT_EQ(BackupRestore::restoredName("Song", may1, BackupCalendar{"Asia/Tokyo", 1}), "Song (backup 2024-05-01 23.30)");
}

TEST(BackupRestore, AWrongFetchLeavesNoFolder) {
    test::TempDir dir;
    Blobs blobs;
    auto good = blobs.add("a.wav", "right");
    auto bad = blobs.add("b.wav", "right too");
    blobs.contents[bad.h] = "tampered";
    BackupManifest manifest{1, "Song", BackupRoot::DAW::other, {good, bad}};
    try {
        BackupRestore::restore(manifest, dir.path(), may1, utc, blobs.fetch(), digest());
        FAIL() << "restored";
    } catch (const BackupRestore::Failure& failure) {
        EXPECT_EQ(failure, BackupRestore::Failure::wrongContents("b.wav"));
    }
    EXPECT_TRUE(entriesOf(dir.path()).empty());

    EXPECT_THROW(BackupRestore::restore(manifest, dir / "missing", may1, utc, blobs.fetch(), digest()), BackupRestore::Failure);
    int calls = 0;
    EXPECT_THROW(BackupRestore::restore(manifest, dir.path(), may1, utc, blobs.fetch(), digest(), {}, [&] { return ++calls > 1; }),
                 Cancelled);
    EXPECT_TRUE(entriesOf(dir.path()).empty());
}

TEST(BackupRestore, NeverReplacesAFolderThatAppearsUnderItsName) {
    test::TempDir dir;
    Blobs blobs;
    BackupManifest manifest{1, "Song", BackupRoot::DAW::other, {blobs.add("a.wav", "audio")}};
    NameTakenBeforeMove files;
    const fs::path restored = BackupRestore::restore(manifest, dir.path(), may1, utc, blobs.fetch(), digest(), {}, {}, files);
    ASSERT_TRUE(files.taken_);
    EXPECT_EQ(*files.taken_, dir / "Song (backup 2024-05-01 14.30)");
    EXPECT_EQ(restored, dir / "Song (backup 2024-05-01 14.30) 2");
    EXPECT_TRUE(fs::is_empty(*files.taken_));
    EXPECT_EQ(readAll(restored / "a.wav"), "audio");
    EXPECT_EQ(entriesOf(dir.path()).size(), 2u);
}
