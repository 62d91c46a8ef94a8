#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "DriveStandIn.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace tavrel;
using namespace std::chrono_literals;
using test::ScriptedDrive;

namespace {

std::vector<std::string> queryNames(const std::string& url) {
    std::vector<std::string> names;
    std::size_t start = url.find('?') + 1;
    while (start > 0 && start < url.size()) {
        auto end = url.find('&', start);
        if (end == std::string::npos) end = url.size();
        names.push_back(url.substr(start, url.find('=', start) - start));
        start = end + 1;
    }
    return names;
}

using test::failureOf;

const std::string fullScope = "https://auth.example/scopes/drive";

}  // namespace

TEST(GoogleDriveSignIn, AuthorizeURLHasItsNineItemsInOrder) {
    ScriptedDrive s;
    const auto url = s.client.authorizeURL("CHALLENGE", "http://127.0.0.1:53682/cb", "st+ate");
    EXPECT_TRUE(url.starts_with("https://accounts.example/o/oauth2/v2/auth?client_id=drive-client&"));
    EXPECT_EQ(queryNames(url), (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope",
                                                         "code_challenge", "code_challenge_method", "access_type",
                                                         "prompt", "state"}));
    EXPECT_NE(url.find("&scope=https%3A%2F%2Fauth.example%2Fscopes%2Fdrive%20openid%20email&"), std::string::npos);
    EXPECT_NE(url.find("&code_challenge=CHALLENGE&code_challenge_method=S256&access_type=offline&prompt=consent&"),
              std::string::npos);
    EXPECT_TRUE(url.ends_with("&state=st%2Bate"));
    EXPECT_EQ(s.client.scopes(), (std::vector<std::string>{fullScope, "openid", "email"}));
}

TEST(GoogleDriveSignIn, FormsAreSortedWithPlusEncodedAndTheSecretOnlyWhenThere) {
    for (const std::string secret : {"drive-secret", ""}) {
        SCOPED_TRACE(secret);
        auto http = std::make_shared<test::ScriptedCloudHTTP>();
        std::vector<std::string> forms;
        http->answer = [&](const CloudRequest& request) {
            if (request.url == "https://oauth.example/token") {
                forms.push_back(request.body);
                EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
                return test::jsonAnswer({{"access_token", "a+1"}, {"refresh_token", "r+1"}});
            }
            return test::jsonAnswer({{"email", "ann@example.com"}});
        };
        GoogleDriveClient client("drive-client", secret, http, std::make_shared<MemorySecretStore>(),
                                 ScriptedDrive::endpoints(), [] { return ScriptedDrive::start; }, [](double) {});
        client.exchangeCode("c+d", "v", "http://127.0.0.1:1/cb");
        client.refresh(true);
        const std::string secretItem = secret.empty() ? "" : "client_secret=drive-secret&";
        EXPECT_EQ(forms, (std::vector<std::string>{
                             "client_id=drive-client&" + secretItem +
                                 "code=c%2Bd&code_verifier=v&grant_type=authorization_code&"
                                 "redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcb",
                             "client_id=drive-client&" + secretItem + "grant_type=refresh_token&refresh_token=r%2B1"}));
        EXPECT_EQ(client.loadTokens()->account, "ann@example.com");
    }
}

TEST(GoogleDriveSignIn, RefusedExchangesSayWhyAndStoreNothing) {
    struct Case {
        CloudResponse answer;
        std::string message;
    };
    const std::vector<Case> cases = {
        {test::jsonAnswer({{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 3600}}, 201), "status 201"},
        {test::jsonAnswer({{"access_token", "a"}}), "no refresh token came back"},
        {test::jsonAnswer({{"access_token", "a"}, {"refresh_token", 7}}), "no refresh token came back"},
        {test::jsonAnswer({{"error", "invalid_grant"}}, 400), "invalid_grant"},
        {test::jsonAnswer({{"error", "invalid_grant"}, {"error_description", "Bad Request"}}, 400), "Bad Request"},
        {CloudResponse{500, "<html>oops</html>", {}}, "status 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedDrive s;
        s.http->answer = [&](const CloudRequest&) { return c.answer; };
        EXPECT_EQ(failureOf([&] { s.client.exchangeCode("code", "verifier", "http://127.0.0.1:1/cb"); }),
                  CloudError::signInFailed(c.message));
        EXPECT_FALSE(s.client.isConnected());
    }
}

TEST(GoogleDriveSignIn, RenewalKeepsWhatGoogleDoesNotSend) {
    struct Case {
        const char* name;
        Json::Value answer;
        CloudTokens expected;
    };
    const auto at = [](double seconds) { return ScriptedDrive::start + std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::duration<double>(seconds)); };
    const std::vector<Case> cases = {
        {"bare", {{"access_token", "a2"}}, {"a2", "refresh-1", at(3600), "ann@example.com", "openid email"}},
        {"all", {{"access_token", "a2"}, {"refresh_token", "r2"}, {"scope", fullScope}, {"expires_in", 100}},
         {"a2", "r2", at(100), "ann@example.com", fullScope}},
        {"no access", {{"expires_in", "soon"}}, {"", "refresh-1", at(3600), "ann@example.com", "openid email"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDrive s;
        s.client.saveTokens({"a1", "refresh-1", ScriptedDrive::start + 1h, "ann@example.com", "openid email"});
        s.http->answer = [&](const CloudRequest&) { return test::jsonAnswer(c.answer); };
        EXPECT_EQ(s.client.refresh(true), c.expected.access);  // forced: fresh tokens are renewed too
        EXPECT_EQ(s.http->sent().size(), 1u);
        EXPECT_EQ(s.client.loadTokens(), c.expected);
    }
    for (const auto& [left, renews] : std::vector<std::pair<double, bool>>{{301, false}, {300, true}, {-1, true}}) {
        SCOPED_TRACE(left);
        ScriptedDrive s;
        s.connect(left);
        s.http->answer = [](const CloudRequest&) { return test::jsonAnswer({{"access_token", "a2"}}); };
        EXPECT_EQ(s.client.refresh(false), renews ? "a2" : "access-1");
        EXPECT_EQ(s.http->sent().size(), renews ? 1u : 0u);
    }
    // A refused renewal leaves the record as it was.
    ScriptedDrive s;
    s.connect(10);
    const auto before = s.client.loadTokens();
    s.http->answer = [](const CloudRequest&) { return test::jsonAnswer({{"error", "invalid_grant"}}, 400); };
    EXPECT_EQ(failureOf([&] { s.client.refresh(false); }), CloudError::signInFailed("invalid_grant"));
    EXPECT_EQ(s.client.loadTokens(), before);
}

TEST(GoogleDriveSignIn, FullAccessOnlyWithTheFullScopeAmongTheGrantedOnes) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, false},
        {"openid email", false},
        {"openid " + fullScope + " email", true},
        {"  " + fullScope + "  ", true},
        {fullScope + ".file email", false},
        {"https://auth.example/scopes/drive.readonly", false},
    };
    for (const auto& [granted, full] : cases) {
        SCOPED_TRACE(granted.value_or("(none)"));
        ScriptedDrive s;
        s.connect(3600, granted);
        EXPECT_EQ(s.client.hasFullDriveAccess(), full);
    }
    EXPECT_FALSE(ScriptedDrive().client.hasFullDriveAccess());
}

TEST(GoogleDriveSignIn, AnAddressThatCannotBeReadLeavesTheAccountConnected) {
    ScriptedDrive s;
    s.http->answer = [](const CloudRequest& request) {
        if (request.url.ends_with("/token"))
            return test::jsonAnswer({{"access_token", "a"}, {"refresh_token", "r"}, {"scope", "openid"}});
        EXPECT_EQ(request.url, "https://openid.example/v1/userinfo");
        EXPECT_EQ(request.header("Authorization"), "Bearer a");
        return CloudResponse{500, "", {}};
    };
    s.client.exchangeCode("code", "verifier", "http://127.0.0.1:1/cb");
    EXPECT_EQ(s.http->sent().size(), 5u);  // the token, then four tries at the address
    EXPECT_EQ(s.pauses, (std::vector<double>{2, 4, 6}));
    const CloudTokens expected{"a", "r", ScriptedDrive::start + 3600s, std::nullopt, "openid"};
    EXPECT_EQ(s.client.loadTokens(), expected);
}

TEST(GoogleDriveSignIn, SignOutForgetsTheTokensWhateverTheNetworkDoes) {
    {
        ScriptedDrive s;
        s.http->answer = [](const CloudRequest&) -> CloudResponse { throw CloudTransportError("offline"); };
        s.client.signOut();  // nothing stored: nothing sent
        EXPECT_TRUE(s.http->sent().empty());
        s.client.saveTokens({"a", "1//0a-b_c.d~e", ScriptedDrive::start, std::nullopt, std::nullopt});
        s.client.signOut();
        EXPECT_FALSE(s.client.isConnected());
        ASSERT_EQ(s.http->sent().size(), 1u);
        EXPECT_EQ(s.http->sent()[0].url, "https://oauth.example/revoke");
        EXPECT_EQ(s.http->sent()[0].bodyStart, "token=1%2F%2F0a%2Db%5Fc%2Ed%7Ee");
    }
    ScriptedDrive s;
    s.connect();
    s.http->answer = [](const CloudRequest&) { return CloudResponse{400, "{\"error\":\"invalid_token\"}", {}}; };
    s.client.signOut();
    EXPECT_FALSE(s.client.isConnected());
    EXPECT_EQ(failureOf([&] { s.client.refresh(false); }), CloudError::notConnected());
}

TEST(GoogleDriveSignIn, AuthorizedAnswersAreObjectsAndRefusalsSayGooglesWords) {
    struct Case {
        CloudResponse answer;
        std::optional<Json::Value> object;
        std::string message;
    };
    const std::vector<Case> cases = {
        {CloudResponse{204, "", {}}, Json::Value::object(), ""},
        {test::jsonAnswer(Json::Value::array({1})), Json::Value::object(), ""},
        {test::jsonAnswer({{"email", "x"}}), Json::Value{{"email", "x"}}, ""},
        {test::jsonAnswer({{"error", {{"message", "Rate Limit"}}}}, 403), std::nullopt, "Rate Limit"},
        {test::jsonAnswer({{"error", "invalid_request"}}, 400), std::nullopt, "no reason given"},
        {CloudResponse{404, "Not Found", {}}, std::nullopt, "no reason given"},
        {CloudResponse{302, "", {{"location", "https://elsewhere.example/"}}}, std::nullopt, "no reason given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        ScriptedDrive s;
        s.connect();
        s.http->answer = [&](const CloudRequest&) { return c.answer; };
        if (c.object) {
            EXPECT_EQ(s.client.authorizedRequest("https://openid.example/v1/userinfo"), *c.object);
        } else {
            EXPECT_EQ(failureOf([&] { s.client.authorizedRequest("https://openid.example/v1/userinfo"); }),
                      CloudError::server(c.answer.status, c.message));
        }
    }
}

TEST(GoogleDriveSignIn, ParallelRenewalsMakeOneRequest) {
    // Google may rotate the refresh token; a second renewal that raced the
    // first would spend the old one. The second caller must take the first
    // renewal's result instead.
    auto store = std::make_shared<test::WatchedStore>();
    auto http = std::make_shared<test::ScriptedCloudHTTP>();
    GoogleDriveClient client("drive-client", "", http, store, ScriptedDrive::endpoints(),
                             [] { return ScriptedDrive::start; }, [](double) {});
    client.saveTokens({"access-1", "refresh-1", ScriptedDrive::start - 10s, std::nullopt, std::nullopt});
    std::mutex mutex;
    std::set<std::string> spent;
    int tokenRequests = 0;
    std::atomic<bool> secondStarted = false;
    http->answer = [&](const CloudRequest& request) {
        const auto at = request.body.find("refresh_token=");
        const std::string refresh = request.body.substr(at + 14, request.body.find('&', at) - at - 14);
        {
            std::lock_guard lock(mutex);
            ++tokenRequests;
            if (!spent.insert(refresh).second) return test::jsonAnswer({{"error", "invalid_grant"}}, 400);
        }
        if (tokenRequests == 1) {
            std::unique_lock lock(store->mutex);
            const int before = store->reads;
            secondStarted = true;
            store->changed.wait(lock, [&] { return store->reads > before; });
        }
        return test::jsonAnswer({{"access_token", "access-2"}, {"refresh_token", "refresh-2"}});
    };
    std::string first, second;
    std::thread a([&] {
        try {
            first = client.refresh(false);
        } catch (const std::exception& error) {
            first = error.what();
        }
    });
    while (!secondStarted) std::this_thread::yield();
    try {
        second = client.refresh(false);
    } catch (const std::exception& error) {
        second = error.what();
    }
    a.join();
    EXPECT_EQ(tokenRequests, 1);
    EXPECT_EQ(first, "access-2");
    EXPECT_EQ(second, "access-2");
    EXPECT_EQ(client.loadTokens()->refresh, "refresh-2");
}

TEST(GoogleDriveRequests, FilesURLsSortTheirItemsOverSupportsAllDrives) {
    const std::string base = "https://drive.example/";
    EXPECT_EQ(CloudAudioLoader::driveFilesURL(base, "", {}), base + "drive/v3/files?supportsAllDrives=true");
    EXPECT_EQ(CloudAudioLoader::driveFilesURL(base, "", {{"q", "name = 'a b'"}, {"fields", "files(id)"}}),
              base + "drive/v3/files?fields=files%28id%29&q=name%20%3D%20%27a%20b%27&supportsAllDrives=true");
    EXPECT_EQ(CloudAudioLoader::driveFilesURL(base, "/1AbC-x_9/permissions", {{"supportsAllDrives", "false"}}),
              base + "drive/v3/files/1AbC-x_9/permissions?supportsAllDrives=false");
}

TEST(GoogleDriveRequests, IdentifiersThatAreNotDrivesFailBeforeAnythingIsSent) {
    for (const std::string id : {"a/b", "a?alt=media", "..", "", "a b", "%2e%2e", "a#b", "caf\u00e9", "a/permissions"}) {
        SCOPED_TRACE(id);
        ScriptedDrive s;
        s.connect();
        s.http->answer = [](const CloudRequest&) { return test::jsonAnswer({{"id", "x"}}); };
        const auto refused = CloudError::file("That is not a Drive file identifier.");
        EXPECT_EQ(failureOf([&] { s.client.deleteFile(id); }), refused);
        EXPECT_EQ(failureOf([&] { s.client.shareWithAnyone(id); }), refused);
        EXPECT_EQ(failureOf([&] { (void)s.client.mediaRequest(id); }), refused);
        if (id != "a/permissions") {
            EXPECT_EQ(failureOf([&] { (void)CloudAudioLoader::driveFilesURL("https://drive.example/", "/" + id, {}); }),
                      refused);
        }
        EXPECT_TRUE(s.http->sent().empty());
    }
    // An identifier the service itself gave is held to the same rule.
    ScriptedDrive s;
    s.connect();
    s.client.setChosenRoot("root-1");
    s.http->answer = [](const CloudRequest&) { return test::jsonAnswer({{"files", {{{"id", "../../x?y="}}}}}); };
    GoogleDriveClient::Folders cache;
    EXPECT_EQ(failureOf([&] { s.client.webLink("Mixes", cache); }),
              CloudError::file("That is not a Drive file identifier."));
    EXPECT_EQ(s.http->sent().size(), 1u);  // the search only
}

TEST(GoogleDriveRequests, StatusesTheCallerSeesAndTheOnesThePolicyTakes) {
    struct Case {
        const char* name;
        std::vector<CloudResponse> answers;
        std::optional<std::int64_t> answered;  // the status handed back, or
        std::optional<CloudError> failure;     // the failure
        std::vector<double> pauses;
        int tokenRequests = 0;
    };
    const CloudResponse busy{500, R"({"error":{"message":"Backend Error"}})", {}};
    const std::vector<Case> cases = {
        {"308", {{308, "", {{"range", "bytes=0-9"}}}}, 308, {}, {}},
        {"302", {{302, "", {{"location", "https://x.example/"}}}}, 302, {}, {}},
        {"304", {{304, "", {}}}, {}, CloudError::server(304, "no reason given"), {}},
        {"500 x4", {busy, busy, busy, busy}, {}, CloudError::server(500, "Backend Error"), {2, 4, 6}},
        {"500 x3", {busy, busy, busy, {200, "{}", {}}}, 200, {}, {2, 4, 6}},
        {"429", {{429, "", {{"retry-after", "7"}}}, {201, "", {}}}, 201, {}, {7}},
        {"401 401",
         {{401, R"({"error":{"message":"first"}})", {}}, {401, R"({"error":{"message":"second"}})", {}}},
         {}, CloudError::server(401, "second"), {}, 1},
        {"403", {{403, R"({"error":{"message":"The user's rate limit was exceeded"}})", {}}}, {},
         CloudError::server(403, "The user's rate limit was exceeded"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDrive s;
        s.connect();
        std::size_t next = 0;
        int tokenRequests = 0;
        s.http->answer = [&](const CloudRequest& request) {
            if (request.url.ends_with("/token")) {
                ++tokenRequests;
                return test::jsonAnswer({{"access_token", "access-2"}});
            }
            return c.answers.at(next++);
        };
        const auto build = GoogleDriveClient::jsonRequest("https://drive.example/drive/v3/files", "GET");
        if (c.answered) {
            EXPECT_EQ(CloudAudioLoader::request(s.client, build).status, *c.answered);
        } else {
            EXPECT_EQ(failureOf([&] { CloudAudioLoader::request(s.client, build); }), *c.failure);
        }
        EXPECT_EQ(next, c.answers.size());
        EXPECT_EQ(s.pauses, c.pauses);
        EXPECT_EQ(tokenRequests, c.tokenRequests);
    }
}

TEST(GoogleDriveRequests, ChildrenGoOverEveryPageWithTheIdentifierEscaped) {
    ScriptedDrive s;
    s.connect();
    std::vector<std::string> queries;
    s.http->answer = [&](const CloudRequest& request) {
        queries.push_back(request.url);
        if (request.url.find("pageToken=") == std::string::npos)
            return test::jsonAnswer({{"files",
                                      {{{"id", "1"}, {"name", "a.wav"}, {"mimeType", "audio/wav"}, {"size", "12"}},
                                       {{"id", "2"}},
                                       {{"id", "3"}, {"name", "b"}, {"size", "x12"}}}},
                                     {"nextPageToken", "t1"}});
        if (request.url.find("pageToken=t1") != std::string::npos)
            return test::jsonAnswer({{"files", {"not an object", {{"id", "4"}, {"name", "c"}}}}, {"nextPageToken", "t2"}});
        return CloudResponse{200, "not json", {}};
    };
    const auto items = s.client.children("fo'l\\der");
    EXPECT_EQ(items, (std::vector<GoogleDriveClient::Item>{
                         {"1", "a.wav", "audio/wav", 12, true}, {"3", "b", "", 0}, {"4", "c", "", 0}}));
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[0], CloudAudioLoader::driveFilesURL(
                              "https://drive.example/", "",
                              {{"q", R"('fo\'l\\der' in parents and trashed = false)"},
                               {"fields", "nextPageToken,files(id,name,mimeType,size)"},
                               {"pageSize", "1000"},
                               {"includeItemsFromAllDrives", "true"}}));
    EXPECT_NE(queries[0].find("q=%27fo%5C%27l%5C%5Cder%27%20in%20parents"), std::string::npos);

    // A page token offered again would go round for ever.
    s.http->answer = [](const CloudRequest&) { return test::jsonAnswer({{"files", Json::Value::array()}, {"nextPageToken", "same"}}); };
    EXPECT_EQ(failureOf([&] { s.client.children("f"); }), CloudError::server(200, "the listing of the folder did not end"));
}
