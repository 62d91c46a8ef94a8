#include "QVXCore/Backup/BackupBuild.h"

#include "BackupTestSupport.h"
#include "QVXCore/Backup/DriveFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using namespace tavrel;
using Why = BackupBuild::Skipped::Why;
using DAW = BackupRoot::DAW;

namespace {

struct Counting {
    int reads = 0;
    BackupBuild::Digest digest() {
        return [this](const fs::path& file) {
            ++reads;
            return DriveFiles::fileDigest(file);
        };
    }
};

BackupBuild buildOf(const fs::path& folder, BackupHashCache& cache, DAW daw = DAW::logic,
                    std::int64_t limit = BackupBuild::maxFileBytes, const BackupFileSystem& files = BackupFileSystem::standard(),
                    BackupBuild::Digest digest = [](const fs::path& f) { return DriveFiles::fileDigest(f); }) {
    return BackupBuild::build({folder, folder, daw}, cache, digest, [] { return false; }, limit, files);
}

std::set<std::string> pathsOf(const BackupBuild& build) {
    std::set<std::string> out;
    for (const auto& f : build.manifest.files) out.insert(f.p);
    return out;
}

// A listing of `count` regular files, none of which exists.
class ManyFiles final : public BackupFileSystem {
public:
    explicit ManyFiles(int count) : count_(count) {}
    std::optional<bool> isDirectory(const fs::path&) const override { return true; }
    std::expected<std::vector<Entry>, std::error_code> list(const fs::path&) const override {
        std::vector<Entry> out;
        for (int i = 0; i < count_; ++i) out.push_back({"f" + std::to_string(i), Entry::Kind::regular, 1, 5.0});
        return out;
    }

private:
    int count_;
};

// The disk, with one folder that cannot be listed.
class Unlistable final : public BackupFileSystem {
public:
    explicit Unlistable(fs::path folder) : folder_(std::move(folder)) {}
    std::expected<std::vector<Entry>, std::error_code> list(const fs::path& folder) const override {
        if (folder == folder_) return std::unexpected(std::make_error_code(std::errc::permission_denied));
        return BackupFileSystem::list(folder);
    }

private:
    fs::path folder_;
};

}  // namespace

TEST(BackupBuild, ASecondBuildReadsOnlyWhatChanged) {
    test::TempDir dir;
    const fs::path song = dir / "Song";
    test::writeFile(song / "Audio Files/a.wav", "aaaa");
    test::writeFile(song / "Song.logicx/ProjectData", "data");
    test::writeFile(song / "empty", "");
    BackupHashCache cache;
    Counting counting;
    const auto first = buildOf(song, cache, DAW::logic, BackupBuild::maxFileBytes, BackupFileSystem::standard(), counting.digest());
    EXPECT_EQ(first.read, 3);
    EXPECT_EQ(counting.reads, 3);
    EXPECT_EQ(first.hash, sha256Hex(first.json));
    EXPECT_EQ(first.manifest.root, "Song");
    EXPECT_EQ(cache.entries.size(), 3u);

    const auto second = buildOf(song, cache, DAW::logic, BackupBuild::maxFileBytes, BackupFileSystem::standard(), counting.digest());
    EXPECT_EQ(second.read, 0);
    EXPECT_EQ(counting.reads, 3);
    EXPECT_EQ(second.json, first.json);
    EXPECT_EQ(second.hash, first.hash);

    // Touched, not changed: read again, same digest.
    const auto before = fs::last_write_time(song / "Audio Files/a.wav");
    test::setModified(song / "Audio Files/a.wav", 1'700'000'000, 500'000'000);
    ASSERT_NE(fs::last_write_time(song / "Audio Files/a.wav"), before);
    const auto third = buildOf(song, cache);
    EXPECT_EQ(third.read, 1);
    EXPECT_EQ(third.manifest.files, (std::vector<BackupManifest::File>{
                                        {"Audio Files/a.wav", sha256Hex("aaaa"), 4, 1'700'000'000},
                                        {"Song.logicx/ProjectData", sha256Hex("data"), 4, second.manifest.files[1].m},
                                        {"empty", std::string(BackupManifest::emptyHash), 0, second.manifest.files[2].m}}));
}

TEST(BackupBuild, KeepsAFileOfExactlyTheLimit) {
    test::TempDir dir;
    test::writeFile(dir / "P/ten", "0123456789");
    BackupHashCache cache;
    const auto kept = buildOf(dir / "P", cache, DAW::other, 10);
    EXPECT_EQ(pathsOf(kept), (std::set<std::string>{"ten"}));
    EXPECT_TRUE(kept.skipped.empty());
    const auto skipped = buildOf(dir / "P", cache, DAW::other, 9);
    EXPECT_TRUE(skipped.manifest.files.empty());
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(skipped.skipped, (std::vector<BackupBuild::Skipped>{{"ten", 10, Why::tooBig}}));
    EXPECT_EQ(tooBigSentence(skipped.skipped), "ten is over 4 GB: not backed up.");
}

TEST(BackupBuild, TooManyFilesFailAndLeaveTheCache) {
    BackupHashCache cache;
    cache.entries["kept"] = {1, 2, "h"};
    const auto before = cache;
    const auto digest = [](const fs::path&) { return std::string(64, 'a'); };
    EXPECT_EQ(buildOf("/nowhere", cache, DAW::other, 100, ManyFiles(50'000), digest).manifest.files.size(), 50'000u);
    cache = before;
    try {
        buildOf("/nowhere", cache, DAW::other, 100, ManyFiles(50'001), digest);
        FAIL() << "built";
    } catch (const BackupBuild::Failure& failure) {
        EXPECT_EQ(failure, BackupBuild::Failure::tooManyFiles(50'001));
        EXPECT_STREQ(failure.what(), "Over 50,000 files: too many to back up.");
    }
    EXPECT_EQ(cache, before);
}

TEST(BackupBuild, LinksAndUnlistableFoldersAreSkippedAndNotFollowed) {
    test::TempDir dir;
    const fs::path p = dir / "P";
    test::writeFile(dir / "Outside/inside.wav", "x");
    test::writeFile(p / "A/B/deep.wav", "d");
    test::writeFile(p / "A/ok.wav", "o");
    fs::create_directory_symlink(dir / "Outside", p / "Linked");
    BackupHashCache cache;
    const auto build = buildOf(p, cache, DAW::other, BackupBuild::maxFileBytes, Unlistable(p / "A/B"));
    EXPECT_EQ(pathsOf(build), (std::set<std::string>{"A/ok.wav"}));
    EXPECT_EQ(build.skipped, (std::vector<BackupBuild::Skipped>{{"A/B", 0, Why::unreadable}, {"Linked", 0, Why::link}}));

    const auto whole = buildOf(p, cache, DAW::other, BackupBuild::maxFileBytes, Unlistable(p));
    EXPECT_TRUE(whole.manifest.files.empty());
    EXPECT_EQ(whole.skipped, (std::vector<BackupBuild::Skipped>{{".", 0, Why::unreadable}}));

    EXPECT_THROW(buildOf(dir / "missing", cache), BackupBuild::Failure);
    EXPECT_THROW(buildOf(p / "A/ok.wav", cache), BackupBuild::Failure);
}

TEST(BackupBuild, AFileSwappedForALinkAfterListingIsNotRead) {
    test::TempDir dir;
    const fs::path p = dir / "P";
    test::writeFile(dir / "secret", "not part of the song");
    test::writeFile(p / "Take.wav", "take");
    BackupHashCache cache;
    // Between the listing and the read, the file becomes a link out.
    const auto swapThenDigest = [&](const fs::path& file) {
        fs::remove(file);
        fs::create_symlink(dir / "secret", file);
        return DriveFiles::fileDigest(file);
    };
    const auto build = buildOf(p, cache, DAW::other, BackupBuild::maxFileBytes, BackupFileSystem::standard(), swapThenDigest);
    EXPECT_TRUE(build.manifest.files.empty());
    EXPECT_EQ(build.skipped, (std::vector<BackupBuild::Skipped>{{"Take.wav", 4, Why::unreadable}}));
    EXPECT_TRUE(cache.entries.empty());
}

TEST(BackupBuild, CancellingLeavesTheCache) {
    test::TempDir dir;
    test::writeFile(dir / "P/a", "a");
    BackupHashCache cache;
    cache.entries["x"] = {1, 1, "h"};
    const auto before = cache;
    EXPECT_THROW(BackupBuild::build({dir / "P", dir / "P", DAW::other}, cache,
                                    [](const fs::path& f) { return DriveFiles::fileDigest(f); }, [] { return true; }, 10),
                 Cancelled);
    EXPECT_EQ(cache, before);
}

TEST(BackupBuild, LeavesOutWhatEachDAWDoesNotNeed) {
    struct Case {
        const char* path;
        bool folder;
        DAW daw;
        bool excluded;
    };
    const std::vector<Case> cases = {
        {".DS_Store", false, DAW::logic, true},
        {"Audio Files/.DS_Store", false, DAW::other, true},
        {".ds_store", false, DAW::logic, false},
        {"Undo Data.nosync", true, DAW::logic, true},
        {"A/Cache.NOSYNC/x.wav", false, DAW::ableton, true},
        {"a.nosync", false, DAW::other, false},
        {"Backup/Song [2024-01-01].als", false, DAW::ableton, true},
        {"Backup", true, DAW::ableton, true},
        {"Backup", false, DAW::ableton, false},
        {"Sub/Backup/x.als", false, DAW::ableton, false},
        {"Samples/Processed/Freeze", true, DAW::ableton, true},
        {"Samples/Processed/Freeze/f.wav", false, DAW::ableton, true},
        {"Samples/Processed/Freeze", false, DAW::ableton, false},
        {"Backup/Song.als", false, DAW::logic, false},
        {"Session File Backups", true, DAW::protools, true},
        {"Session File Backups/S.bak.001.ptx", false, DAW::protools, true},
        {"Audio Files/WaveCache.wfm", false, DAW::protools, true},
        {"WaveCache.wfm", true, DAW::protools, false},
        {"WaveCache.wfm", false, DAW::logic, false},
        {"", true, DAW::logic, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupBuild::isExcluded(c.path, c.folder, c.daw), c.excluded) << c.path << " " << rawValue(c.daw);
}

TEST(BackupBuild, ChangesMatterOnlyInsideTheProjectAndOutsideTheExclusions) {
    struct Case {
        const char* path;
        bool matters;
    };
    const std::vector<Case> cases = {
        {"/Music/Song", true},
        {"/Music/Song/Audio Files/a.wav", true},
        {"/Music/Song/.DS_Store", false},
        {"/Music/Song/Undo Data.nosync/u1", false},
        {"/Music/Song2/a.wav", false},
        {"/Music/Other", false},
        {"/Music/Song/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupBuild::changeMatters({c.path}, "/Music/Song/", DAW::logic), c.matters) << c.path;
    EXPECT_TRUE(BackupBuild::changeMatters({"/Music/Song/.DS_Store", "/Music/Song/b.wav"}, "/Music/Song", DAW::logic));
}

TEST(BackupBuild, NamesFilesInsideTheRoot) {
    BackupBuild build;
    build.root = {"/M/Song", "/M/Song", DAW::other};
    EXPECT_EQ(build.fileURL("Audio Files//a.wav"), fs::path("/M/Song/Audio Files/a.wav"));
}
