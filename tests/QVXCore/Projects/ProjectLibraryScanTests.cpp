// The library scan over temporary trees, and the corpus bundle's summary.

#include "QVXCore/Projects/ProjectLibrary.h"

#include "ProjectBundleFixtures.h"
#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Live/LiveSetSearch.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view emptySet = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ableton MajorVersion="5" MinorVersion="12.0_12049" Creator="Ableton Live 12.0.25"><LiveSet><Tracks></Tracks></LiveSet></Ableton>
)";

class ProjectLibraryScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLiveSetSearch(search_);
        AbletonLibrary::resetForTests();
        ProjectLibrary::resetPlacesForTests();
    }
    void TearDown() override {
        resetLiveSetSearch();
        AbletonLibrary::resetForTests();
        ProjectLibrary::resetPlacesForTests();
        ProjectLibrary::setFolderLister(nullptr);
        CloudFolders::setOnlineOnlyCheck(nullptr);
    }

    // Each file is dated `age` seconds before a fixed time, so the newest
    // is the smallest age.
    fs::path logic(const fs::path& bundle, int age = 0) {
        makeBundle(bundle, {{"NumberOfTracks", plInteger(4)}});
        date(bundle, age);
        return bundle;
    }
    fs::path file(const fs::path& path, std::string_view bytes = "", int age = 0) {
        fs::create_directories(path.parent_path());
        (void)Files::writeAtomically(path, bytes);
        date(path, age);
        return path;
    }
    fs::path liveSet(const fs::path& path, int age = 0) { return file(path, emptySet, age); }
    static void date(const fs::path& path, int age) {
        fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1'700'000'000 - age)));
    }

    static std::vector<std::string> names(const std::vector<ProjectSummary>& projects) {
        std::vector<std::string> out;
        for (const auto& p : projects) out.push_back(p.name);
        return out;
    }
    std::vector<ProjectSummary> scan(const std::vector<fs::path>& roots, int limit = 600) {
        return ProjectLibrary::scan(roots, 3, limit);
    }

    std::shared_ptr<MemoryLiveSetSearch> search_ = std::make_shared<MemoryLiveSetSearch>();
    TempDir dir_;
};

TEST_F(ProjectLibraryScanTest, FindsProjectsFourLevelsDownAndSpotlightsSetsBelow) {
    const fs::path root = dir_ / "root";
    logic(root / "a/b/c/Song.logicx", 1);
    logic(root / "a/b/c/d/Deep.logicx", 2);
    const auto deepSet = liveSet(root / "a/b/c/d/Deep Set.als", 3);
    liveSet(root / "a/b/c/d/e/Unindexed.als", 4);
    search_->add(deepSet);

    EXPECT_EQ(names(scan({root})), (std::vector<std::string>{"Song", "Deep Set"}));
}

TEST_F(ProjectLibraryScanTest, ExtensionsAndSkippedFolders) {
    const fs::path root = dir_ / "root";
    logic(root / "X.LOGICX", 1);
    liveSet(root / "Y.ALS", 2);
    file(root / "Z.PTX", "pt", 3);
    file(root / "Logic.logicx", "a plain file", 4);
    liveSet(root / "Backup/Old.als", 5);
    file(root / "Song/Session File Backups/Song.bak.001.ptx", "pt", 6);
    logic(root / "Tools.app/Inside.logicx", 7);

    const auto found = scan({root});
    EXPECT_EQ(names(found), (std::vector<std::string>{"Y", "Z"}));
    EXPECT_EQ(found[0].daw, DAWKind::ableton);
    EXPECT_EQ(found[1].daw, DAWKind::proTools);
    EXPECT_EQ(found[1].trackCount, std::nullopt);
    // Even a root inside a session's backups lists nothing of them.
    EXPECT_TRUE(scan({root / "Song/Session File Backups"}).empty());
}

TEST_F(ProjectLibraryScanTest, AProjectUnderTwoRootsAppearsOnceAndEqualDatesKeepTheirOrder) {
    const fs::path music = dir_ / "Music";
    logic(music / "Logic/B.logicx", 5);
    logic(music / "Logic/A.logicx", 5);
    logic(music / "Older.logicx", 9);
    logic(music / "Newest.logicx", 0);
    std::vector<fs::path> listed;
    const auto listing = ProjectLibrary::listFolder(music / "Logic");
    ASSERT_TRUE(listing);
    for (const auto& entry : *listing) listed.push_back(entry.path.filename());

    const auto found = scan({music / "Logic", music / "", music});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, "Newest");
    EXPECT_EQ((std::vector<fs::path>{found[1].url.filename(), found[2].url.filename()}), listed)
        << "same date: the order found";
    EXPECT_EQ(found[3].name, "Older");
}

TEST_F(ProjectLibraryScanTest, NoFolderIsReadOnceTwiceTheLimitIsHeld) {
    const fs::path root = dir_ / "root";
    for (int i = 0; i < 4; ++i) logic(root / fmt::format("a/P{}.logicx", i), i);
    logic(root / "b/Hidden.logicx", 10);
    liveSet(root / "b/Searched.als", 20);
    search_->add(root / "b/Searched.als");
    std::vector<fs::path> read;
    ProjectLibrary::setFolderLister([&](const fs::path& folder) {
        read.push_back(folder);
        auto listing = ProjectLibrary::listFolder(folder);
        if (listing) std::ranges::sort(*listing, {}, &ProjectLibrary::ListedEntry::path);
        return listing;
    });

    const auto found = scan({root}, 2);
    EXPECT_EQ(read, (std::vector<fs::path>{root, root / "a"})) << "four summaries held, b is never listed";
    EXPECT_EQ(names(found), (std::vector<std::string>{"P0", "P1"}));
    EXPECT_EQ(scan({root}, 10).size(), 6u) << "below the stop, b and the search's set too";
}

TEST_F(ProjectLibraryScanTest, RefusedFoldersAreRememberedAndOtherErrorsAreNot) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "Locked");
    fs::create_directories(root / "Private");
    fs::create_directories(root / "Gone");
    ProjectLibrary::setFolderLister([&](const fs::path& folder) -> std::expected<std::vector<ProjectLibrary::ListedEntry>, std::error_code> {
        if (folder.filename() == "Locked") return std::unexpected(std::make_error_code(std::errc::permission_denied));
        if (folder.filename() == "Private")
            return std::unexpected(std::make_error_code(std::errc::operation_not_permitted));
        if (folder.filename() == "Gone") return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
        return ProjectLibrary::listFolder(folder);
    });
    (void)scan({root});
    auto blocked = ProjectLibrary::blockedFolders();
    std::ranges::sort(blocked);
    EXPECT_EQ(blocked, (std::vector<std::string>{(root / "Locked").string(), (root / "Private").string()}));
}

TEST_F(ProjectLibraryScanTest, ProjectsOnlyInTheCloudAreListedWithoutReading) {
    const fs::path home = Places::home();
    const fs::path dropbox = home / "Library/CloudStorage/Dropbox";
    fs::create_directories(dropbox);
    const auto clean = [&] { fs::remove_all(home / "Library/CloudStorage"); };
    const auto bundle = logic(dropbox / "Music/Away.logicx", 1);
    std::vector<fs::path> asked;
    CloudFolders::setOnlineOnlyCheck([&](const fs::path& f) {
        asked.push_back(f);
        return true;
    });
    const auto found = scan({dropbox});
    clean();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].onlineIn, CloudFolders::Service::dropbox);
    EXPECT_EQ(found[0].trackCount, std::nullopt) << "nothing inside was read";
    EXPECT_EQ(asked, std::vector<fs::path>{bundle / "Alternatives/000/MetaData.plist"});
}

TEST_F(ProjectLibraryScanTest, LogicSummaryFieldsFromTheBundle) {
    const fs::path bundle = dir_ / "Song.logicx";
    makeBundle(bundle, {{"NumberOfTracks", plInteger(12)}, {"BeatsPerMinute", plInteger(96)},
                        {"SongGenderKey", plString("minor")}, {"AudioFiles", plStrings({"a.wav", "b.wav"})}});
    fs::create_directories(bundle / "Alternatives/001");
    fs::create_directories(bundle / "Alternatives/.hidden");
    (void)Files::writeAtomically(bundle / "Alternatives/000/ProjectData", "12345");
    auto summary = ProjectLibrary::logicSummary(bundle);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->trackCount, 12);
    EXPECT_EQ(summary->tempo, 96.0);
    EXPECT_EQ(summary->key, std::nullopt) << "a gender without a key gives no key";
    EXPECT_EQ(summary->audioFileCount, 2);
    EXPECT_EQ(summary->projectDataBytes, 5);
    EXPECT_EQ(summary->lastSavedFrom, "Logic Pro 11.1");

    fs::remove_all(bundle / "Alternatives");
    summary = ProjectLibrary::logicSummary(bundle);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->name, "Song");
    EXPECT_EQ(summary->trackCount, std::nullopt);
    EXPECT_EQ(summary->projectDataBytes, std::nullopt);
    EXPECT_EQ(summary->lastSavedFrom, "Logic Pro 11.1");
}

TEST(ProjectLibraryTest, IsInsideComparesStandardisedPaths) {
    EXPECT_TRUE(ProjectLibrary::isInside("/x/", "/x"));
    EXPECT_TRUE(ProjectLibrary::isInside("/x", "/x/y/../z.logicx"));
    EXPECT_FALSE(ProjectLibrary::isInside("/x", "/xy/z.logicx"));
    EXPECT_TRUE(ProjectLibrary::isInside("/", "/anything"));
}

TEST(ProjectLibraryCorpusTest, GlitterBalloonsSummary) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto summary = ProjectLibrary::logicSummary(corpus / "logic/GlitterBalloons.logicx");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->name, "GlitterBalloons");
    EXPECT_EQ(summary->trackCount, 31);
    EXPECT_EQ(summary->tempo, 120.0);
    EXPECT_EQ(summary->key, "C major");
    EXPECT_EQ(summary->audioFileCount, 32);
    EXPECT_EQ(summary->lastSavedFrom, "Logic Pro X 10.1.1 (3683.37)");
    EXPECT_EQ(summary->projectDataBytes, 411'484);
    EXPECT_EQ(summary->daw, DAWKind::logic);
}

}  // namespace
}  // namespace tavrel::test
