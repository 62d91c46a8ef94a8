#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/LoopbackRedirect.h"
#include "DriveStandIn.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavrel;
using namespace std::chrono_literals;
using Entry = test::DriveStandIn::Entry;

namespace {

// A connected client against the Drive stand-in, its waits kept.
struct DriveRun {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    std::vector<double> pauses;
    GoogleDriveClient client{"drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(), store,
                             drive.endpoints(), {}, [this](double seconds) { pauses.push_back(seconds); }};

    DriveRun() { client.saveTokens({"access-1", "refresh-1", clock->now() + 1h, std::nullopt, std::nullopt}); }

    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& seen : drive.driveRequests()) {
            std::string q;
            if (auto found = seen.query.find("q"); found != seen.query.end()) q = " " + found->second;
            out.push_back(seen.method + " " + seen.path + q);
        }
        return out;
    }
};

const std::string appSearch = "GET /drive/v3/files appProperties has { key='tavrel' and value='root' } and trashed = false";
const std::string folderTail = " in parents and mimeType = 'application/vnd.google-apps.folder' and trashed = false";

Entry folder(std::string name, std::string parent = "root") {
    Entry e;
    e.name = std::move(name);
    e.mimeType = "application/vnd.google-apps.folder";
    e.parents = {std::move(parent)};
    return e;
}

}  // namespace

TEST(GoogleDriveStandInRun, SignsInRenewsAndSignsOut) {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    auto store = std::make_shared<MemorySecretStore>();
    std::vector<double> pauses;
    GoogleDriveClient client("drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(), store, drive.endpoints(),
                             {}, [&](double seconds) { pauses.push_back(seconds); });
    const auto pkce = OAuthPKCE::fresh();
    EXPECT_EQ(test::failureOf([&] { client.exchangeCode("bad-code", pkce.verifier, "http://127.0.0.1:1/cb"); }),
              CloudError::signInFailed("Bad Request"));
    drive.inject({"/v1/userinfo", test::LoopbackHTTPServer::Answer(503, "<html>busy</html>", "text/html")});
    client.exchangeCode("good-code", pkce.verifier, "http://127.0.0.1:1/cb");
    const CloudTokens expected{"access-1", "refresh-1", clock->now() + 3599s, std::string("ann@example.com"),
                               drive.grantedScope};
    EXPECT_EQ(client.loadTokens(), expected);
    EXPECT_TRUE(client.hasFullDriveAccess());
    EXPECT_EQ(pauses, std::vector<double>{2});
    // Nothing readable in the store but the record: no token in the clear elsewhere.
    EXPECT_EQ(Json::parse(*store->read("googledrive"))->size(), 5u);

    // An access token Google no longer takes: one renewal, then the answer.
    drive.currentAccess = "access-elsewhere";
    drive.currentRefresh = "refresh-1";
    EXPECT_EQ(client.authorizedRequest(drive.endpoints().openID + "v1/userinfo").value("email", ""), "ann@example.com");
    EXPECT_EQ(client.loadTokens()->access, "access-2");
    EXPECT_EQ(client.loadTokens()->refresh, "refresh-1");  // none came back: kept

    // A cut connection is the transport's failure, passed on.
    drive.inject({"/v1/userinfo", test::LoopbackHTTPServer::Answer(200, "", "application/json").cutAfterBody(50)});
    EXPECT_THROW(client.authorizedRequest(drive.endpoints().openID + "v1/userinfo"), CloudTransportError);

    client.signOut();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(drive.revoked, std::vector<std::string>{"refresh-1"});
}

TEST(GoogleDriveFolders, TheAppFolderIsSearchedOnceAndMadeWithItsProperty) {
    DriveRun run;
    GoogleDriveClient::Folders cache;
    const std::string id = run.client.appFolderID(cache);
    EXPECT_EQ(run.sent(), (std::vector<std::string>{appSearch, "POST /drive/v3/files"}));
    const auto made = run.drive.driveRequests().back();
    EXPECT_EQ(Json::parse(made.body),
              Json::parse(R"({"name":"Tavrel","mimeType":"application/vnd.google-apps.folder","parents":["root"],)"
                          R"("appProperties":{"tavrel":"root"}})"));
    EXPECT_EQ(made.headers.at("content-type"), "application/json; charset=UTF-8");
    EXPECT_EQ(run.drive.entry(id).name, "Tavrel");
    EXPECT_EQ(run.client.appFolderID(cache), id);
    EXPECT_EQ(run.client.folderID({}, cache), id);
    EXPECT_EQ(run.sent().size(), 2u);  // nothing more with the same cache
}

TEST(GoogleDriveFolders, TheAppFolderIsKnownByItsPropertyNotItsName) {
    DriveRun run;
    Entry impostor = folder("Tavrel");
    run.drive.add(impostor);
    Entry renamed = folder("My Deliveries");
    renamed.appProperties = {{"tavrel", "root"}};
    const std::string first = run.drive.add(renamed);
    renamed.name = "Second";
    run.drive.add(renamed);
    GoogleDriveClient::Folders cache;
    EXPECT_EQ(run.client.appFolderID(cache), first);
    EXPECT_EQ(run.sent(), std::vector<std::string>{appSearch});

    // A chosen folder is the app folder, found without a word to Drive.
    DriveRun chosen;
    chosen.client.setChosenRoot("chosen1");
    GoogleDriveClient::Folders other;
    EXPECT_EQ(chosen.client.appFolderID(other), "chosen1");
    EXPECT_TRUE(chosen.sent().empty());
}

TEST(GoogleDriveFolders, ChainsAreFoundOrMadeOnceAndQuotedSafely) {
    DriveRun run;
    Entry app = folder("Tavrel");
    app.appProperties = {{"tavrel", "root"}};
    const std::string appID = run.drive.add(app);
    const std::string mixes = run.drive.add(folder("Mixes", appID));
    Entry trashed = folder("Stems", appID);
    trashed.trashed = true;
    const std::string oldStems = run.drive.add(trashed);

    GoogleDriveClient::Folders cache;
    run.client.prepareFolders({"Mixes/a.wav", "/Mixes/b.wav", "Tavrel/Stems/c.wav", "d.wav"}, cache);
    EXPECT_EQ(run.sent(), (std::vector<std::string>{
                              appSearch,
                              "GET /drive/v3/files name = 'Mixes' and '" + appID + "'" + folderTail,
                              "GET /drive/v3/files name = 'Stems' and '" + appID + "'" + folderTail,
                              "POST /drive/v3/files",
                          }));
    EXPECT_EQ(cache.find("/Mixes"), mixes);
    const auto stems = cache.find("/Stems");
    ASSERT_TRUE(stems);
    EXPECT_NE(*stems, oldStems);  // the trashed one is not taken
    EXPECT_EQ(run.drive.entry(*stems).parents, std::vector<std::string>{appID});

    // Apostrophes and backslashes stay inside the quotes.
    const std::string bob = run.client.folderIDForPath("Tavrel/Mixes/Bob's Mix/a\\b", cache);
    const auto sent = run.sent();
    EXPECT_EQ(sent[4], "GET /drive/v3/files name = 'Bob\\'s Mix' and '" + mixes + "'" + folderTail);
    EXPECT_EQ(run.drive.entry(bob).name, "a\\b");
    EXPECT_EQ(run.drive.entry(run.drive.entry(bob).parents[0]).name, "Bob's Mix");
    EXPECT_EQ(GoogleDriveClient::quoted("a\\'b"), "'a\\\\\\'b'");
}

TEST(GoogleDriveFolders, LinksSharingAndDeletion) {
    DriveRun run;
    run.client.setChosenRoot("root");
    GoogleDriveClient::Folders cache;
    const auto link = run.client.webLink("Tavrel/Share", cache);
    const std::string share = *cache.find("/Share");
    EXPECT_EQ(link, "https://drive.example/open?id=" + share);
    EXPECT_EQ(run.drive.driveRequests().back().query.find("fields")->second, "webViewLink");

    Entry hidden = folder("Hidden");
    hidden.webLink = false;
    run.drive.add(hidden);
    EXPECT_EQ(run.client.webLink("Hidden", cache), std::nullopt);

    run.client.shareWithAnyone(share);
    EXPECT_EQ(run.drive.shared, std::vector<std::string>{share});
    EXPECT_EQ(run.drive.driveRequests().back().target,
              "/drive/v3/files/" + share + "/permissions?fields=id&supportsAllDrives=true");

    run.client.deleteFile(share);
    EXPECT_EQ(run.sent().back(), "DELETE /drive/v3/files/" + share);
    EXPECT_EQ(test::failureOf([&] { run.client.deleteFile(share); }),
              CloudError::server(404, "File not found: " + share + "."));

    // A made folder without an identifier in the answer.
    run.drive.inject({"/drive/v3/files", test::LoopbackHTTPServer::Answer(200, "not json", "text/plain"), "POST"});
    EXPECT_EQ(test::failureOf([&] { run.client.createFolder("X", "root"); }), CloudError::server(200, "no folder came back"));
}

TEST(GoogleDriveFolders, ContentComesDownWholeOrNotAtAll) {
    DriveRun run;
    Entry take;
    take.name = "Take.wav";
    take.content = std::string(5000, 't');
    const std::string id = run.drive.add(take);
    test::TempDir folder;
    const auto local = folder / "Take.wav";
    CloudAudioLoader::request(run.client, run.client.mediaRequest(id), local);
    EXPECT_EQ(Files::read(local), take.content);
    run.drive.inject({"/drive/v3/files/" + id, test::LoopbackHTTPServer::Answer(200, "short", "audio/wav").cutAfterBody(5000)});
    EXPECT_THROW(CloudAudioLoader::request(run.client, run.client.mediaRequest(id), local), CloudTransportError);
    EXPECT_EQ(Files::read(local), take.content);
}
