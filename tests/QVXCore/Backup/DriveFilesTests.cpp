#include "QVXCore/Backup/DriveFiles.h"

#include "BackupTestSupport.h"
#include "QVXCore/Backup/BackupManifest.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tavrel;
using DriveFiles::Part;

TEST(DriveFiles, CutsFilesIntoParts) {
    constexpr std::int64_t MiB = 1 << 20;
    struct Case {
        std::int64_t size, part;
        std::vector<Part> parts;
    };
    const std::vector<Case> cases = {
        {70 * MiB, 32 * MiB, {{1, 0, 33'554'432}, {2, 33'554'432, 33'554'432}, {3, 67'108'864, 6'291'456}}},
        {0, 32, {}},
        {-5, 32, {}},
        {10, 0, {}},
        {5, 32, {{1, 0, 5}}},
        {96, 32, {{1, 0, 32}, {2, 32, 32}, {3, 64, 32}}},
        {97, 32, {{1, 0, 32}, {2, 32, 32}, {3, 64, 32}, {4, 96, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveFiles::parts(c.size, c.part), c.parts) << c.size << " / " << c.part;
}

TEST(DriveFiles, DigestsWholeFilesInChunks) {
    test::TempDir dir;
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(DriveFiles::fileDigest(dir / "empty"), BackupManifest::emptyHash);

    const std::string bytes(4096 * 3, 'x');
    test::writeFile(dir / "three", bytes);
    for (std::size_t chunk : {std::size_t(1000), std::size_t(4096), std::size_t(1) << 22}) {
        int checks = 0;
        EXPECT_EQ(DriveFiles::fileDigest(dir / "three", chunk, [&] { return ++checks, false; }), sha256Hex(bytes));
        // Asked before every read that may give data, including the empty last one.
        EXPECT_EQ(checks, static_cast<int>(bytes.size() / chunk) + 1) << chunk;
    }
    EXPECT_THROW(DriveFiles::fileDigest(dir / "missing"), std::system_error);
    EXPECT_THROW(DriveFiles::fileDigest(dir.path()), std::system_error);
}

TEST(DriveFiles, ACancelledDigestRaisesBeforeReading) {
    test::TempDir dir;
    ::mkfifo((dir / "pipe").c_str(), 0644);
    test::writeFile(dir / "file", "data");
    int checks = 0;
    EXPECT_THROW(DriveFiles::fileDigest(dir / "file", 4, [&] { return ++checks, true; }), Cancelled);
    EXPECT_EQ(checks, 1);
    // A pipe under the name neither holds the caller nor is read.
    EXPECT_THROW(DriveFiles::fileDigest(dir / "pipe"), std::system_error);
}

TEST(DriveFiles, NeverFollowsALinkToTheFileItHashes) {
    test::TempDir dir;
    test::writeFile(dir / "secret", "outside");
    fs::create_symlink(dir / "secret", dir / "Take.wav");
    EXPECT_THROW(DriveFiles::fileDigest(dir / "Take.wav"), std::system_error);
}

TEST(DriveFiles, KeysProjectsByTheirPath) {
    EXPECT_EQ(DriveFiles::projectKey("/Music/Song/"), DriveFiles::projectKey("/Music/Song"));
    EXPECT_EQ(DriveFiles::projectKey("/Music/Song"), sha256Hex("/Music/Song"));
    EXPECT_EQ(DriveFiles::projectKey("/Music/x/../Song"), DriveFiles::projectKey("/Music/Song"));
    EXPECT_NE(DriveFiles::projectKey("/Music/song"), DriveFiles::projectKey("/Music/Song"));
    EXPECT_EQ(DriveFiles::projectKey("/"), sha256Hex("/"));
}

TEST(DriveFiles, SortsAVersionsFilesIntoStemsAndMasters) {
    test::TempDir dir;
    fs::create_directories(dir / "Stems");
    fs::create_directories(dir / "Master");
    test::writeFile(dir / "Stems/Kick.WAV", "k");
    test::writeFile(dir / "Stems/Bass 10.wav", "b");
    test::writeFile(dir / "Stems/Bass 9.wav", "b");
    test::writeFile(dir / "Stems/.hidden.wav", "h");
    test::writeFile(dir / "Stems/notes.txt", "t");
    test::writeFile(dir / "Stems/Empty.wav", "");
    test::writeFile(dir / "Master/Mix.wav", "m");
    test::writeFile(dir / "Loose.mp3", "l");
    using Kind = OskivaDrive::File::Kind;
    const auto got = DriveFiles::collect(dir / "Stems", dir / "Master", {dir / "Stems/Kick.WAV"}, {dir / "Loose.mp3"});
    const std::vector<std::pair<fs::path, Kind>> expected = {
        {dir / "Stems/Kick.WAV", Kind::master},
        {dir / "Master/Mix.wav", Kind::master},
        {dir / "Stems/Bass 9.wav", Kind::stem},
        {dir / "Stems/Bass 10.wav", Kind::stem},
        {dir / "Loose.mp3", Kind::other},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(DriveFiles::kind(dir / "Stems/a.wav", dir / "Stems", dir / "Stems/", {}), Kind::stem);
    EXPECT_EQ(DriveFiles::kind(dir / "Master/a.wav", std::nullopt, dir / "Master", {}), Kind::master);
    EXPECT_FALSE(DriveFiles::isInside(dir / "Stems", (dir / "Stems").string()));
    EXPECT_EQ(OskivaDrive::fileKindFromRawValue("master"), Kind::master);
}
