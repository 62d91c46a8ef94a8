#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Cloud/CloudTestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace std::chrono_literals;
const platform::WallTime now0 = Json::fromReferenceSeconds(700000000);

// A Dropbox client over a scripted transport; `reply` answers by endpoint.
struct ScriptedDropbox {
    std::shared_ptr<test::ScriptedCloudHTTP> http = std::make_shared<test::ScriptedCloudHTTP>();
    std::vector<double> pauses;
    DropboxClient client{"appkey123456789", http, std::make_shared<MemorySecretStore>(), {},
                         [] { return now0; }, [this](double seconds) { pauses.push_back(seconds); }};
    std::function<CloudResponse(const std::string& endpoint, const Json::Value& body)> reply;

    ScriptedDropbox() {
        client.saveTokens({"access-1", "refresh-1", now0 + 4h, std::nullopt, std::nullopt});
        http->answer = [this](const CloudRequest& request) {
            const std::string endpoint = request.url.substr(request.url.find("/2/") + 3);
            return reply(endpoint, Json::parse(request.body).value_or(Json::Value::object()));
        };
    }
    std::vector<std::string> endpoints() const {
        std::vector<std::string> out;
        for (const auto& sent : http->sent()) out.push_back(sent.endpoint());
        return out;
    }
};

TEST(DropboxShares, ShareJobIsPolledThirtyTimesAtMost) {
    for (int pending : {29, 30}) {
        ScriptedDropbox box;
        int polls = 0;
        box.reply = [&](const std::string& endpoint, const Json::Value&) {
            if (endpoint == "sharing/share_folder") return test::jsonAnswer({{"async_job_id", "job"}});
            if (++polls <= pending) return test::jsonAnswer({{".tag", "in_progress"}});
            return test::jsonAnswer({{".tag", "complete"}, {"shared_folder_id", "sf1"}});
        };
        if (pending == 29) {
            EXPECT_EQ(box.client.shareFolder("/Tavrel/Song"), "sf1");
        } else {
            EXPECT_EQ(test::failureOf([&] { box.client.shareFolder("/Tavrel/Song"); }),
                      CloudError::server(200, "Dropbox took too long to share the folder"));
        }
        EXPECT_EQ(box.pauses, std::vector<double>(30, 1.0));
    }
}

TEST(DropboxShares, MasterOnlyWithoutMasterFailsAfterSharingAndKeepsTheRecord) {
    ScriptedDropbox box;
    box.reply = [](const std::string& endpoint, const Json::Value&) {
        if (endpoint == "sharing/share_folder") return test::jsonAnswer({{"shared_folder_id", "sf1"}});
        return test::jsonAnswer(Json::Value::object());
    };
    try {
        box.client.share("/Tavrel/Song", "Song", {"a@x.com", "b@x.com"}, ShareAccess::masterOnly, false, std::nullopt,
                         std::nullopt, now0);
        FAIL() << "no failure";
    } catch (const ShareFailure& failure) {
        EXPECT_STREQ(failure.what(), CloudError::file("No master to open to anyone.").what());
        EXPECT_EQ(failure.partial().sharedFolder, "sf1");
        EXPECT_EQ(failure.partial().recipients, (std::vector<std::string>{"a@x.com", "b@x.com"}));
    }
    EXPECT_EQ(box.endpoints(), (std::vector<std::string>{"sharing/share_folder", "sharing/add_folder_member"}));
}

TEST(DropboxShares, AnyoneShareFailingLateCarriesItsOpenLinks) {
    ScriptedDropbox box;
    box.reply = [](const std::string& endpoint, const Json::Value& body) {
        if (endpoint == "sharing/create_shared_link_with_settings")
            return test::jsonAnswer({{"url", "https://www.dropbox.com/scl/fo/" + body["path"].get<std::string>().substr(8) + "?dl=0"}});
        return test::jsonAnswer(Json::Value::object());
    };
    auto made = box.client.share("/Tavrel/Song", "Song", {}, ShareAccess::anyone, true, std::string("mix.wav"),
                                 std::nullopt, now0);
    ASSERT_TRUE(made.openLinks);
    EXPECT_EQ(made.openLinks->size(), 2u);
    EXPECT_EQ(made.download, "https://www.dropbox.com/scl/fo/Song?dl=1");
    EXPECT_EQ(made.stream, "https://www.dropbox.com/scl/fo/Song/mix.wav?raw=1");
    EXPECT_EQ(made.canEdit, false);

    // The master's link is made, then the members request fails.
    ScriptedDropbox late;
    late.reply = [](const std::string& endpoint, const Json::Value&) {
        if (endpoint == "sharing/share_folder") return test::jsonAnswer({{"shared_folder_id", "sf1"}});
        if (endpoint == "sharing/create_shared_link_with_settings") return test::jsonAnswer({{"url", "https://www.dropbox.com/s/m"}});
        if (endpoint == "sharing/add_folder_member") return test::jsonAnswer({{"error_summary", "too_many/"}}, 400);
        return test::jsonAnswer(Json::Value::object());
    };
    try {
        late.client.share("/Tavrel/Song", "Song", {"a@x.com"}, ShareAccess::anyone, false, std::nullopt, std::nullopt, now0);
        FAIL() << "no failure";
    } catch (const ShareFailure& failure) {
        EXPECT_EQ(failure.status(), 400);
        EXPECT_EQ(failure.partial().sharedFolder, "sf1");
    }
}

TEST(DropboxShares, AFailedFirstRevocationLeavesTheRest) {
    ScriptedDropbox box;
    box.reply = [](const std::string& endpoint, const Json::Value&) {
        if (endpoint == "sharing/revoke_shared_link") return test::jsonAnswer({{"error_summary", "nope/"}}, 400);
        return test::jsonAnswer(Json::Value::object());
    };
    CloudShare share;
    share.openLinks = std::vector<std::string>{"https://www.dropbox.com/s/1", "https://www.dropbox.com/s/2"};
    share.sharedFolder = "sf1";
    EXPECT_EQ(test::failureOf([&] { box.client.stopSharing(share); }).status(), 400);
    EXPECT_EQ(box.endpoints(), std::vector<std::string>{"sharing/revoke_shared_link"});
}

TEST(DropboxLinks, RewritesKeepOtherItemsInOrder) {
    EXPECT_EQ(DropboxClient::downloadLink("https://www.dropbox.com/s/a?dl=0&x=1&dl=0"), "https://www.dropbox.com/s/a?x=1&dl=1");
    EXPECT_EQ(DropboxClient::rawLink("https://www.dropbox.com/s/a?dl=0&x=1&raw=0"), "https://www.dropbox.com/s/a?x=1&raw=1");
    EXPECT_EQ(DropboxClient::downloadLink("https://www.dropbox.com/home/Song"), std::nullopt);
}

// Drive over a scripted transport; folders are cached, so no lookups happen.
struct ScriptedDriveShare {
    std::shared_ptr<test::ScriptedCloudHTTP> http = std::make_shared<test::ScriptedCloudHTTP>();
    GoogleDriveClient client{"id", "secret", http, std::make_shared<MemorySecretStore>(),
                             [] {
                                 GoogleDriveEndpoints e;
                                 e.driveAPI = "https://drive.test/";
                                 return e;
                             }(),
                             [] { return now0; }, [](double) {}};
    GoogleDriveClient::Folders folders;
    std::vector<CloudRequest> seen;
    std::function<CloudResponse(const CloudRequest&)> reply;
    ScriptedDriveShare() {
        client.saveTokens({"a1", "r1", now0 + 1h, std::nullopt, std::nullopt});
        folders.keep("/", "root");
        folders.keep("/Song", "F1");
        http->answer = [this](const CloudRequest& request) {
            seen.push_back(request);
            return reply(request);
        };
    }
};

TEST(DriveShares, AnyoneWithTwoPeople) {
    ScriptedDriveShare drive;
    int next = 0;
    drive.reply = [&](const CloudRequest& request) {
        if (request.method == "POST") return test::jsonAnswer({{"id", "p" + std::to_string(++next)}});
        return test::jsonAnswer({{"webViewLink", "https://drive.google.com/drive/folders/F1"}});
    };
    auto made = drive.client.share("Tavrel/Song", "Song", {"a@x.com", "b@x.com"}, drive.folders, ShareAccess::anyone,
                                   false, std::nullopt, std::nullopt, now0);
    ASSERT_EQ(drive.seen.size(), 4u);
    EXPECT_NE(drive.seen[0].body.find("a@x.com"), std::string::npos);
    EXPECT_NE(drive.seen[1].body.find("b@x.com"), std::string::npos);
    EXPECT_NE(drive.seen[2].body.find("\"anyone\""), std::string::npos);
    EXPECT_EQ(drive.seen[3].method, "GET");
    EXPECT_EQ(made.permissions, (std::map<std::string, std::string>{{"a@x.com", "p1"}, {"b@x.com", "p2"}, {"*anyone", "p3"}}));
    EXPECT_EQ(made.folder, "F1");
}

TEST(DriveShares, AGrantWithoutIdNamesThatAddressAndKeepsTheEarlierOnes) {
    ScriptedDriveShare drive;
    int grants = 0;
    drive.reply = [&](const CloudRequest&) {
        return ++grants == 2 ? test::jsonAnswer(Json::Value::object()) : test::jsonAnswer({{"id", "p1"}});
    };
    try {
        drive.client.share("Song", "Song", {"a@x.com", "b@x.com", "c@x.com"}, drive.folders, ShareAccess::people, false,
                           std::nullopt, std::nullopt, now0);
        FAIL() << "no failure";
    } catch (const ShareFailure& failure) {
        EXPECT_EQ(static_cast<const CloudError&>(failure), CloudError::server(200, "Google did not share it with b@x.com"));
        EXPECT_EQ(failure.partial().permissions, (std::map<std::string, std::string>{{"a@x.com", "p1"}}));
    }
    EXPECT_EQ(drive.seen.size(), 2u);
}

TEST(DriveShares, StopSharingDeletesMasterPermissionOnTheMaster) {
    ScriptedDriveShare drive;
    drive.reply = [](const CloudRequest&) { return CloudResponse{204, "", {}}; };
    CloudShare share;
    share.folder = "F1";
    share.access = ShareAccess::masterOnly;
    share.mixFile = "M1";
    share.permissions = {{"*anyone", "p9"}, {"a@x.com", "p1"}};
    drive.client.stopSharing(share);
    ASSERT_EQ(drive.seen.size(), 2u);
    EXPECT_TRUE(drive.seen[0].url.starts_with("https://drive.test/drive/v3/files/M1/permissions/p9"));
    EXPECT_TRUE(drive.seen[1].url.starts_with("https://drive.test/drive/v3/files/F1/permissions/p1"));
}

}  // namespace
}  // namespace tavrel
