#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tavrel {
namespace {

using namespace std::chrono_literals;
const platform::WallTime now0 = Json::fromReferenceSeconds(700000000);

TEST(DropboxProjectSearch, PageLimitZeroMakesOneRequestAQuery) {
    auto http = std::make_shared<test::ScriptedCloudHTTP>();
    DropboxClient client("appkey123456789", http, std::make_shared<MemorySecretStore>(), {}, [] { return now0; },
                         [](double) {});
    client.saveTokens({"access-1", "refresh-1", now0 + 4h, std::nullopt, std::nullopt});
    http->answer = [](const CloudRequest& request) {
        const Json::Value song{{"metadata", {{"metadata", {{".tag", "folder"}, {"name", "Song.logicx"}, {"path_display", "/Song.logicx"}}}}}};
        const Json::Value backup{{"metadata", {{"metadata", {{"name", "Set.als"}, {"path_display", "/P/Backup/Set.als"}, {"id", "id:2"}}}}}};
        const Json::Value dated{{"metadata", {{"metadata", {{"name", "Mix.ptx"}, {"path_display", "/M/Mix.ptx"}, {"id", "id:3"},
                                                            {"server_modified", "2024-05-01T10:20:30Z"}}}}}};
        if (request.url.ends_with("search_v2"))
            return test::jsonAnswer({{"matches", {song, backup, dated}}, {"has_more", true}, {"cursor", "c"}});
        return test::jsonAnswer(Json::Value::object());
    };
    const auto projects = client.findProjects(0);
    EXPECT_EQ(http->sent().size(), 3u);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].id, "id:3");
    EXPECT_TRUE(projects[0].modified.has_value());
    EXPECT_EQ(projects[1].id, "/Song.logicx");
    EXPECT_EQ(projects[1].name, "Song");
    EXPECT_EQ(projects[1].folder, "/");
    EXPECT_EQ(projects[1].web, "https://www.dropbox.com/home");
}

TEST(DropboxProjectSearch, OnlyWholeInternetDatesAreModifiedTimes) {
    const auto modified = [](const std::string& text) {
        const Json::Value match{{"metadata", {{"metadata", {{"name", "Mix.ptx"}, {"path_display", "/M/Mix.ptx"},
                                                            {"server_modified", text}}}}}};
        return DropboxClient::projectFromMatch(match).value().modified;
    };
    const auto at = [](double seconds) { return std::optional(Json::fromReferenceSeconds(seconds)); };
    const std::vector<std::pair<std::string, std::optional<platform::WallTime>>> cases{
        {"2024-05-01T10:20:30Z", at(736251630)},
        {"2024-05-01T12:20:30+02:00", at(736251630)},
        {"2024-05-01T 1:20:30Z", std::nullopt},
        {"2024-05-01T+1:20:30Z", std::nullopt},
        {"+024-05-01T10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30+99:99", std::nullopt},
        {"2024-04-31T10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30.5Z", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(modified(text), expected) << text;
}

TEST(DropboxTemporaryLink, PathOfTheFileAndUnusableAnswers) {
    auto http = std::make_shared<test::ScriptedCloudHTTP>();
    DropboxClient client("appkey123456789", http, std::make_shared<MemorySecretStore>(), {}, [] { return now0; },
                         [](double) {});
    client.saveTokens({"access-1", "refresh-1", now0 + 4h, std::nullopt, std::nullopt});
    Json::Value reply{{"link", "https://dl.example.test/t/abc"}};
    std::string askedPath;
    http->answer = [&](const CloudRequest& request) {
        askedPath = Json::parse(request.body).value().value("path", "");
        return test::jsonAnswer(reply);
    };
    CloudFile file;
    file.name = "Kick.wav";
    struct Case {
        std::optional<std::string> path;
        std::string folder, asked;
    };
    for (const auto& c : std::vector<Case>{{"/A/Kick.wav", "/B", "/A/Kick.wav"}, {std::nullopt, "/", "/Kick.wav"},
                                           {std::nullopt, "/Songs/One", "/Songs/One/Kick.wav"}}) {
        file.path = c.path;
        file.folder = c.folder;
        EXPECT_EQ(client.temporaryLink(file), "https://dl.example.test/t/abc");
        EXPECT_EQ(askedPath, c.asked);
    }
    EXPECT_TRUE(http->sent().back().url.ends_with("files/get_temporary_link"));
    for (const Json::Value& bad : {Json::Value{{"link", 7}}, Json::Value::object(), Json::Value{{"link", "not a link"}},
                                   Json::Value::array()}) {
        reply = bad;
        const auto error = test::failureOf([&] { client.temporaryLink(file); });
        EXPECT_EQ(error.kind(), CloudError::Case::file) << bad;
        EXPECT_STREQ(error.what(), "Dropbox gave no link to play.") << bad;
    }
    http->answer = [](const CloudRequest&) { return CloudResponse{409, R"({"error_summary":"path/not_found/"})", {}}; };
    EXPECT_EQ(test::failureOf([&] { client.temporaryLink(file); }).kind(), CloudError::Case::server);
}

TEST(DriveAudioRange, RangeHeaderAndTotal) {
    auto http = std::make_shared<test::ScriptedCloudHTTP>();
    GoogleDriveEndpoints endpoints;
    endpoints.driveAPI = "https://drive.test/";
    GoogleDriveClient client("id", "secret", http, std::make_shared<MemorySecretStore>(), endpoints,
                             [] { return now0; }, [](double) {});
    client.saveTokens({"a1", "r1", now0 + 1h, std::nullopt, std::nullopt});
    std::string range;
    std::string contentRange = "bytes 0-0/1234";
    http->answer = [&](const CloudRequest& request) {
        range = request.header("Range").value_or("");
        return CloudResponse{206, "R", {{"content-range", contentRange}}};
    };
    auto got = client.audioRange("F1", 0, 0);
    EXPECT_EQ(range, "bytes=0-0");
    EXPECT_EQ(got.bytes, "R");
    EXPECT_EQ(got.total, 1234);
    contentRange = "bytes 0-0/*";
    EXPECT_EQ(client.audioRange("F1", 0, 0).total, std::nullopt);
    EXPECT_EQ(GoogleDriveClient::contentRangeTotal(std::string("bytes 0-9/ 77 ")), 77);
    EXPECT_EQ(GoogleDriveClient::contentRangeTotal(std::string("77")), std::nullopt);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Only a send: the download is the interface's own.
struct SendOnly final : CloudHTTP {
    CloudResponse reply;
    CloudResponse send(const CloudRequest&) override { return reply; }
};

TEST(DefaultDownload, ReplacesTheFileWholeAndKeepsErrorBodies) {
    const auto folder = std::filesystem::temp_directory_path() / ("dl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto destination = folder / "Kick.wav";
    { std::ofstream(destination) << "earlier"; }
    // A second name for the earlier file: a write in place would change it.
    std::filesystem::create_hard_link(destination, folder / "kept");
    SendOnly http;
    http.reply = {404, "not found", {}};
    EXPECT_EQ(http.download({}, destination).body, "not found");
    http.reply = {200, "new", {}};
    EXPECT_EQ(http.download({}, destination).body, "");
    std::ifstream kept(folder / "kept"), now(destination);
    std::string keptText, nowText;
    kept >> keptText;
    now >> nowText;
    EXPECT_EQ(keptText, "earlier");
    EXPECT_EQ(nowText, "new");
    http.reply = {204, "", {}};
    http.download({}, folder / "empty");
    EXPECT_TRUE(std::filesystem::exists(folder / "empty"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrel
