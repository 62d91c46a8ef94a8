#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/CloudDownloads.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "CloudTestSupport.h"
#include "DriveStandIn.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace tavrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string folderType = "application/vnd.google-apps.folder";

// Everything under a folder, hidden items too, as relative paths.
std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.insert(fs::relative(it->path(), folder).string() + (it->is_directory() ? "/" : ""));
    return out;
}

struct DropboxRun {
    platform::ScopedManualClock clock;
    test::DropboxStandIn dropbox;
    DropboxClient client{"appkey123456789", std::make_shared<CurlCloudHTTP>(), std::make_shared<MemorySecretStore>(),
                         dropbox.endpoints(), {}, [](double) {}};
    test::TempDir home;
    fs::path downloads = home / "Downloads";
    DropboxRun() { client.saveTokens({"access-1", "refresh-1", clock->now() + 14400s, std::nullopt, std::nullopt}); }

    std::vector<std::string> endpoints() const {
        std::vector<std::string> out;
        for (const auto& seen : dropbox.seen()) out.push_back(seen.path);
        return out;
    }
};

CloudProject dropboxProject(std::string path, DAWKind daw) {
    CloudProject project;
    project.service = CloudFolders::Service::dropbox;
    project.id = path;
    project.daw = daw;
    project.path = path;
    const auto slash = path.rfind('/');
    project.folder = slash == 0 ? "/" : path.substr(0, slash);
    const auto dot = path.rfind('.');
    project.name = path.substr(slash + 1, dot - slash - 1);
    return project;
}

struct DriveRun {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    GoogleDriveClient client{"drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                             std::make_shared<MemorySecretStore>(), drive.endpoints(), {}, [](double) {}};
    test::TempDir home;
    fs::path downloads = home / "Downloads";
    DriveRun() { client.saveTokens({"access-1", "refresh-1", clock->now() + 3600s, std::nullopt, std::nullopt}); }

    std::string file(const std::string& name, const std::string& parent, std::string content) {
        test::DriveStandIn::Entry entry;
        entry.name = name;
        entry.parents = {parent};
        entry.content = std::move(content);
        return drive.add(entry);
    }
    std::string folder(const std::string& name, const std::string& parent, std::string mime = folderType) {
        test::DriveStandIn::Entry entry;
        entry.name = name;
        entry.mimeType = mime;
        entry.parents = {parent};
        return drive.add(entry);
    }
};

CloudProject driveProject(const std::string& id, const std::string& name, DAWKind daw, std::optional<std::string> parent) {
    CloudProject project;
    project.service = CloudFolders::Service::googleDrive;
    project.id = id;
    project.name = name;
    project.daw = daw;
    project.folder = "/";
    project.parent = std::move(parent);
    return project;
}

}  // namespace

TEST(CloudDownloads, FreeNamesAndTheDownloadsFolders) {
    test::TempDir dir;
    for (const char* taken : {"Song.logicx", "Song 2.logicx", "Song Project", "archive.tar.gz", "Mix.wav"})
        fs::create_directory(dir / taken);
    fs::create_symlink(dir / "nowhere", dir / "Mix 2.wav");  // a dangling link still holds its name
    struct Case {
        const char* name;
        const char* free;
    } cases[] = {
        {"Song.logicx", "Song 3.logicx"}, {"Song Project", "Song Project 2"}, {"archive.tar.gz", "archive.tar 2.gz"},
        {"Mix.wav", "Mix 3.wav"},         {"New.als", "New.als"},
    };
    for (const auto& c : cases) EXPECT_EQ(CloudDownloads::freeURL(dir.path(), c.name), dir / c.free) << c.name;

    EXPECT_EQ(CloudDownloads::folder(CloudFolders::Service::dropbox), Places::music() / "Tavrel/Downloads/Dropbox");
    EXPECT_EQ(CloudDownloads::folder(CloudFolders::Service::googleDrive),
              Places::music() / "Tavrel/Downloads/Google Drive");
}

TEST(CloudDownloads, UnpackGivesTheOneItemAtTheTop) {
    struct Case {
        const char* what;
        std::vector<test::ZipEntry> entries;
        std::optional<std::string> item;  // none: "unexpected"
    } cases[] = {
        {"a project folder beside Finder's leftovers",
         {{"Song Project/Song.als", "set"}, {".DS_Store", "x"}, {"__MACOSX/Song Project/._Song.als", "x"}},
         "Song Project"},
        {"one file", {{"Set.als", "set"}}, "Set.als"},
        {"two folders", {{"A/a.wav", "a"}, {"B/b.wav", "b"}}, std::nullopt},
        {"nothing but leftovers", {{".DS_Store", "x"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::writeZip(dir / "download.zip", c.entries);
        fs::create_directory(dir / "opened");
        if (c.item) {
            EXPECT_EQ(CloudDownloads::unpack(dir / "download.zip", dir / "opened"), dir / "opened" / *c.item);
            EXPECT_FALSE(fs::exists(dir / "opened/__MACOSX"));
        } else {
            EXPECT_EQ(test::failureOf([&] { CloudDownloads::unpack(dir / "download.zip", dir / "opened"); }),
                      CloudError::file("The download held something unexpected."));
        }
    }
}

TEST(DropboxProjectDownload, PicksTheItemByDAWAndHoldingFolder) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string path;
        DAWKind daw;
        std::set<std::string> placed;
        bool zip;
    } cases[] = {
        {"a Logic package at the top comes as a zip",
         {{"/Song.logicx/Alternatives/000/ProjectData", "pd"}, {"/Song.logicx/Resources/Info", "i"}},
         "/Song.logicx",
         DAWKind::logic,
         {"Song 3.logicx/", "Song 3.logicx/Alternatives/", "Song 3.logicx/Alternatives/000/",
          "Song 3.logicx/Alternatives/000/ProjectData", "Song 3.logicx/Resources/", "Song 3.logicx/Resources/Info"},
         true},
        {"a Live set beside its Samples brings the folder",
         {{"/Music/Set.als", "set"}, {"/Music/Samples/kick.wav", "k"}},
         "/Music/Set.als",
         DAWKind::ableton,
         {"Music/", "Music/Set.als", "Music/Samples/", "Music/Samples/kick.wav"},
         true},
        {"a Live set alone comes as itself",
         {{"/Music/Set.als", "set"}, {"/Music/notes.txt", "n"}},
         "/Music/Set.als",
         DAWKind::ableton,
         {"Set.als"},
         false},
        {"a Pro Tools session in a folder brings the folder",
         {{"/Sessions/Song/Song.ptx", "ptx"}, {"/Sessions/Song/Audio Files/a.wav", "a"}},
         "/Sessions/Song/Song.ptx",
         DAWKind::proTools,
         {"Song/", "Song/Song.ptx", "Song/Audio Files/", "Song/Audio Files/a.wav"},
         true},
        {"a Pro Tools session at the top comes alone",
         {{"/Song.ptx", "ptx"}, {"/a.wav", "a"}},
         "/Song.ptx",
         DAWKind::proTools,
         {"Song.ptx"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DropboxRun run;
        run.dropbox.files = c.files;
        fs::create_directories(run.downloads);
        if (c.daw == DAWKind::logic)
            for (const char* taken : {"Song.logicx", "Song 2.logicx"}) fs::create_directory(run.downloads / taken);
        const fs::path placed = CloudDownloads::fromDropbox(dropboxProject(c.path, c.daw), run.downloads, run.client);
        std::set<std::string> found = tree(run.downloads);
        found.erase("Song.logicx/");
        found.erase("Song 2.logicx/");
        EXPECT_EQ(found, c.placed);
        EXPECT_EQ(placed, run.downloads / c.placed.begin()->substr(0, c.placed.begin()->find('/')));
        const auto endpoints = run.endpoints();
        EXPECT_EQ(std::count(endpoints.begin(), endpoints.end(), "/2/files/download_zip"), c.zip ? 1 : 0);
        // The top folder is never listed.
        EXPECT_EQ(std::count(endpoints.begin(), endpoints.end(), "/2/files/list_folder"), c.path.rfind('/') > 0 ? 1 : 0);
    }
}

TEST(DropboxProjectDownload, FailuresLeaveNothingInTheDownloadsFolder) {
    DropboxRun run;
    run.dropbox.files = {{"/Music/Set.als", "set"}, {"/Music/Samples/kick.wav", "k"}};
    // The holding folder cannot be listed: the set comes alone.
    run.dropbox.inject({"files/list_folder", test::LoopbackHTTPServer::Answer(409, R"({"error_summary": "path/"})")});
    EXPECT_EQ(CloudDownloads::fromDropbox(dropboxProject("/Music/Set.als", DAWKind::ableton), run.downloads, run.client),
              run.downloads / "Set.als");
    fs::remove(run.downloads / "Set.als");

    // A cut connection, for a zip and for a file.
    for (const char* cut : {"files/download_zip", "files/download"}) {
        SCOPED_TRACE(cut);
        run.dropbox.inject({cut, test::LoopbackHTTPServer::Answer(200, "PK\x03\x04", "application/zip").cutAfterBody(5000)});
        if (std::string(cut) == "files/download")
            run.dropbox.inject({"files/list_folder", test::LoopbackHTTPServer::Answer(409, R"({"error_summary": "x"})")});
        EXPECT_THROW(CloudDownloads::fromDropbox(dropboxProject("/Music/Set.als", DAWKind::ableton), run.downloads, run.client),
                     CloudTransportError);
        EXPECT_EQ(tree(run.downloads), std::set<std::string>{});
    }
}

TEST(DropboxProjectDownload, AFileOfTheSameNameThatAppearsMeanwhileIsKept) {
    DropboxRun run;
    run.dropbox.files = {{"/Set.als", "from the cloud"}};
    fs::create_directories(run.downloads);
    run.dropbox.whileDownloading = [&](const std::string&) {
        ASSERT_TRUE(Files::writeAtomically(run.downloads / "Set.als", "the user's own"));
    };
    EXPECT_EQ(CloudDownloads::fromDropbox(dropboxProject("/Set.als", DAWKind::ableton), run.downloads, run.client),
              run.downloads / "Set 2.als");
    EXPECT_EQ(Files::read(run.downloads / "Set.als"), "the user's own");
    EXPECT_EQ(Files::read(run.downloads / "Set 2.als"), "from the cloud");
}

TEST(DriveProjectDownload, HoldingFolderTreeWithProgress) {
    DriveRun run;
    const std::string holding = run.folder("Song Project", "root");
    // Listed in two folders: the first is the one that holds it.
    test::DriveStandIn::Entry song;
    song.name = "Song.als";
    song.parents = {holding, "root"};
    song.content = std::string(100, 's');
    const std::string set = run.drive.add(song);
    const std::string samples = run.folder("Samples", holding);
    run.file("kick.wav", samples, std::string(250, 'k'));
    run.folder("Empty", samples);
    run.folder("Notes", holding, "application/vnd.google-apps.document");
    run.file("snare.wav", holding, std::string(1000, 'n'));
    std::vector<std::int64_t> progress;
    const fs::path placed = CloudDownloads::fromGoogleDrive(
        driveProject(set, "Song", DAWKind::ableton, std::nullopt), run.downloads,
        [&](std::int64_t done) { progress.push_back(done); }, run.client);
    EXPECT_EQ(placed, run.downloads / "Song Project");
    EXPECT_EQ(tree(run.downloads), (std::set<std::string>{"Song Project/", "Song Project/Song.als", "Song Project/Samples/",
                                                          "Song Project/Samples/kick.wav", "Song Project/Samples/Empty/",
                                                          "Song Project/snare.wav"}));
    EXPECT_EQ(progress, (std::vector<std::int64_t>{100, 350, 1350}));
}

TEST(DriveProjectDownload, AProjectAtTheRootComesAloneWithNothingAskedOfTheRoot) {
    DriveRun run;
    const std::string set = run.file("Song.als", "root", "set");
    run.file("Other.wav", "root", "o");
    bool called = false;
    EXPECT_EQ(CloudDownloads::fromGoogleDrive(driveProject(set, "Song", DAWKind::ableton, "root"), run.downloads,
                                              [&](std::int64_t) { called = true; }, run.client),
              run.downloads / "Song.als");
    EXPECT_FALSE(called);
    // No listing and no name is asked for.
    for (const auto& seen : run.drive.driveRequests()) {
        SCOPED_TRACE(seen.target);
        EXPECT_EQ(seen.query.count("q"), 0u);
        for (auto [at, end] = seen.query.equal_range("fields"); at != end; ++at) EXPECT_NE(at->second, "name");
    }
}

TEST(DriveProjectDownload, EqualSafeNamesBothArriveAndShortFilesFail) {
    DriveRun run;
    const std::string project = run.folder("Song.logicx", "root");
    run.file("a/b.wav", project, "first");
    run.file("a-b.wav", project, "second");
    const fs::path placed =
        CloudDownloads::fromGoogleDrive(driveProject(project, "Song", DAWKind::logic, "root"), run.downloads, {}, run.client);
    EXPECT_EQ(Files::read(placed / "a-b.wav"), "first");
    EXPECT_EQ(Files::read(placed / "a-b 2.wav"), "second");

    // Drive lists more bytes than come: nothing is placed.
    DriveRun shortRun;
    const std::string other = shortRun.folder("Song.logicx", "root");
    test::DriveStandIn::Entry entry;
    entry.name = "take.wav";
    entry.parents = {other};
    entry.content = "short";
    entry.listedSize = "999";
    shortRun.drive.add(entry);
    const auto failure = test::failureOf([&] {
        CloudDownloads::fromGoogleDrive(driveProject(other, "Song", DAWKind::logic, "root"), shortRun.downloads, {},
                                        shortRun.client);
    });
    EXPECT_EQ(failure.kind(), CloudError::Case::file);
    EXPECT_NE(failure.message().find("take.wav"), std::string::npos);
    EXPECT_EQ(tree(shortRun.downloads), std::set<std::string>{});
}

namespace {

// Drive on the scripted transport for trees too large for a real exchange:
// every folder's listing and every file's content are made up on the spot;
// contents are sparse files of the listed size.
struct LargeDrive final : public CloudHTTP {
    std::map<std::string, Json::Value> listings;  // folder id → its files
    std::map<std::string, std::int64_t> sizes;    // file id → bytes
    CloudResponse send(const CloudRequest& request) override {
        if (request.url.find("/files/root?") != std::string::npos) return test::jsonAnswer({{"id", "root"}});
        const auto q = request.url.find("q=%27");
        if (q == std::string::npos) return test::jsonAnswer(Json::Value::object());
        const std::string folder = request.url.substr(q + 5, request.url.find("%27", q + 5) - q - 5);
        return test::jsonAnswer({{"files", listings[folder]}});
    }
    CloudResponse download(const CloudRequest& request, const fs::path& destination) override {
        const auto start = request.url.find("/files/") + 7;
        const std::string id = request.url.substr(start, request.url.find('?') - start);
        std::ofstream(destination).close();
        fs::resize_file(destination, static_cast<std::uintmax_t>(sizes.at(id)));
        return {200, "", {}};
    }
    void add(const std::string& folder, const std::string& id, std::int64_t size, std::string listed = {}) {
        listings[folder].push_back({{"id", id}, {"name", id + ".wav"}, {"mimeType", "audio/wav"},
                                    {"size", listed.empty() ? std::to_string(size) : listed}});
        sizes[id] = size;
    }
};

}  // namespace

TEST(DriveProjectDownload, TwentyThousandFilesOrFiftyGigabytes) {
    constexpr std::int64_t gigabytes50 = 53'687'091'200;
    struct Case {
        const char* what;
        std::function<void(LargeDrive&)> fill;
        bool fits;
    } cases[] = {
        {"exactly 20,000 files", [](LargeDrive& d) {
             for (int i = 0; i < 20'000; ++i) d.add(i < 10'000 ? "proj" : "sub", "f" + std::to_string(i), 0);
             d.listings["proj"].push_back({{"id", "sub"}, {"name", "Sub"}, {"mimeType", folderType}});
         }, true},
        {"one file more, deep down", [](LargeDrive& d) {
             for (int i = 0; i < 20'001; ++i) d.add(i < 10'000 ? "proj" : "sub", "f" + std::to_string(i), 0);
             d.listings["proj"].push_back({{"id", "sub"}, {"name", "Sub"}, {"mimeType", folderType}});
         }, false},
        {"exactly 50 GB", [](LargeDrive& d) {
             d.add("proj", "a", gigabytes50 - 1);
             d.add("proj", "b", 1);
         }, true},
        {"one byte more", [](LargeDrive& d) {
             d.add("proj", "a", gigabytes50 - 1);
             d.add("proj", "b", 2);
         }, false},
        {"a negative size frees no room", [](LargeDrive& d) {
             d.add("proj", "a", 0, "-10");
             d.add("proj", "b", gigabytes50 + 5);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScopedManualClock clock;
        auto http = std::make_shared<LargeDrive>();
        c.fill(*http);
        GoogleDriveClient client("drive-client", "drive-secret", http, std::make_shared<MemorySecretStore>(),
                                 test::ScriptedDrive::endpoints(), {}, [](double) {});
        client.saveTokens({"access-1", "refresh-1", clock->now() + 3600s, std::nullopt, std::nullopt});
        test::TempDir home;
        const auto download = [&] {
            return CloudDownloads::fromGoogleDrive(driveProject("proj", "Song", DAWKind::logic, "root"), home / "Downloads",
                                                   {}, client);
        };
        if (c.fits) {
            EXPECT_EQ(download(), home / "Downloads/Song.logicx");
        } else {
            EXPECT_EQ(test::failureOf(download),
                      CloudError::file("This folder is too big to be one project (over 20,000 files or 50 GB)."));
            EXPECT_EQ(tree(home / "Downloads"), std::set<std::string>{});
        }
    }
}
