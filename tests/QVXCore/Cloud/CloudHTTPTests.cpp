#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/CloudRetry.h"
#include "QVXCore/Support/Files.h"
#include "CloudTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>

using namespace tavrel;
using tavrel::test::LoopbackHTTPServer;

namespace {

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

CloudRequest requestTo(const std::string& url) {
    CloudRequest request;
    request.url = url;
    request.method = "POST";
    return request;
}


}  // namespace

TEST(CurlCloudHTTP, HeaderNamesComeBackLowerCased) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Seen&) {
        return LoopbackHTTPServer::Answer(429, "slow down", "text/plain").withHeader("Retry-After", "3");
    });
    CurlCloudHTTP http;
    const auto response = http.send(requestTo(server.baseURL() + "/2/x"));
    EXPECT_EQ(response.status, 429);
    EXPECT_EQ(response.body, "slow down");
    EXPECT_EQ(response.header("retry-after"), "3");
}

TEST(CurlCloudHTTP, DownloadReplacesOnlyAfterAWholeBody) {
    struct Case {
        const char* name;
        LoopbackHTTPServer::Answer answer;
        bool replaced;
        bool throws;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"200 replaces", test::LoopbackHTTPServer::Answer(200, "new bytes", "application/octet-stream"), true, false, ""},
        {"404 keeps and carries the error", test::LoopbackHTTPServer::Answer(404, "{\"error_summary\":\"path/not_found/\"}", "application/json"),
         false, false, "{\"error_summary\":\"path/not_found/\"}"},
        {"short body", test::LoopbackHTTPServer::Answer(200, "new", "application/octet-stream").cutAfterBody(100), false, true, ""},
        {"cut connection", test::LoopbackHTTPServer::Answer(200, "", "application/octet-stream").cutAfterBody(100), false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const auto destination = folder.path() / "Mix.wav";
        ASSERT_TRUE(Files::writeAtomically(destination, "old bytes"));
        LoopbackHTTPServer server([&](const LoopbackHTTPServer::Seen&) { return c.answer; });
        CurlCloudHTTP http;
        if (c.throws) {
            EXPECT_THROW(http.download(requestTo(server.baseURL() + "/2/files/download"), destination),
                         CloudTransportError);
        } else {
            const auto response = http.download(requestTo(server.baseURL() + "/2/files/download"), destination);
            EXPECT_EQ(response.body, c.body);
        }
        EXPECT_EQ(Files::read(destination), c.replaced ? "new bytes" : "old bytes");
        // Nothing half-written is left beside it, under any name.
        EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"Mix.wav"});
    }
}

TEST(CurlCloudHTTP, ACutDownloadLeavesNothingUnderANewName) {
    test::TempDir folder;
    const auto destination = folder.path() / "Song.zip";
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Seen&) {
        return LoopbackHTTPServer::Answer(200, "PK\x03\x04 part", "application/zip").cutAfterBody(4096);
    });
    CurlCloudHTTP http;
    EXPECT_THROW(http.download(requestTo(server.baseURL() + "/2/files/download_zip"), destination), CloudTransportError);
    EXPECT_TRUE(entriesOf(folder.path()).empty());
}

TEST(CloudError, DescriptionsAreTheUsersSentences) {
    EXPECT_STREQ(CloudError::signInFailed("no refresh token came back").what(),
                 "Sign-in didn't finish: no refresh token came back");
    EXPECT_STREQ(CloudError::server(503, "busy").what(), "The cloud said 503: busy");
    EXPECT_STREQ(CloudError::file("Can't read Mix.wav.").what(), "Can't read Mix.wav.");
    EXPECT_STREQ(CloudError::notConnected().what(), "Not connected. Connect it in Settings \u203a cloud & phone.");
}

namespace {

// The retry policy over a queue of answers; pauses and renewals recorded.
struct RetryRun {
    std::deque<CloudResponse> answers;
    std::vector<double> pauses;
    std::vector<bool> tokenCalls;  // the force flag of each
    test::ScriptedCloudHTTP http;
    std::stop_source stop;
    std::function<void()> onPause;

    CloudResponse run() {
        http.answer = [this](const CloudRequest&) {
            auto next = answers.front();
            if (answers.size() > 1) answers.pop_front();
            return next;
        };
        CloudRetry::Policy policy;
        policy.token = [this](bool force) {
            tokenCalls.push_back(force);
            return std::string(force ? "renewed" : "first");
        };
        policy.build = [](const std::string& token) {
            CloudRequest request;
            request.url = "https://api.example/2/x";
            request.headers = {{"Authorization", "Bearer " + token}};
            return request;
        };
        policy.http = &http;
        policy.pause = [this](double seconds) {
            pauses.push_back(seconds);
            if (onPause) onPause();
        };
        policy.errorText = [](std::string_view body) { return DropboxClient::errorText(body); };
        policy.stop = stop.get_token();
        return CloudRetry::send(policy);
    }
};

CloudResponse status(std::int64_t code, std::map<std::string, std::string> headers = {}, std::string body = "{}") {
    return {code, std::move(body), std::move(headers)};
}

}  // namespace

TEST(CloudRetry, ServerErrorsWaitTwoFourSixThenGiveUp) {
    RetryRun run;
    run.answers = {status(503, {}, R"({"error_summary":"too_busy/"})")};
    try {
        run.run();
        FAIL() << "no give-up";
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::server(503, "too_busy/"));
        EXPECT_STREQ(error.what(), "The cloud said 503: too_busy/");
    }
    EXPECT_EQ(run.pauses, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(run.http.sent().size(), 4u);
}

TEST(CloudRetry, RetryAfterDecidesTheWait) {
    struct Case {
        std::string header;
        double wait;
    };
    const std::vector<Case> cases = {
        {"2.5", 2.5},
        {"120", 60},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 2},
        {" 3", 2},
        {"-5", 2},
        {"nan", 2},
        {"inf", 2},
        {"1e2", 2},
        {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        RetryRun run;
        run.answers = {status(429, {{"retry-after", c.header}}), status(200)};
        EXPECT_EQ(run.run().status, 200);
        EXPECT_EQ(run.pauses, std::vector<double>{c.wait});
    }
}

TEST(CloudRetry, EndlessThrottlingStopsAfterEightWaits) {
    RetryRun run;
    run.answers = {status(429, {{"retry-after", "1"}})};
    try {
        run.run();
        FAIL() << "no give-up";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.status(), 429);
    }
    EXPECT_EQ(run.pauses.size(), std::size_t(CloudRetry::maximumWaits));
}

TEST(CloudRetry, ACancelledCallerStopsAtTheNextWait) {
    RetryRun run;
    run.answers = {status(429)};
    run.onPause = [&] { run.stop.request_stop(); };
    EXPECT_THROW(run.run(), CloudTransportError);
    EXPECT_EQ(run.pauses.size(), 1u);
    EXPECT_EQ(run.http.sent().size(), 1u);
}

TEST(CloudRetry, ThrottlingCountsTowardsTheServerErrorLimit) {
    RetryRun run;
    run.answers = {status(429), status(429), status(500), status(500)};
    EXPECT_THROW(run.run(), CloudError);
    EXPECT_EQ(run.pauses, (std::vector<double>{2, 4, 6}));
}

TEST(CloudRetry, TwoUnauthorisedAnswersRenewOnceThenGiveUp) {
    RetryRun run;
    run.answers = {status(401)};
    try {
        run.run();
        FAIL() << "no give-up";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.status(), 401);
    }
    EXPECT_EQ(run.tokenCalls, (std::vector<bool>{false, true}));
    const auto sent = run.http.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].authorization, "Bearer renewed");
    EXPECT_TRUE(run.pauses.empty());
}

TEST(CloudRetry, OtherStatusesGiveUpAtOnce) {
    for (std::int64_t code : {0, 400, 404, 409}) {
        SCOPED_TRACE(code);
        RetryRun run;
        run.answers = {status(code, {}, "plain words")};
        try {
            run.run();
            FAIL() << "no give-up";
        } catch (const CloudError& error) {
            EXPECT_EQ(error, CloudError::server(code, "plain words"));
        }
        EXPECT_EQ(run.http.sent().size(), 1u);
        EXPECT_TRUE(run.pauses.empty());
    }
}
