#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/LoopbackRedirect.h"
#include "CloudTestSupport.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <set>
#include <fstream>
#include <thread>

using namespace tavrel;
using namespace std::chrono_literals;

namespace {

platform::WallTime at(double seconds) {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::duration<double>(seconds));
}

const platform::WallTime now0 = at(1'800'000'000);

struct ScriptedClient {
    std::shared_ptr<test::ScriptedCloudHTTP> http = std::make_shared<test::ScriptedCloudHTTP>();
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    platform::WallTime clock = now0;
    std::vector<double> pauses;
    DropboxClient client{"appkey123456789", http, store,
                         DropboxEndpoints{"https://www.example/oauth2/authorize", "https://api.example/",
                                          "https://content.example/"},
                         [this] { return clock; }, [this](double seconds) { pauses.push_back(seconds); }};

    void connect(double secondsLeft = 4 * 3600) {
        client.saveTokens({"access-1", "refresh-1", now0 + std::chrono::duration_cast<platform::WallTime::duration>(
                                                               std::chrono::duration<double>(secondsLeft)),
                           std::nullopt, std::nullopt});
    }
};

// Sends one redirect request to the receiver from a job on the manual clock,
// so the receiver's wait sees it without any real waiting.
void redirectLater(platform::ManualClock& clock, int port, std::string target) {
    clock.schedule(platform::Seconds(1), [port, target] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        ::shutdown(fd, SHUT_WR);
        // Closed when the test process ends; the receiver answers into it.
    });
}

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

}  // namespace

TEST(OAuthPKCE, MatchesThePublishedPairAndMakesFreshVerifiers) {
    EXPECT_EQ(OAuthPKCE::fromVerifier("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk").challenge,
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const auto a = OAuthPKCE::fresh(), b = OAuthPKCE::fresh();
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(a.verifier.size(), 64u);
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_EQ(a.verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(OAuthPKCE::base64URL("\xfb\xff"), "-_8");
}

TEST(CloudTokens, JSONKeepsOnlyWhatIsThere) {
    const CloudTokens tokens{"a", "r", now0, std::string("Ann"), std::nullopt};
    const auto json = tokens.toJSON();
    EXPECT_EQ(json.find("granted"), std::string::npos);
    EXPECT_EQ(CloudTokens::fromJSON(json), tokens);
    for (const char* broken : {R"({"access":"a","expires":1})", R"({"refresh":"r","expires":1})",
                               R"({"access":"a","refresh":"r"})", "not json", R"({"access":1,"refresh":"r","expires":1})"}) {
        SCOPED_TRACE(broken);
        EXPECT_EQ(CloudTokens::fromJSON(broken), std::nullopt);
    }
}

TEST(DropboxClient, RenewsAtThreeHundredSecondsLeftNotAtThreeHundredAndOne) {
    for (const auto& [left, renews] : std::vector<std::pair<double, bool>>{{301, false}, {300, true}, {-5, true}}) {
        SCOPED_TRACE(left);
        ScriptedClient s;
        s.connect(left);
        s.http->answer = [](const CloudRequest&) {
            return test::jsonAnswer({{"access_token", "access-2"}, {"expires_in", 14400}});
        };
        EXPECT_EQ(s.client.refresh(false), renews ? "access-2" : "access-1");
        EXPECT_EQ(s.http->sent().size(), renews ? 1u : 0u);
        if (renews) {
            auto stored = s.client.loadTokens();
            EXPECT_EQ(stored->refresh, "refresh-1");
            EXPECT_EQ(stored->expires, now0 + 14400s);
        }
    }
}

TEST(DropboxClient, NoRecordOrABrokenOneIsNotConnected) {
    ScriptedClient s;
    EXPECT_FALSE(s.client.isConnected());
    EXPECT_THROW(s.client.refresh(false), CloudError);
    s.store->write(R"({"access":"a","expires":1})", "dropbox");
    EXPECT_FALSE(s.client.isConnected());
    try {
        s.client.rpc("files/list_folder");
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::notConnected());
    }
}

TEST(DropboxClient, AuthorizeURLHasItsSevenItemsInOrder) {
    ScriptedClient s;
    const auto url = s.client.authorizeURL("CHALLENGE", "http://127.0.0.1:53682/oauth/callback", "st+ate");
    EXPECT_TRUE(url.starts_with("https://www.example/oauth2/authorize?"));
    EXPECT_EQ(queryNames(url), (std::vector<std::string>{"client_id", "response_type", "code_challenge",
                                                         "code_challenge_method", "token_access_type", "redirect_uri",
                                                         "state"}));
    EXPECT_NE(url.find("code_challenge_method=S256&token_access_type=offline&"), std::string::npos);
    EXPECT_NE(url.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Foauth%2Fcallback"), std::string::npos);
    EXPECT_TRUE(url.ends_with("state=st%2Bate"));
}

TEST(DropboxClient, TokenFormIsSortedWithPlusSentEncoded) {
    ScriptedClient s;
    std::string body;
    s.http->answer = [&](const CloudRequest& request) {
        if (request.url.ends_with("oauth2/token")) {
            body = request.body;
            EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
            return test::jsonAnswer({{"access_token", "a"}, {"refresh_token", "r"}});
        }
        return test::jsonAnswer({{"email", "ann@example.com"}});
    };
    s.client.exchangeCode("c+d", "v", "http://127.0.0.1:1/cb");
    EXPECT_EQ(body, "client_id=appkey123456789&code=c%2Bd&code_verifier=v&grant_type=authorization_code&"
                    "redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcb");
    // Only the e-mail came back: it alone is the account text.
    EXPECT_EQ(s.client.loadTokens()->account, "ann@example.com");
}

TEST(DropboxClient, RefusedExchangesSayWhy) {
    struct Case {
        CloudResponse answer;
        std::string message;
    };
    const std::vector<Case> cases = {
        {test::jsonAnswer({{"access_token", "a"}}), "no refresh token came back"},
        {test::jsonAnswer({{"error", "invalid_grant"}}, 400), "invalid_grant"},
        {test::jsonAnswer({{"error", "invalid_grant"}, {"error_description", "code expired"}}, 400), "code expired"},
        {CloudResponse{500, "", {}}, "status 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedClient s;
        s.http->answer = [&](const CloudRequest&) { return c.answer; };
        try {
            s.client.exchangeCode("code", "verifier", "http://127.0.0.1:1/cb");
            FAIL() << "no refusal";
        } catch (const CloudError& error) {
            EXPECT_EQ(error, CloudError::signInFailed(c.message));
        }
        EXPECT_FALSE(s.client.isConnected());
    }
}

TEST(DropboxSignIn, ThroughTheReceiverAndTheStandIn) {
    platform::ScopedManualClock clock;
    test::DropboxStandIn dropbox;
    auto store = std::make_shared<MemorySecretStore>();
    DropboxClient client("appkey123456789", std::make_shared<CurlCloudHTTP>(), store, dropbox.endpoints());

    const auto pkce = OAuthPKCE::fresh();
    const auto state = OAuthPKCE::freshState();
    auto receiver = LoopbackRedirect::listen();
    ASSERT_TRUE(receiver);
    const auto redirect = (*receiver)->redirectURI();
    const auto url = client.authorizeURL(pkce.challenge, redirect, state);
    EXPECT_NE(url.find("code_challenge=" + pkce.challenge), std::string::npos);

    redirectLater(*clock, (*receiver)->port(), "/oauth/callback?code=good-code&state=" + state);
    const auto code = (*receiver)->receive(state, platform::Seconds(300));
    ASSERT_TRUE(code) << code.error();
    const auto signedInAt = clock->now();
    client.exchangeCode(*code, pkce.verifier, redirect);

    const CloudTokens expected{"access-1", "refresh-1", signedInAt + 14400s, std::string("Ann Lee \u00b7 ann@example.com"),
                               std::nullopt};
    EXPECT_EQ(client.loadTokens(), expected);
    auto stored = Json::parse(*store->read("dropbox"));
    EXPECT_EQ(stored->size(), 4u);  // access, refresh, expires, account

    // Sign-out forgets the tokens even when revoking fails.
    dropbox.refuseRevoke = true;
    client.signOut();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(dropbox.seen().back().path, "/2/auth/token/revoke");
}

TEST(LoopbackRedirect, ReadsOnlyItsOwnAnswer) {
    struct Case {
        const char* head;
        bool onPath;
        std::optional<std::string> code;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"GET /oauth/callback?code=abc&state=S1 HTTP/1.1\r\n\r\n", true, "abc", ""},
        {"GET /oauth/callback?state=S1&code=a%2Bb HTTP/1.1\r\n\r\n", true, "a+b", ""},
        {"GET /oauth/callback?code=abc&state=S2 HTTP/1.1\r\n\r\n", true, std::nullopt,
         "The sign-in answer didn't belong to this sign-in. Try again."},
        {"GET /oauth/callback?code=abc HTTP/1.1\r\n\r\n", true, std::nullopt,
         "The sign-in answer didn't belong to this sign-in. Try again."},
        {"GET /oauth/callback?error=access_denied&state=S1 HTTP/1.1\r\n\r\n", true, std::nullopt,
         "Sign-in didn't finish: access_denied"},
        {"GET /oauth/callback?error=access_denied&error_description=The+user+said+no&state=S1 HTTP/1.1\r\n\r\n", true,
         std::nullopt, "Sign-in didn't finish: The user said no"},
        {"GET /oauth/callback?state=S1 HTTP/1.1\r\n\r\n", true, std::nullopt, "Sign-in didn't finish: no code came back"},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", false, std::nullopt, ""},
        {"POST /oauth/callback?code=abc&state=S1 HTTP/1.1\r\n\r\n", false, std::nullopt, ""},
        {"garbage", false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const auto reading = LoopbackRedirect::read(c.head, "/oauth/callback", "S1");
        EXPECT_EQ(reading.onPath, c.onPath);
        if (!c.onPath) continue;
        if (c.code) {
            EXPECT_EQ(reading.result, *c.code);
        } else {
            ASSERT_FALSE(reading.result);
            EXPECT_EQ(reading.result.error(), c.sentence);
        }
    }
}

TEST(LoopbackRedirect, GivesUpWhenNoAnswerComesInTime) {
    platform::ScopedManualClock clock;
    auto receiver = LoopbackRedirect::listen();
    ASSERT_TRUE(receiver);
    const auto result = (*receiver)->receive("S", platform::Seconds(120));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Sign-in didn't finish: no answer came in time");
    EXPECT_GE(clock->elapsed(), platform::Seconds(120));
}

TEST(LoopbackRedirect, AWrongStateIsRefusedOverTheWire) {
    platform::ScopedManualClock clock;
    auto receiver = LoopbackRedirect::listen();
    ASSERT_TRUE(receiver);
    redirectLater(*clock, (*receiver)->port(), "/oauth/callback?code=good-code&state=someone-else");
    const auto result = (*receiver)->receive("mine", platform::Seconds(300));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The sign-in answer didn't belong to this sign-in. Try again.");
}


TEST(DropboxClient, ParallelRenewalsMakeOneRequest) {
    // Refresh tokens that rotate work once. The second thread finds the
    // token expired while the first is renewing it: it must wait for that
    // renewal and take its result, not spend the old refresh token again.
    auto store = std::make_shared<test::WatchedStore>();
    auto http = std::make_shared<test::ScriptedCloudHTTP>();
    DropboxClient client("appkey123456789", http, store, {}, [] { return now0; }, [](double) {});
    client.saveTokens({"access-1", "refresh-1", now0 - 10s, std::nullopt, std::nullopt});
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
            // Hold the first renewal until the second caller has read the old record.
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

TEST(DropboxClient, ApiArgIsPlainASCII) {
    EXPECT_EQ(DropboxClient::apiArg({{"path", "/Mixes/Caf\u00e9"}, {"mode", "add"}}),
              R"({"mode":"add","path":"/Mixes/Caf\u00e9"})");
    EXPECT_EQ(DropboxClient::apiArg({{"path", "/\xf0\x9f\x8e\xb5"}}), R"({"path":"/\ud83c\udfb5"})");
    EXPECT_EQ(DropboxClient::apiArg({{"path", "\xff"}}), "");
}

TEST(DropboxClient, ErrorTextPrefersTheSummaryAndNeverCutsACharacter) {
    EXPECT_EQ(DropboxClient::errorText(R"({"error_summary":"path/not_found/..","error":{}})"), "path/not_found/..");
    EXPECT_EQ(DropboxClient::errorText(std::string(300, 'x')), std::string(200, 'x'));
    EXPECT_EQ(DropboxClient::errorText(std::string(199, 'x') + "\u00e9" + "tail"), "no reason given");
    EXPECT_EQ(DropboxClient::errorText(""), "");
    EXPECT_EQ(DropboxClient::errorText("Service Unavailable"), "Service Unavailable");
}

TEST(DropboxClient, UploadsGoUnderTheChosenRoot) {
    ScriptedClient s;
    s.connect();
    s.http->answer = [](const CloudRequest& request) {
        return test::jsonAnswer({{"path_display", Json::parse(*request.header("Dropbox-API-Arg"))->at("path")}});
    };
    test::TempDir folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "Mix.wav", "RIFF"));
    s.client.setChosenRoot("/Jobs/");
    s.client.uploadFile(folder / "Mix.wav", "/Tavrel/Big Song/Mix.wav", {});
    EXPECT_EQ(s.http->sent().at(0).argument,
              R"({"autorename":false,"mode":"overwrite","mute":true,"path":"/Jobs/Big Song/Mix.wav"})");
}

namespace {

// An upload on the scripted transport: what went out, and the progress.
struct UploadRun {
    ScriptedClient s;
    test::TempDir folder;
    std::vector<std::int64_t> progress;
    std::function<void(const std::string& endpoint)> onSend;

    UploadRun() {
        s.connect();
        s.http->answer = [this](const CloudRequest& request) {
            const auto endpoint = request.url.substr(request.url.find("/2/") + 3);
            if (onSend) onSend(endpoint);
            if (endpoint == "files/upload_session/start") return test::jsonAnswer({{"session_id", "s1"}});
            if (endpoint == "files/upload_session/append_v2") return CloudResponse{200, "null", {}};
            return test::jsonAnswer({{"path_display", "/Tavrel/x.wav"}});
        };
    }
    std::filesystem::path file(std::uintmax_t size, const char* name = "x.wav") {
        const auto path = folder / name;
        std::ofstream(path).close();
        std::filesystem::resize_file(path, size);
        return path;
    }
    std::optional<std::string> send(const std::filesystem::path& path) {
        return s.client.sendFile(path, Json::Value{{"path", "/Tavrel/x.wav"}},
                                 [this](std::int64_t sent) { progress.push_back(sent); });
    }
};

constexpr std::uintmax_t MiB = 1 << 20;

}  // namespace

TEST(DropboxUpload, PiecesFollowTheFileSize) {
    struct Case {
        std::uintmax_t size;
        std::vector<std::string> calls;
        std::vector<std::string> offsets;  // of the cursor, per call after the first
        std::vector<std::int64_t> progress;
    };
    const std::vector<Case> cases = {
        {32 * MiB, {"files/upload"}, {}, {33554432}},
        {32 * MiB + 1, {"files/upload_session/start", "files/upload_session/finish"}, {"33554432"}, {33554432, 33554433}},
        {64 * MiB, {"files/upload_session/start", "files/upload_session/finish"}, {"33554432"}, {33554432, 67108864}},
        {96 * MiB,
         {"files/upload_session/start", "files/upload_session/append_v2", "files/upload_session/finish"},
         {"33554432", "67108864"},
         {33554432, 67108864, 100663296}},
        {0, {"files/upload"}, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        UploadRun run;
        EXPECT_EQ(run.send(run.file(c.size)), "/Tavrel/x.wav");
        const auto sent = run.s.http->sent();
        std::vector<std::string> calls, offsets;
        for (const auto& request : sent) {
            calls.push_back(request.endpoint());
            auto argument = Json::parse(request.argument);
            if (argument && argument->contains("cursor")) {
                offsets.push_back(std::to_string((*argument)["cursor"]["offset"].get<std::int64_t>()));
                EXPECT_EQ((*argument)["cursor"]["session_id"], "s1");
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(run.progress, c.progress);
        if (sent.back().endpoint() == "files/upload_session/finish") {
            EXPECT_EQ(Json::parse(sent.back().argument)->at("commit")["path"], "/Tavrel/x.wav");
        }
        EXPECT_EQ(sent.front().contentType, "application/octet-stream");
    }
}

TEST(DropboxUpload, AFileThatShrinksIsNotFinished) {
    UploadRun run;
    const auto path = run.file(40 * MiB, "Take 1.wav");
    run.onSend = [&](const std::string& endpoint) {
        if (endpoint == "files/upload_session/start") std::filesystem::resize_file(path, 32 * MiB);
    };
    try {
        run.send(path);
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::file("Take 1.wav changed while it was being sent."));
    }
    EXPECT_EQ(run.s.http->sent().size(), 1u);
}

TEST(DropboxUpload, MissingFileAndMissingSession) {
    UploadRun run;
    try {
        run.send(run.folder / "Gone.wav");
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::file("Can't read Gone.wav."));
    }
    EXPECT_TRUE(run.s.http->sent().empty());

    run.s.http->answer = [](const CloudRequest&) { return test::jsonAnswer({{"no", "session"}}); };
    try {
        run.send(run.file(32 * MiB + 5));
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::server(200, "no upload session"));
    }
}

TEST(DropboxStandInRun, UploadsRetriesDownloadsAndLinks) {
    platform::ScopedManualClock clock;
    test::DropboxStandIn dropbox;
    auto store = std::make_shared<MemorySecretStore>();
    std::vector<double> pauses;
    DropboxClient client("appkey123456789", std::make_shared<CurlCloudHTTP>(), store, dropbox.endpoints(), {},
                         [&](double seconds) { pauses.push_back(seconds); });
    client.saveTokens({"access-1", "refresh-1", clock->now() + 14400s, std::nullopt, std::nullopt});
    test::TempDir folder;
    const auto local = folder / "Mix.wav";
    std::string bytes(3 * 1000 + 7, 'm');
    ASSERT_TRUE(Files::writeAtomically(local, bytes));

    // A throttled, then failing, then expired upload still lands once.
    dropbox.inject({"files/upload", test::LoopbackHTTPServer::Answer(429, "", "text/plain").withHeader("Retry-After", "2.5")});
    dropbox.inject({"files/upload", test::LoopbackHTTPServer::Answer(503, "busy", "text/plain")});
    dropbox.currentAccess = "access-9";  // the stored one is no longer good
    dropbox.currentRefresh = "refresh-1";
    client.uploadFile(local, "/Tavrel/Song/Mix.wav", {});
    EXPECT_EQ(dropbox.files.at("/Tavrel/Song/Mix.wav"), bytes);
    EXPECT_EQ(pauses, (std::vector<double>{2.5, 4}));
    EXPECT_EQ(dropbox.tokenRequests, 1);

    EXPECT_EQ(client.listNames("/Tavrel/Song"), std::vector<std::string>{"Mix.wav"});

    const auto copy = folder / "copy.wav";
    client.download("/Tavrel/Song/Mix.wav", copy, false);
    EXPECT_EQ(Files::read(copy), bytes);
    // A 404 keeps what is there; a wrong-size answer leaves no trace.
    try {
        client.download("/Tavrel/Nope.wav", copy, false);
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::server(409, "path/not_found/"));
    }
    dropbox.inject({"files/download", test::LoopbackHTTPServer::Answer(200, "half", "application/octet-stream").cutAfterBody(10)});
    EXPECT_THROW(client.download("/Tavrel/Song/Mix.wav", copy, false), CloudTransportError);
    EXPECT_EQ(Files::read(copy), bytes);

    // A new link, then the 409 path to the one that exists.
    EXPECT_EQ(client.sharedLink("/Tavrel/Song/Mix.wav"), "https://www.dropbox.com/s/new/Tavrel/Song/Mix.wav");
    EXPECT_EQ(client.sharedLink("/Tavrel/Song/Mix.wav"), "https://www.dropbox.com/s/old/Tavrel/Song/Mix.wav");
    dropbox.inject({"list_shared_links", test::LoopbackHTTPServer::Answer(200, R"({"links":[]})", "application/json")});
    try {
        client.sharedLink("/Tavrel/Song/Mix.wav");
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::server(200, "no link came back"));
    }
    // Any other refusal is passed on.
    dropbox.inject({"create_shared_link", test::LoopbackHTTPServer::Answer(409, R"({"error_summary":"email_not_verified/"})", "application/json")});
    try {
        client.sharedLink("/Tavrel/Song/Other.wav");
        FAIL();
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::server(409, "email_not_verified/"));
    }
}

TEST(DropboxClient, RpcAnswersThatAreNotJSONGiveAnEmptyObject) {
    for (const char* body : {"", "null", "not json", "42"}) {
        SCOPED_TRACE(body);
        ScriptedClient s;
        s.connect();
        s.http->answer = [&](const CloudRequest& request) {
            EXPECT_EQ(request.body, "");
            EXPECT_FALSE(request.header("Content-Type"));
            return CloudResponse{200, body, {}};
        };
        EXPECT_EQ(s.client.rpc("auth/token/revoke"), Json::Value::object());
    }
}
