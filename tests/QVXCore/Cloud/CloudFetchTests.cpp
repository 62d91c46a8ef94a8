#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/CloudDownloads.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/Files.h"
#include "CloudTestSupport.h"
#include "DriveStandIn.h"
#include "TestSupport/TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <set>

using namespace tavrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.insert(fs::relative(it->path(), folder).string() + (it->is_directory() ? "/" : ""));
    return out;
}

// A tar of many megabytes of zeros that bzip2 packs into a few hundred bytes.
void writeTightlyPacked(const fs::path& path) {
    archive* writer = archive_write_new();
    archive_write_add_filter_bzip2(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_filename(writer, path.c_str());
    archive_entry* entry = archive_entry_new();
    const std::string zeros(8 << 20, '\0');
    archive_entry_set_pathname(entry, "zeros.wav");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, la_int64_t(zeros.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, zeros.data(), zeros.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
}

}  // namespace

TEST(CloudFileUnpack, RefusesEntriesThatLeadOutAndWritesNothingOutside) {
    struct Case {
        const char* what;
        std::vector<test::ZipEntry> entries;
    } cases[] = {
        {"a parent step", {{"Song/a.wav", "a"}, {"../x", "out"}}},
        {"an absolute path", {{"/etc/x", "out"}}},
        {"a link out and a write through it",
         {{"Song/", "", test::ZipEntry::folder}, {"Song/out", "", test::ZipEntry::link, "../../.."}, {"Song/out/x", "out"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir / "in/deep");
        const fs::path zip = dir / "in/deep/Bad.zip";
        test::writeZip(zip, c.entries);
        EXPECT_EQ(test::failureOf([&] { CloudFile::unpackZip(zip); }),
                  CloudError::file("Bad.zip could not be opened; it is kept as it came."));
        EXPECT_EQ(tree(dir.path()), (std::set<std::string>{"in/", "in/deep/", "in/deep/Bad.zip"}));
    }
}

TEST(CloudFileUnpack, LayoutOfWhatIsPlaced) {
    struct Case {
        const char* what;
        std::vector<test::ZipEntry> entries;
        std::vector<const char*> already;
        std::set<std::string> after;
    } cases[] = {
        {"one folder beside Finder's leftovers",
         {{"Song/a.wav", "a"}, {"__MACOSX/Song/._a.wav", "x"}, {".DS_Store", "x"}, {"Song/.DS_Store", "x"}},
         {},
         {"Song/", "Song/a.wav"}},
        {"one folder whose name is taken", {{"Song/a.wav", "a"}}, {"Song/"}, {"Song/", "Song 2/", "Song 2/a.wav"}},
        {"two files", {{"a.wav", "a"}, {"b.wav", "b"}}, {}, {"Pack/", "Pack/a.wav", "Pack/b.wav"}},
        {"one file", {{"a.wav", "a"}}, {}, {"Pack/", "Pack/a.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const char* taken : c.already) fs::create_directory(dir / taken);
        const std::string name = c.entries.front().path.starts_with("Song") ? "Song.zip" : "Pack.zip";
        test::writeZip(dir / name, c.entries);
        const fs::path placed = CloudFile::unpackZip(dir / name);
        EXPECT_EQ(tree(dir.path()), c.after);
        EXPECT_TRUE(c.after.contains(placed.filename().string() + "/"));
        EXPECT_EQ(fs::status(placed).permissions() & fs::perms::others_read, fs::perms::others_read);
    }
}

TEST(CloudFileUnpack, DamagedOrTooTightlyPackedZipsAreKept) {
    test::TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "Beat.zip", "PK\x03\x04 not really a zip"));
    EXPECT_EQ(test::failureOf([&] { CloudFile::unpackZip(dir / "Beat.zip"); }),
              CloudError::file("Beat.zip could not be opened; it is kept as it came."));
    writeTightlyPacked(dir / "Bomb.zip");
    EXPECT_EQ(test::failureOf([&] { CloudFile::unpackZip(dir / "Bomb.zip"); }),
              CloudError::file("Bomb.zip could not be opened; it is kept as it came."));
    EXPECT_EQ(tree(dir.path()), (std::set<std::string>{"Beat.zip", "Bomb.zip"}));
}

TEST(CloudDownloads, UnpackingIsCappedInEntriesAndPacking) {
    test::TempDir dir;
    std::vector<test::ZipEntry> many = {{"Song/", "", test::ZipEntry::folder}};
    for (int i = 1; i < 20'000; ++i) many.push_back({"Song/" + std::to_string(i), ""});
    test::writeZip(dir / "exactly.zip", many);
    fs::create_directory(dir / "a");
    EXPECT_EQ(CloudDownloads::unpack(dir / "exactly.zip", dir / "a"), dir / "a/Song");
    many.push_back({"Song/one more", ""});
    test::writeZip(dir / "more.zip", many);
    fs::create_directory(dir / "b");
    writeTightlyPacked(dir / "bomb.zip");
    fs::create_directory(dir / "c");
    for (const auto& [zip, into] : {std::pair{"more.zip", "b"}, std::pair{"bomb.zip", "c"}})
        EXPECT_EQ(test::failureOf([&] { CloudDownloads::unpack(dir / zip, dir / into); }),
                  CloudError::file("This folder is too big to be one project (over 20,000 files or 50 GB)."))
            << zip;
}

TEST(CloudFileUnpack, TheZipGoesOnlyOnceTheFolderIsInPlace) {
    test::TempDir dir;
    test::writeZip(dir / "Song.zip", {{"Song/a.wav", "a"}});
    std::vector<bool> zipThereWhenPlaced;
    Files::setSyncHookForTests([&](const fs::path& path, bool folder) {
        if (folder && fs::exists(dir / "Song")) zipThereWhenPlaced.push_back(fs::exists(dir / "Song.zip"));
        (void)path;
        return 0;
    });
    CloudFile::unpackZip(dir / "Song.zip");
    Files::setSyncHookForTests({});
    ASSERT_FALSE(zipThereWhenPlaced.empty());
    EXPECT_TRUE(zipThereWhenPlaced.front());
    EXPECT_FALSE(fs::exists(dir / "Song.zip"));
}

TEST(CloudFileFindProject, DepthAndFoldersWithExtensions) {
    test::TempDir dir;
    fs::create_directories(dir / "Sub");
    ASSERT_TRUE(Files::writeAtomically(dir / "Sub/Song.als", "set"));
    fs::create_directories(dir / "Samples.bundle");
    ASSERT_TRUE(Files::writeAtomically(dir / "Samples.bundle/Inner.als", "set"));
    fs::create_directories(dir / ".hidden");
    ASSERT_TRUE(Files::writeAtomically(dir / ".hidden/Hidden.ptx", "ptx"));
    EXPECT_EQ(CloudFile::findProject(dir.path(), 0), std::nullopt);
    EXPECT_EQ(CloudFile::findProject(dir.path(), 1), dir / "Sub/Song.als");
    EXPECT_EQ(CloudFile::findProject(dir.path(), -1), std::nullopt);
    fs::create_directories(dir / "Tune.LOGICX");
    EXPECT_EQ(CloudFile::findProject(dir.path(), 0), dir / "Tune.LOGICX");
    EXPECT_EQ(CloudFile::findProject(dir / "missing", 3), std::nullopt);
}

TEST(CloudFetch, FreeCleanNamesFromBothServices) {
    platform::ScopedManualClock clock;
    test::TempDir into;
    ASSERT_TRUE(Files::writeAtomically(into / "Mix.wav", "mine"));
    ASSERT_TRUE(Files::writeAtomically(into / "Mix 2.wav", "mine too"));

    test::DriveStandIn drive;
    GoogleDriveClient driveClient("drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                                  std::make_shared<MemorySecretStore>(), drive.endpoints(), {}, [](double) {});
    driveClient.saveTokens({"access-1", "refresh-1", clock->now() + 3600s, std::nullopt, std::nullopt});
    test::DriveStandIn::Entry mix;
    mix.name = "Mix.wav";
    mix.content = "drive mix";
    const CloudFile driveMix{drive.add(mix), CloudFolders::Service::googleDrive, "Mix.wav", CloudFile::Kind::audio, "",
                             std::nullopt, 9, std::nullopt, std::nullopt};
    EXPECT_EQ(driveClient.fetch(driveMix, into.path()), into / "Mix 3.wav");
    EXPECT_EQ(Files::read(into / "Mix 3.wav"), "drive mix");
    test::DriveStandIn::Entry dotted;
    dotted.name = "Take.";
    dotted.content = "t";
    const CloudFile driveTake{drive.add(dotted), CloudFolders::Service::googleDrive, "Take.", CloudFile::Kind::other, "",
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(driveClient.fetch(driveTake, into.path()), into / "Take");

    test::DropboxStandIn dropbox;
    DropboxClient dropboxClient("appkey123456789", std::make_shared<CurlCloudHTTP>(), std::make_shared<MemorySecretStore>(),
                                dropbox.endpoints(), {}, [](double) {});
    dropboxClient.saveTokens({"access-1", "refresh-1", clock->now() + 14400s, std::nullopt, std::nullopt});
    dropbox.files = {{"/Mixes/Mix.wav", "dropbox mix"}, {"/Mixes/back\\slash.wav.", "b"}, {"/Song.zip", test::zipBytes({{"Song/a.wav", "a"}})}};
    const auto dropboxFile = [](std::string folder, std::string name, CloudFile::Kind kind, bool withPath) {
        return CloudFile{name, CloudFolders::Service::dropbox, name, kind, folder, std::nullopt, std::nullopt, std::nullopt,
                         withPath ? std::optional((folder == "/" ? "" : folder) + "/" + name) : std::nullopt};
    };
    EXPECT_EQ(dropboxClient.fetch(dropboxFile("/Mixes", "Mix.wav", CloudFile::Kind::audio, true), into.path()),
              into / "Mix 4.wav");
    EXPECT_EQ(Files::read(into / "Mix 4.wav"), "dropbox mix");
    // Dropbox's name is cleaned for this computer too.
    EXPECT_EQ(dropboxClient.fetch(dropboxFile("/Mixes", "back\\slash.wav.", CloudFile::Kind::other, false), into.path()),
              into / "back-slash.wav");
    EXPECT_EQ(dropboxClient.fetch(dropboxFile("/", "Song.zip", CloudFile::Kind::zip, false), into.path()), into / "Song");
    EXPECT_EQ(tree(into.path()), (std::set<std::string>{"Mix.wav", "Mix 2.wav", "Mix 3.wav", "Mix 4.wav", "Take",
                                                        "back-slash.wav", "Song/", "Song/a.wav"}));

    // A cut connection places nothing.
    dropbox.inject({"files/download", test::LoopbackHTTPServer::Answer(200, "dro", "audio/wav").cutAfterBody(100)});
    EXPECT_THROW(dropboxClient.fetch(dropboxFile("/Mixes", "Mix.wav", CloudFile::Kind::audio, true), into.path()),
                 CloudTransportError);
    EXPECT_EQ(tree(into.path()).size(), 8u);
}

TEST(CloudStreamingAddresses, TemporaryLinksAndDriveStreams) {
    test::ScriptedDrive s;
    s.connect();
    const auto address = s.client.streamAddress("abc");
    EXPECT_EQ(address.url.substr(0, address.url.find('?')), "https://drive.example/drive/v3/files/abc");
    EXPECT_NE(address.url.find("alt=media"), std::string::npos);
    EXPECT_EQ(address.headers, (std::map<std::string, std::string>{{"Authorization", "Bearer access-1"}}));
    EXPECT_EQ(test::failureOf([&] { s.client.streamAddress("../etc"); }).kind(), CloudError::Case::file);

    auto http = std::make_shared<test::ScriptedCloudHTTP>();
    DropboxClient client("appkey123456789", http, std::make_shared<MemorySecretStore>(),
                         DropboxEndpoints{"https://www.example/oauth2/authorize", "https://api.example/", "https://content.example/"},
                         [] { return test::ScriptedDrive::start; }, [](double) {});
    client.saveTokens({"access-1", "refresh-1", test::ScriptedDrive::start + 4h, std::nullopt, std::nullopt});
    const std::vector<std::pair<Json::Value, std::optional<std::string>>> cases = {
        {{{"link", "https://dl.example.com/x/Take.wav"}}, "https://dl.example.com/x/Take.wav"},
        {{{"link", ""}}, std::nullopt},
        {{{"metadata", {}}}, std::nullopt},
        {{{"link", "not a link"}}, std::nullopt},
        {{{"link", 5}}, std::nullopt},
    };
    for (const auto& [answer, link] : cases) {
        SCOPED_TRACE(answer.dump());
        http->answer = [answer = answer](const CloudRequest&) { return test::jsonAnswer(answer); };
        if (link) EXPECT_EQ(client.temporaryLink("/Take.wav"), *link);
        else EXPECT_EQ(test::failureOf([&] { client.temporaryLink("/Take.wav"); }), CloudError::server(200, "no link came back"));
    }
    EXPECT_EQ(http->sent().back().endpoint(), "files/get_temporary_link");
    EXPECT_EQ(http->sent().back().bodyStart, R"({"path":"/Take.wav"})");
}
