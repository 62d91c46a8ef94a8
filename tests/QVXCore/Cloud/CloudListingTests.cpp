#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/InternetDate.h"
#include "CloudTestSupport.h"
#include "DriveStandIn.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavrel;
using test::ScriptedDrive;

namespace {

const std::string folderType = "application/vnd.google-apps.folder";
using Case = CloudEntry::Kind::Case;

// The decoded query items of a sent address.
std::map<std::string, std::string> queryOf(const std::string& url) {
    const auto decode = [](std::string_view raw) {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 2 < raw.size()) {
                out += static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += raw[i];
            }
        }
        return out;
    };
    std::map<std::string, std::string> items;
    auto start = url.find('?');
    while (start != std::string::npos && start + 1 < url.size()) {
        ++start;
        auto end = url.find('&', start);
        const std::string pair = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto equals = pair.find('=');
        items[decode(pair.substr(0, equals))] = decode(equals == std::string::npos ? "" : pair.substr(equals + 1));
        start = end;
    }
    return items;
}

std::vector<std::string> namesOf(const std::vector<CloudEntry>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    return names;
}

struct ScriptedDropbox {
    std::shared_ptr<test::ScriptedCloudHTTP> http = std::make_shared<test::ScriptedCloudHTTP>();
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    DropboxClient client{"appkey123456789",
                         http,
                         store,
                         DropboxEndpoints{"https://www.example/oauth2/authorize", "https://api.example/",
                                          "https://content.example/"},
                         [] { return ScriptedDrive::start; },
                         [](double) {}};
    ScriptedDropbox() {
        client.saveTokens({"access-1", "refresh-1", ScriptedDrive::start + std::chrono::hours(4), std::nullopt, std::nullopt});
    }
};

Json::Value match(const std::string& path, std::optional<std::string> id = std::nullopt,
                  std::string modified = "2024-05-01T10:20:30Z") {
    Json::Value file = {{".tag", "file"},
                        {"name", path.substr(path.rfind('/') + 1)},
                        {"path_display", path},
                        {"server_modified", modified},
                        {"size", 12}};
    if (id) file["id"] = *id;
    return {{"metadata", {{".tag", "metadata"}, {"metadata", file}}}};
}

}  // namespace

TEST(DriveFolderListing, RootSharedAndEscapedFolders) {
    ScriptedDrive s;
    s.connect();
    std::vector<std::string> tokens;
    s.http->answer = [&](const CloudRequest& request) {
        const auto query = queryOf(request.url);
        tokens.push_back(query.contains("pageToken") ? query.at("pageToken") : "");
        if (query.at("q") == "sharedWithMe = true and trashed = false")
            return test::jsonAnswer({{"files", {{{"id", "s1"}, {"name", "Theirs.wav"}, {"mimeType", "audio/wav"}}}}});
        if (query.contains("pageToken"))
            return test::jsonAnswer({{"files", {{{"id", "b"}, {"name", "b.wav"}, {"mimeType", "audio/wav"}}}}});
        if (query.at("q") == R"('it\'s a \\ folder' in parents and trashed = false)")
            return test::jsonAnswer({{"files", {{{"id", "a"}, {"name", "a.wav"}, {"mimeType", "audio/wav"}}}},
                                     {"nextPageToken", "next"}});
        return test::jsonAnswer({{"files", Json::Value::array()}});
    };

    const auto root = s.client.listFolder("root");
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0], (CloudEntry{"shared-with-me", CloudFolders::Service::googleDrive, "Shared with me",
                                   CloudEntry::Kind::of(Case::folder), std::nullopt, std::nullopt, "root"}));

    const auto shared = s.client.listFolder("shared-with-me");
    ASSERT_EQ(namesOf(shared), std::vector<std::string>{"Theirs.wav"});
    EXPECT_EQ(shared[0].parent, "shared-with-me");

    tokens.clear();
    EXPECT_EQ(namesOf(s.client.listFolder(R"(it's a \ folder)")), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(tokens, (std::vector<std::string>{"", "next"}));
    const auto last = queryOf(s.http->sent().back().url);
    EXPECT_EQ(last.at("q"), R"('it\'s a \\ folder' in parents and trashed = false)");
    EXPECT_EQ(last.at("fields"), "nextPageToken,files(id,name,mimeType,modifiedTime,size)");
    EXPECT_EQ(last.at("pageSize"), "1000");
    EXPECT_EQ(last.at("includeItemsFromAllDrives"), "true");
}

TEST(DriveFolderListing, KindsOfRows) {
    const Json::Value page = {
        {"files",
         {{{"id", "1"}, {"name", "Notes"}, {"mimeType", "application/vnd.google-apps.document"}},
          {{"id", "2"}, {"name", "Sheet"}, {"mimeType", "application/vnd.google-apps.spreadsheet"}},
          {{"id", "3"}, {"name", "Rider.pdf"}, {"mimeType", "application/pdf"}, {"size", "2048"}},
          {{"id", "4"}, {"name", "Song.logicx"}, {"mimeType", folderType}},
          {{"id", "5"}, {"name", "Beats"}, {"mimeType", folderType}},
          {{"id", "6"}, {"name", "Take.wav"}, {"mimeType", "audio/wav"}, {"modifiedTime", "2024-05-01T10:20:30Z"}},
          {{"id", "7"}, {"name", "Stems.zip"}, {"mimeType", "application/zip"}, {"size", "-3"}},
          {{"name", "no id"}, {"mimeType", "audio/wav"}}}}};
    const auto rows = CloudEntry::sorted(GoogleDriveClient::entriesInPage(page, "p"));
    ASSERT_EQ(namesOf(rows), (std::vector<std::string>{"Beats", "Song.logicx", "Stems.zip", "Take.wav", "Rider.pdf"}));
    EXPECT_EQ(rows[1].kind, CloudEntry::Kind::project(DAWKind::logic));
    EXPECT_EQ(rows[4].kind, CloudEntry::Kind::of(Case::other));
    EXPECT_EQ(rows[4].size, 2048);
    EXPECT_EQ(rows[2].size, std::nullopt);      // not a size
    EXPECT_EQ(rows[3].modified, std::nullopt);  // Drive's dates carry a fraction
}

TEST(DropboxFolderListing, PagesJoinedSortedWithoutDeletedRows) {
    ScriptedDropbox s;
    std::vector<std::string> calls;
    s.http->answer = [&](const CloudRequest& request) {
        calls.push_back(request.url.substr(request.url.find("/2/") + 3) + " " + request.body);
        if (request.url.ends_with("files/list_folder"))
            return test::jsonAnswer(
                {{"entries",
                  {{{".tag", "file"}, {"name", "z.wav"}, {"path_display", "/M/z.wav"}, {"size", 5},
                    {"server_modified", "2015-05-12T15:50:38Z"}},
                   {{".tag", "deleted"}, {"name", "gone.wav"}, {"path_display", "/M/gone.wav"}},
                   {{".tag", "folder"}, {"name", "Song.logicx"}, {"path_display", "/M/Song.logicx"}}}},
                 {"has_more", true},
                 {"cursor", "c1"}});
        return test::jsonAnswer({{"entries",
                                  {{{".tag", "file"}, {"name", "Set.als"}, {"path_display", "/M/Set.als"}},
                                   {{".tag", "file"}, {"name", "README"}, {"path_display", "/M/README"}},
                                   {{".tag", "folder"}, {"name", "a"}, {"path_display", "/M/a"}}}},
                                 {"has_more", false}});
    };
    const auto rows = s.client.listFolder("/M");
    EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"a", "Set.als", "Song.logicx", "z.wav", "README"}));
    EXPECT_EQ(rows[1].kind, CloudEntry::Kind::project(DAWKind::ableton));
    EXPECT_EQ(rows[2].kind, CloudEntry::Kind::project(DAWKind::logic));
    EXPECT_EQ(rows[4].kind, CloudEntry::Kind::of(Case::other));
    EXPECT_EQ(rows[3].id, "/M/z.wav");
    EXPECT_EQ(rows[3].parent, "/M");
    EXPECT_EQ(rows[3].size, 5);
    EXPECT_EQ(rows[3].modified, InternetDate::read("2015-05-12T15:50:38.0Z"));
    EXPECT_EQ(calls, (std::vector<std::string>{R"(files/list_folder {"limit":2000,"path":"/M"})",
                                               R"(files/list_folder/continue {"cursor":"c1"})"}));
}

TEST(DropboxSearch, PagesPerExtensionAndOneCopyOfEachFile) {
    struct Case {
        int pages;
        std::size_t requests;
    } cases[] = {{1, 8}, {0, 8}, {5, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        ScriptedDropbox s;
        int cursor = 0;
        std::vector<std::string> queries;
        s.http->answer = [&](const CloudRequest& request) {
            if (request.url.ends_with("files/search_v2")) queries.push_back(Json::parse(request.body)->at("query"));
            // Every answer says there is more.
            return test::jsonAnswer({{"matches", Json::Value::array()}, {"has_more", true}, {"cursor", std::to_string(++cursor)}});
        };
        (void)s.client.searchFiles(c.pages);
        EXPECT_EQ(s.http->sent().size(), c.requests);
        EXPECT_EQ(queries, (std::vector<std::string>{"zip", "aif", "aiff", "flac", "m4a", "mp3", "ogg", "wav"}));
    }

    ScriptedDropbox s;
    s.http->answer = [&](const CloudRequest& request) {
        const auto body = Json::parse(request.body);
        if (body && body->value("query", "") == "zip") {
            EXPECT_EQ(body->at("options"), (Json::Value{{"max_results", 1000}, {"filename_only", true}, {"file_extensions", {"zip"}}}));
            return test::jsonAnswer({{"matches", {match("/Stems.zip", "id:z", "2024-05-01T10:20:30Z")}}});
        }
        if (body && body->value("query", "") == "wav")
            return test::jsonAnswer({{"matches",
                                      {match("/Mixes/Take.WAV", "id:t", "2024-05-02T10:20:30Z"),
                                       match("/Mixes/Old Take.wav", "id:z", "2023-01-01T00:00:00Z"),
                                       match("/Mixes/cover.png")}}});
        return test::jsonAnswer({{"matches", Json::Value::array()}});
    };
    const auto files = s.client.searchFiles(1);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "Take.WAV");
    EXPECT_EQ(files[0].kind, CloudFile::Kind::audio);
    EXPECT_EQ(files[0].folder, "/Mixes");
    EXPECT_EQ(files[0].path, "/Mixes/Take.WAV");
    EXPECT_EQ(files[0].web, "https://www.dropbox.com/home/Mixes");
    // Found under two searches: the later copy stands.
    EXPECT_EQ(files[1].id, "id:z");
    EXPECT_EQ(files[1].name, "Old Take.wav");

    const auto top = DropboxClient::filesInSearchPage({{"matches", {match("/Beat.zip")}}});
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].folder, "/");
    EXPECT_EQ(top[0].id, "/Beat.zip");
    EXPECT_EQ(top[0].web, "https://www.dropbox.com/home");
}

TEST(DropboxFolderListing, ACursorOfferedTwiceEndsTheListing) {
    ScriptedDropbox s;
    s.http->answer = [](const CloudRequest&) {
        return test::jsonAnswer({{"entries", Json::Value::array()}, {"has_more", true}, {"cursor", "same"}});
    };
    EXPECT_EQ(test::failureOf([&] { (void)s.client.listFolder(""); }),
              CloudError::server(200, "the listing of the folder did not end"));
    EXPECT_EQ(s.http->sent().size(), 2u);
}

TEST(InternetDate, DropboxDatesHaveNoFractionAndNoDateLiesBeyondTheClock) {
    EXPECT_EQ(InternetDate::readWhole("2015-05-12T15:50:38Z"), InternetDate::read("2015-05-12T15:50:38.000Z"));
    EXPECT_TRUE(InternetDate::readWhole("2200-01-01T00:00:00Z"));
    for (const char* far : {"4547-05-01T10:20:30.123Z", "9999-12-31T23:59:59.9-23:59", "1000-01-01T00:00:00.0Z"})
        EXPECT_EQ(InternetDate::read(far), std::nullopt) << far;
    EXPECT_EQ(InternetDate::readWhole("2015-05-12T15:50:38.5Z"), std::nullopt);
    EXPECT_EQ(InternetDate::readWhole("2015-02-30T15:50:38Z"), std::nullopt);
}
