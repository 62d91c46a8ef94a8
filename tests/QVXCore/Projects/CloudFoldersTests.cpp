#include "QVXCore/Projects/CloudFolders.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using CloudFolders::Found;
using CloudFolders::Service;

// A fixture home: each entry "dir", "file" or "link:target" (relative to home).
struct Home {
    test::TempDir dir;
    explicit Home(const std::vector<std::pair<std::string, std::string>>& entries) {
        for (const auto& [path, what] : entries) {
            const fs::path at = dir / path;
            fs::create_directories(at.parent_path());
            if (what == "dir")
                fs::create_directories(at);
            else if (what == "file")
                std::ofstream(at) << "x";
            else
                fs::create_directory_symlink(dir / what.substr(5), at);
        }
    }
};

TEST(CloudSyncFolders, FindInFixtureHomes) {
    const std::string storage = "Library/CloudStorage/";
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::pair<Service, std::string>> expected;
    };
    const std::vector<Case> cases{
        {"home link into the storage folder gives one entry",
         {{storage + "Dropbox", "dir"}, {"Dropbox", "link:" + storage + "Dropbox"}},
         {{Service::dropbox, storage + "Dropbox"}}},
        {"storage folders in code point order",
         {{storage + "Dropbox-Work", "dir"}, {storage + "Dropbox", "dir"}},
         {{Service::dropbox, storage + "Dropbox"}, {Service::dropbox, storage + "Dropbox-Work"}}},
        {"Drive folders after every Dropbox one, home's Drive dropped",
         {{storage + "GoogleDrive-b", "dir"}, {storage + "GoogleDrive-a", "dir"}, {"Google Drive", "dir"},
          {"Dropbox (Team)", "dir"}},
         {{Service::dropbox, "Dropbox (Team)"},
          {Service::googleDrive, storage + "GoogleDrive-a"},
          {Service::googleDrive, storage + "GoogleDrive-b"}}},
        {"no storage folder: home's folders only",
         {{"Dropbox", "dir"}, {"Dropbox2", "dir"}, {"Google Drive", "dir"}},
         {{Service::dropbox, "Dropbox"}, {Service::dropbox, "Dropbox2"}, {Service::googleDrive, "Google Drive"}}},
        {"lower case, hidden, plain files and a file named Google Drive",
         {{"dropbox", "dir"}, {".Dropbox", "dir"}, {"Dropbox.txt", "file"}, {"Google Drive", "file"},
          {storage + ".Dropbox", "dir"}, {storage + "Google Drive", "dir"}},
         {}},
    };
    for (const auto& c : cases) {
        Home home(c.entries);
        std::vector<Found> expected;
        for (const auto& [service, path] : c.expected) expected.push_back({service, home.dir / path});
        EXPECT_EQ(CloudFolders::find(home.dir.path()), expected) << c.name;
    }
}

TEST(CloudSyncFolders, ServiceHoldingAFile) {
    const std::vector<Found> found{{Service::dropbox, "/h/Dropbox"}, {Service::googleDrive, "/h/Google Drive/"}};
    const std::vector<std::pair<std::string, std::optional<Service>>> cases{
        {"/h/Dropbox/Song/Song.als", Service::dropbox},
        {"/h/Dropbox2/Song.als", std::nullopt},
        {"/h/Dropbox", std::nullopt},
        {"/h/Dropbox/", std::nullopt},
        {"/h/x/../Google Drive/a.als", Service::googleDrive},
        {"/h/Dropbox/../Elsewhere/a.als", std::nullopt},
    };
    for (const auto& [file, service] : cases) EXPECT_EQ(CloudFolders::service(file, found), service) << file;
}

TEST(CloudSyncFolders, ServiceNamesAndPages) {
    EXPECT_EQ(CloudFolders::allServices, (std::array<Service, 2>{Service::dropbox, Service::googleDrive}));
    for (auto service : CloudFolders::allServices)
        EXPECT_EQ(CloudFolders::serviceFromRawValue(CloudFolders::rawValue(service)), service);
    EXPECT_EQ(CloudFolders::displayName(Service::googleDrive), "Google Drive");
    EXPECT_EQ(CloudFolders::installPage(Service::dropbox), "https://www.dropbox.com/install");
    EXPECT_EQ(CloudFolders::installPage(Service::googleDrive), "https://www.google.com/drive/download/");
    EXPECT_EQ(CloudFolders::serviceFromRawValue("Dropbox"), std::nullopt);
}

TEST(CloudSyncFolders, ProbeFile) {
    EXPECT_EQ(CloudFolders::probeFile("/m/Song.logicx"), fs::path("/m/Song.logicx/Alternatives/000/MetaData.plist"));
    EXPECT_EQ(CloudFolders::probeFile("/m/Song.LOGICX"), fs::path("/m/Song.LOGICX"));
    EXPECT_EQ(CloudFolders::probeFile("/m/Set.als"), fs::path("/m/Set.als"));
    EXPECT_FALSE(CloudFolders::isOnlineOnly("/m/Set.als"));
}

}  // namespace
}  // namespace tavrel
