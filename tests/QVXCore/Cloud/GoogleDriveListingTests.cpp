#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/InternetDate.h"
#include "DriveStandIn.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

using namespace tavrel;
using namespace std::chrono_literals;
using test::ScriptedDrive;

namespace {

const std::string folderType = "application/vnd.google-apps.folder";

Json::Value file(std::string id, std::string name, std::string mime, std::optional<std::string> modified = std::nullopt) {
    Json::Value out = {{"id", id}, {"name", name}, {"mimeType", mime}};
    if (modified) out["modifiedTime"] = *modified;
    return out;
}

platform::WallTime utc(int y, unsigned m, unsigned d, int h, int mi, int s, int ms = 0) {
    return std::chrono::time_point_cast<platform::WallTime::duration>(
        std::chrono::sys_days(std::chrono::year(y) / m / d) + std::chrono::hours(h) + std::chrono::minutes(mi) +
        std::chrono::seconds(s) + std::chrono::milliseconds(ms));
}

}  // namespace

TEST(InternetDate, ReadsOnlyDatesWithFractionsAndAZone) {
    const std::vector<std::pair<std::string, std::optional<platform::WallTime>>> cases = {
        {"2024-05-01T10:20:30.123Z", utc(2024, 5, 1, 10, 20, 30, 123)},
        {"2024-05-01T12:20:30.5+02:00", utc(2024, 5, 1, 10, 20, 30, 500)},
        {"2024-02-29T00:00:00.000-01:30", utc(2024, 2, 29, 1, 30, 0)},
        {"2024-05-01T10:20:30Z", std::nullopt},  // no fraction
        {"2024-05-01T10:20:30.Z", std::nullopt},
        {"2024-05-01 10:20:30.1Z", std::nullopt},
        {"2024-05-01T10:20:30.1", std::nullopt},
        {"2023-02-29T10:20:30.1Z", std::nullopt},
        {"2024-04-31T10:20:30.1Z", std::nullopt},
        {"2024-05-01T24:00:00.0Z", std::nullopt},
        {"2024-05-01T10:20:60.0Z", std::nullopt},
        {"2024-05-01T10:20:30.1Z ", std::nullopt},
        {"+2024-05-01T10:20:30.1Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(InternetDate::read(text), expected);
    }
}

TEST(GoogleDriveListing, ProjectsAreFolderBundlesAndSetsButNotBackups) {
    struct Case {
        Json::Value file;
        std::optional<std::pair<std::string, DAWKind>> project;
    };
    const std::vector<Case> cases = {
        {file("1", "Mix.LOGICX", folderType), std::pair{std::string("Mix"), DAWKind::logic}},
        {file("2", "Mix.logicx", "application/octet-stream"), std::nullopt},
        {file("3", "Beat.als", "application/octet-stream"), std::pair{std::string("Beat"), DAWKind::ableton}},
        {file("4", "Beat [2023-11-02 093015].als", "application/octet-stream"), std::nullopt},
        {file("5", "Beat [2023-11-02 093015].ALS", "application/octet-stream"),
         std::pair{std::string("Beat [2023-11-02 093015]"), DAWKind::ableton}},
        {file("6", "Session.ptx", ""), std::pair{std::string("Session"), DAWKind::proTools}},
        {file("7", "notes.txt", "text/plain"), std::nullopt},
        {Json::Value{{"id", "8"}, {"name", 5}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.dump());
        const auto project = GoogleDriveClient::projectFromFile(c.file);
        ASSERT_EQ(project.has_value(), c.project.has_value());
        if (!project) continue;
        EXPECT_EQ(project->name, c.project->first);
        EXPECT_EQ(project->daw, c.project->second);
        EXPECT_EQ(project->service, CloudFolders::Service::googleDrive);
    }
    Json::Value full = file("9", "Song.als", "x", "2024-05-01T10:20:30.123Z");
    full["webViewLink"] = "https://drive.example/open?id=9";
    full["parents"] = {"p1", "p2"};
    const CloudProject expected{"9", CloudFolders::Service::googleDrive, "Song", DAWKind::ableton, "",
                                utc(2024, 5, 1, 10, 20, 30, 123), "https://drive.example/open?id=9", std::nullopt, "p1"};
    EXPECT_EQ(GoogleDriveClient::projectFromFile(full), expected);
    // "files" holding anything but objects is a page without entries.
    EXPECT_TRUE(GoogleDriveClient::projectsInPage({{"files", {full, 3}}}).empty());
}

TEST(GoogleDriveListing, ProjectPagesAreCappedAndSortedNewestFirst) {
    ScriptedDrive s;
    EXPECT_TRUE(s.client.listFiles(0).empty());  // not even the tokens are looked at
    s.connect();
    std::vector<std::string> urls;
    s.http->answer = [&](const CloudRequest& request) {
        urls.push_back(request.url);
        const std::string n = std::to_string(urls.size());
        return test::jsonAnswer({{"files",
                                  {file("u" + n, "Undated " + n + ".als", "x"),
                                   file("d" + n, "Dated " + n + ".als", "x", "2024-05-0" + n + "T00:00:00.0Z"),
                                   file("w" + n, "Whole " + n + ".als", "x", "2024-06-01T00:00:00Z")}},
                                 {"nextPageToken", "t" + n}});
    };
    const auto projects = s.client.listFiles(2);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], "https://drive.example/drive/v3/files?q=trashed%20%3D%20false%20and%20not%20mimeType%20contains%20"
                       "%27audio%2F%27%20and%20not%20mimeType%20contains%20%27image%2F%27%20and%20not%20mimeType%20"
                       "contains%20%27video%2F%27&fields=nextPageToken%2Cfiles%28id%2Cname%2CmimeType%2CmodifiedTime%2C"
                       "webViewLink%2Cparents%29&pageSize=1000&corpora=allDrives&includeItemsFromAllDrives=true&"
                       "supportsAllDrives=true");
    EXPECT_TRUE(urls[1].ends_with("&supportsAllDrives=true&pageToken=t1"));
    std::vector<std::string> ids;
    for (const auto& project : projects) ids.push_back(project.id);
    // Dated newest first; a date without its fraction counts as none.
    EXPECT_EQ(ids, (std::vector<std::string>{"d2", "d1", "u1", "w1", "u2", "w2"}));
}

TEST(GoogleDriveListing, MediaAreZipsAndAudioNewestFirst) {
    ScriptedDrive s;
    s.connect();
    std::vector<std::string> urls;
    const std::string day = "2024-05-01T10:00:00.000Z";
    s.http->answer = [&](const CloudRequest& request) {
        urls.push_back(request.url);
        Json::Value sized = file("m3", "song.mp3", "audio/mpeg", "2024-04-01T10:00:00.000Z");
        sized["size"] = "12345";
        Json::Value unsized = file("m4", "odd.flac", "", day);
        unsized["size"] = "12x";
        return test::jsonAnswer({{"files",
                                  {file("a1", "Take 1.WAV", "application/octet-stream", day), sized, unsized,
                                   file("z1", "stems.zip", "text/plain", day), file("n1", "notes.zip.txt", "text/plain", day),
                                   file("z2", "bounce", "application/x-zip-compressed")}},
                                 {"nextPageToken", "more"}});
    };
    const auto media = s.client.listMedia(0);  // below one reads one page
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "https://drive.example/drive/v3/files?corpora=allDrives&fields=nextPageToken%2Cfiles%28id%2Cname"
                       "%2CmimeType%2CmodifiedTime%2Csize%2CwebViewLink%29&includeItemsFromAllDrives=true&orderBy="
                       "modifiedTime%20desc&pageSize=1000&q=trashed%20%3D%20false%20and%20%28mimeType%20contains%20"
                       "%27audio%2F%27%20or%20mimeType%20%3D%20%27application%2Fzip%27%20or%20mimeType%20%3D%20%27"
                       "application%2Fx-zip-compressed%27%20or%20name%20contains%20%27.zip%27%20or%20name%20contains"
                       "%20%27.wav%27%29&supportsAllDrives=true");
    std::vector<std::string> order;
    for (const auto& one : media) order.push_back(one.id + ":" + std::string(CloudFile::rawValue(one.kind)));
    EXPECT_EQ(order, (std::vector<std::string>{"z1:zip", "a1:audio", "m4:audio", "m3:audio", "z2:zip"}));
    EXPECT_EQ(media[3].size, 12345);
    EXPECT_EQ(media[2].size, std::nullopt);
    EXPECT_EQ(media[3].service, CloudFolders::Service::googleDrive);
}

TEST(GoogleDriveListing, InventoryAsksAboutItsTokenWithoutPuttingItInAURL) {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    drive.pageSize = 2;
    GoogleDriveClient client("drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                             std::make_shared<MemorySecretStore>(), drive.endpoints(), {}, [](double) {});
    client.saveTokens({"access-1", "refresh-1", clock->now() + 1h, std::nullopt, std::nullopt});
    drive.grantedScope = "openid https://auth.example/scopes/drive";
    test::DriveStandIn::Entry bundle{"Song.logicx", folderType};
    drive.add(bundle);
    drive.add({"Song.als", "application/octet-stream"});
    drive.add({"Take.WAV", "audio/wav"});
    drive.add({"Stems.zip", "application/zip"});
    drive.add({"Notes", "application/vnd.google-apps.document"});
    test::DriveStandIn::Entry gone{"Old.wav", "audio/wav"};
    gone.trashed = true;
    drive.add(gone);

    const auto inventory = client.inventory(30);
    DriveInventory expected;
    expected.scopes = {"openid", "drive"};
    expected.total = 5;
    expected.folders = 1;
    expected.audio = 1;
    expected.googleDocs = 1;
    expected.pages = 3;
    expected.projects = 2;
    expected.listedZips = 1;
    expected.listedAudio = 1;
    expected.endings = {{".logicx", 1}, {".als", 1}, {".wav", 1}, {".zip", 1}};
    EXPECT_EQ(inventory, expected);
    EXPECT_EQ(client.inventory(0).pages, 1);

    for (const auto& seen : drive.seen()) {
        SCOPED_TRACE(seen.target);
        EXPECT_EQ(seen.target.find("access-1"), std::string::npos);
    }
    bool asked = false;
    for (const auto& seen : drive.seen())
        if (seen.path == "/tokeninfo") {
            asked = true;
            EXPECT_EQ(seen.method, "POST");
            EXPECT_EQ(seen.body, "access_token=access-1");
            EXPECT_EQ(seen.headers.at("content-type"), "application/x-www-form-urlencoded");
        }
    EXPECT_TRUE(asked);

    // No scope in the answer: no scopes, and the count goes on.
    drive.inject({"/tokeninfo", test::LoopbackHTTPServer::Answer(200, R"({"aud":"x"})")});
    EXPECT_TRUE(client.inventory(1).scopes.empty());
}
