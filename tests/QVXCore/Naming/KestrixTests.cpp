#include "QVXCore/Naming/Kestrix.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"

#include "TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tavrel {
namespace {

using Kestrix::Failure;
using Kestrix::Question;
using Kestrix::Request;
using Kestrix::Response;
using Kestrix::TransportError;
using Json::Value;

// Answers each send with the next scripted outcome and notes what was sent
// and when (on the injected clock).
class ScriptedTransport final : public Kestrix::Transport {
public:
    using Outcome = std::expected<Response, TransportError>;
    explicit ScriptedTransport(std::vector<Outcome> script) : script_(script.begin(), script.end()) {}

    Outcome send(const Request& request) override {
        std::unique_lock lock(mutex_);
        sent_.push_back(request);
        sentAt_.push_back(platform::clock().monotonicNow());
        gate_.wait(lock, [this] { return open_; });
        if (script_.empty()) return std::unexpected(TransportError{TransportError::Kind::failed, "script ran out"});
        Outcome next = script_.front();
        script_.pop_front();
        return next;
    }

    std::size_t calls() const {
        std::lock_guard lock(mutex_);
        return sent_.size();
    }
    std::vector<Request> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Seconds between consecutive sends.
    std::vector<double> pauses() const {
        std::lock_guard lock(mutex_);
        std::vector<double> out;
        for (std::size_t i = 1; i < sentAt_.size(); ++i)
            out.push_back(std::chrono::duration<double>(sentAt_[i] - sentAt_[i - 1]).count());
        return out;
    }
    // Holds every send until open(true).
    void open(bool isOpen) {
        {
            std::lock_guard lock(mutex_);
            open_ = isOpen;
        }
        gate_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = true;
    std::deque<Outcome> script_;
    std::vector<Request> sent_;
    std::vector<platform::MonoTime> sentAt_;
};

Response reply(int status, std::string body = {}) { return Response{status, {}, std::move(body)}; }

Kestrix::Questions sampleQuestions() {
    return {{"q", Question::noul("Is it loud?")}};
}

Request directRequest() { return Kestrix::keyRequest("sk-secret", Value::object(), sampleQuestions(), "jorv-latest"); }
Request relayRequest() {
    return Kestrix::request(Kestrix::Access::server("https://relay.test"), Value::object(), sampleQuestions());
}

// ---------------------------------------------------------------------------

TEST(KestrixFailureTest, EveryCaseGivesItsSentence) {
    const std::vector<std::pair<Failure, std::string>> cases = {
        {Failure::invalid("bad field"), "Kestrix could not read the question: bad field"},
        {Failure::network("The request timed out."), "Could not reach Kestrix: The request timed out."},
        {Failure::unavailable("Down for upkeep."), "Down for upkeep."},
        {Failure::noKey(), "ORVI has no Kestrix key on this Mac."},
        {Failure::badKey(), "Kestrix did not accept the key."},
        {Failure::busy(), "Jorv is busy right now \u2014 try again in a moment."},
        {Failure::malformed(), "Kestrix's answer could not be read."},
        {Failure::allowanceUsed(), "This month's ORVI allowance is used up."},
        {Failure::off(), "Not in this edition."},
    };
    for (const auto& [failure, sentence] : cases) EXPECT_EQ(failure.description(), sentence);
    EXPECT_NE(Failure::invalid("a"), Failure::invalid("b"));
    EXPECT_NE(Failure::invalid("a"), Failure::network("a"));
}

TEST(KestrixFailureTest, ReplyCostPricesInputTokensOnly) {
    Kestrix::Reply r;
    r.inputTokens = 10'000;
    r.outputTokens = 5'000'000;
    EXPECT_NEAR(r.dollars(), 0.00042, 1e-15);
}

// ---------------------------------------------------------------------------

TEST(KestrixRequestTest, QuestionsEncodeAsTheServiceReadsThem) {
    const std::vector<std::pair<Question, Value>> cases = {
        {Question::noul("Loud?"), {{"type", "noul"}, {"instructions", "Loud?"}}},
        {Question::noul("Loud?", "very loud"),
         {{"type", "noul"}, {"instructions", "Loud?"}, {"criteria", {{"true", "very loud"}, {"false", "no"}}}}},
        {Question::noul("Loud?", std::nullopt, "quiet"),
         {{"type", "noul"}, {"instructions", "Loud?"}, {"criteria", {{"true", "yes"}, {"false", "quiet"}}}}},
        {Question::choice({{"track", 1}}, {{"kick", "kick drum"}, {"pad", std::nullopt}}),
         {{"type", "choice"},
          {"instructions", {{"track", 1}}},
          {"criteria", {{"kick", "kick drum"}, {"pad", nullptr}}}}},
        {Question::score("How busy?", {"calm", "busy", "packed"}),
         {{"type", "score"}, {"instructions", "How busy?"}, {"criteria", {"calm", "busy", "packed"}}}},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(Kestrix::encodeQuestion(question), expected);
}

TEST(KestrixRequestTest, OwnKeyRequestGoesToTheEndpointWithBearerAndSortedBody) {
    const Value state = {{"zeta", 1}, {"alpha", {{"y", 2}, {"b", 1.5}}}};
    Request r = Kestrix::request(Kestrix::Access::ownKey("sk-123"), state, {{"q", Question::noul("Loud?")}});
    EXPECT_EQ(r.url, Kestrix::endpoint());
    EXPECT_EQ(r.url, "https://api.kestrix.example/v1/mardune");
    EXPECT_EQ(r.method, "POST");
    EXPECT_DOUBLE_EQ(r.timeout.count(), 30);
    EXPECT_EQ(r.header("authorization"), "Bearer sk-123");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body,
              R"({"model":"jorv-latest","questions":{"q":{"instructions":"Loud?","type":"noul"}},)"
              R"("state":{"alpha":{"b":1.5,"y":2},"zeta":1}})");
}

TEST(KestrixRequestTest, RelayRequestAppendsItsPathAndCarriesTheTokenOnlyWhenGiven) {
    const std::vector<std::pair<std::string, std::string>> urls = {
        {"https://relay.test", "https://relay.test/v1/orvi"},
        {"https://relay.test/", "https://relay.test/v1/orvi"},
        {"https://relay.test/base", "https://relay.test/base/v1/orvi"},
        {"https://relay.test:8443/base/", "https://relay.test:8443/base/v1/orvi"},
    };
    for (const auto& [given, expected] : urls) {
        Request r = Kestrix::request(Kestrix::Access::server(given), Value::object(), {});
        EXPECT_EQ(r.url, expected) << given;
    }

    Request without = Kestrix::request(Kestrix::Access::server("https://relay.test"), {{"a", 1}}, sampleQuestions());
    EXPECT_FALSE(without.header("Authorization"));
    EXPECT_EQ(without.header("Content-Type"), "application/json");
    EXPECT_EQ(without.body, R"({"questions":{"q":{"instructions":"Is it loud?","type":"noul"}},"state":{"a":1}})");

    Request with = Kestrix::request(Kestrix::Access::server("https://relay.test", "t0k"), {{"a", 1}}, {});
    EXPECT_FALSE(with.header("Authorization"));
    EXPECT_EQ(with.body, R"({"questions":{},"state":{"a":1},"token":"t0k"})");
}

TEST(KestrixRequestTest, ValuesJsonCannotCarryAreRefusedNotWrittenAsNull) {
    const Value badState = {{"level", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_THROW(Kestrix::request(Kestrix::Access::ownKey("k"), badState, {}), std::invalid_argument);
    const Kestrix::Questions badQuestion = {{"q", Question::noul({{"x", std::numeric_limits<double>::infinity()}})}};
    EXPECT_THROW(Kestrix::request(Kestrix::Access::server("https://relay.test"), Value::object(), badQuestion),
                 std::invalid_argument);
}

TEST(KestrixRequestTest, EndpointHostComesFromItsSettingWhenItIsAPlainHost) {
    const std::vector<std::pair<std::optional<Value>, std::string>> cases = {
        {std::nullopt, "https://api.kestrix.example/v1/mardune"},
        {Value("kestrix.test"), "https://kestrix.test/v1/mardune"},
        {Value("kestrix.test:8443"), "https://kestrix.test:8443/v1/mardune"},
        {Value("evil.test/steal?x="), "https://api.kestrix.example/v1/mardune"},
        {Value("user@evil.test"), "https://api.kestrix.example/v1/mardune"},
        {Value("http://kestrix.test"), "https://api.kestrix.example/v1/mardune"},
        {Value(""), "https://api.kestrix.example/v1/mardune"},
        {Value(42), "https://api.kestrix.example/v1/mardune"},
    };
    for (const auto& [setting, expected] : cases)
        EXPECT_EQ(Kestrix::endpointFor(setting), expected) << (setting ? setting->dump() : "absent");

    // The relay's address is read on each call; an unsafe one is not used.
    const std::string key(Kestrix::relaySettingKey);
    EXPECT_EQ(Kestrix::relayURL(), "https://relay.harrowdesk.example");
    ASSERT_TRUE(setSettingValue(key, "https://relay.test/base"));
    EXPECT_EQ(Kestrix::relayURL(), "https://relay.test/base");
    ASSERT_TRUE(setSettingValue(key, "http://relay.test"));
    EXPECT_EQ(Kestrix::relayURL(), "https://relay.harrowdesk.example");
    ASSERT_TRUE(SettingsStore::shared().remove(key));
}

TEST(KestrixRequestTest, ProToolsEditionTurnsTheAssistantOff) {
    using Args = std::vector<std::string>;
    const std::vector<std::tuple<std::optional<std::string>, Args, bool>> cases = {
        {std::nullopt, {"tavrel"}, false},
        {"pro-tools", {"tavrel"}, true},
        {"full", {"tavrel"}, false},
        {std::nullopt, {"tavrel", "--edition", "pro-tools"}, true},
        {std::nullopt, {"tavrel", "--edition", "full", "--edition", "pro-tools"}, false},  // first one counts
        {std::nullopt, {"tavrel", "--edition"}, false},
        {std::nullopt, {"tavrel", "pro-tools", "--edition"}, false},
    };
    for (const auto& [info, args, expected] : cases) EXPECT_EQ(Kestrix::isProToolsEdition(info, args), expected);
    EXPECT_FALSE(Kestrix::off());  // the test runner has no edition flag
}

TEST(KestrixRequestTest, OnlyHttpsOrLoopbackHttpIsAllowed) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://relay.test/v1/orvi", true},
        {"HTTPS://relay.test", true},
        {"http://127.0.0.1:8080/v1/orvi", true},
        {"http://127.200.3.4/", true},
        {"http://localhost:9/", true},
        {"http://LocalHost/", true},
        {"http://[::1]:8080/", true},
        {"http://relay.test/v1/orvi", false},
        {"http://10.0.0.1/", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.evil.test/", false},
        {"http://[::2]/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"relay.test/v1/orvi", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(Kestrix::isAllowedAddress(url), allowed) << url;
}

// ---------------------------------------------------------------------------

TEST(KestrixReplyTest, ErrorMessagesFollowTheServiceFormats) {
    const std::vector<std::pair<Value, std::optional<std::string>>> cases = {
        {{{"detail", "Bad state"}}, "Bad state"},
        {{{"detail", {{{"msg", "a"}}, {{"msg", "b"}}}}}, "a; b"},
        {{{"detail", {{{"msg", "a"}}, {{"loc", "x"}}, {{"msg", "c"}}}}}, "a; c"},
        {{{"detail", Value::array()}}, ""},
        {{{"detail", {{{"msg", "a"}}, "loose"}}, {"error", "fallback"}}, "fallback"},
        {{{"detail", 5}, {"error", {{"message", "nested"}}}}, "nested"},
        {{{"error", "plain"}}, "plain"},
        {{{"error", {{"code", 3}}}}, std::nullopt},
        {{{"other", "x"}}, std::nullopt},
        {Value::array(), std::nullopt},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(Kestrix::errorMessage(body), expected) << body.dump();
}

TEST(KestrixReplyTest, AnswersAreReadOneByOneAndUntrustworthyOnesDropped) {
    // key, answer object, the answer read (none: dropped)
    using Kestrix::Answer;
    const std::vector<std::tuple<std::string, Value, std::optional<Answer>>> cases = {
        {"noul", {{"type", "noul"}, {"noul", 0.25}}, Answer::noul(0.25)},
        {"noul whole", {{"type", "noul"}, {"noul", 1}}, Answer::noul(1)},
        {"noul missing", {{"type", "noul"}}, std::nullopt},
        {"noul text", {{"type", "noul"}, {"noul", "0.5"}}, std::nullopt},
        {"noul above one", {{"type", "noul"}, {"noul", 1.5}}, std::nullopt},
        {"noul negative", {{"type", "noul"}, {"noul", -0.01}}, std::nullopt},
        {"choice",
         {{"type", "choice"}, {"choice", "kick"}, {"probabilities", {{"kick", 0.9}, {"pad", "high"}}}},
         Answer::choice("kick", {{"kick", 0.9}}, 0)},
        {"choice odd probabilities",
         {{"type", "choice"}, {"choice", "kick"}, {"probabilities", {{"kick", 7}, {"pad", -1}, {"hat", 0.1}}},
          {"confidence", 0.4}},
         Answer::choice("kick", {{"hat", 0.1}}, 0.4)},
        {"choice no map", {{"type", "choice"}, {"choice", "kick"}, {"probabilities", 3}}, Answer::choice("kick", {}, 0)},
        {"choice without choice", {{"type", "choice"}, {"probabilities", {{"kick", 0.9}}}}, std::nullopt},
        {"choice bad confidence", {{"type", "choice"}, {"choice", "kick"}, {"confidence", 3}}, std::nullopt},
        {"score", {{"type", "score"}, {"score", 2.5}, {"confidence", 0.7}}, Answer::score(2.5, 0.7)},
        {"score no confidence", {{"type", "score"}, {"score", 2}}, Answer::score(2, 0)},
        {"score missing", {{"type", "score"}, {"confidence", 0.7}}, std::nullopt},
        {"other type", {{"type", "essay"}, {"essay", "long"}}, std::nullopt},
        {"no type", {{"noul", 0.5}}, std::nullopt},
    };
    Value answers = Value::object();
    for (const auto& [key, object, expected] : cases) answers[key] = object;
    auto reply = Kestrix::decodeReply(Value{{"answers", answers}}.dump());
    ASSERT_TRUE(reply);
    for (const auto& [key, object, expected] : cases) {
        auto it = reply->answers.find(key);
        if (expected) {
            ASSERT_NE(it, reply->answers.end()) << key;
            EXPECT_EQ(it->second, *expected) << key;
        } else {
            EXPECT_EQ(it, reply->answers.end()) << key;
        }
    }
}

TEST(KestrixReplyTest, ReplyShapeModelAndUsage) {
    EXPECT_FALSE(Kestrix::decodeReply("not json"));
    EXPECT_FALSE(Kestrix::decodeReply(R"([1,2])"));
    EXPECT_FALSE(Kestrix::decodeReply(R"({"model":"x"})"));
    EXPECT_FALSE(Kestrix::decodeReply(R"({"answers":[]})"));
    EXPECT_FALSE(Kestrix::decodeReply(R"({"answers":{"a":{"type":"noul","noul":1},"b":3}})"));

    auto empty = Kestrix::decodeReply(R"({"answers":{}})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Kestrix::Reply{});

    const std::vector<std::tuple<std::string, int64_t, int64_t>> usages = {
        {R"({"input_tokens":1200,"output_tokens":7})", 1200, 7},
        {R"({"input_tokens":1200.0,"output_tokens":7.5})", 1200, 0},
        {R"({"input_tokens":-5,"output_tokens":"7"})", 0, 0},
        {R"({"input_tokens":18446744073709551615})", 0, 0},
        {R"([])", 0, 0},
    };
    for (const auto& [usage, in, out] : usages) {
        auto r = Kestrix::decodeReply(R"({"answers":{},"model":"jorv-2","usage":)" + usage + "}");
        ASSERT_TRUE(r) << usage;
        EXPECT_EQ(r->model, "jorv-2");
        EXPECT_EQ(r->inputTokens, in) << usage;
        EXPECT_EQ(r->outputTokens, out) << usage;
    }
    auto noModel = Kestrix::decodeReply(R"({"answers":{},"model":5})");
    ASSERT_TRUE(noModel);
    EXPECT_EQ(noModel->model, "");
}

TEST(KestrixReplyTest, AnswersToWhatWasNotAskedAreRefused) {
    const Value asked = {
        {"role", Kestrix::encodeQuestion(Question::choice("what?", {{"kick", std::nullopt}, {"pad", std::nullopt}}))},
        {"loud", Kestrix::encodeQuestion(Question::noul("loud?"))},
    };
    const Value body = {{"answers",
                         {{"role", {{"type", "choice"}, {"choice", "folder"}, {"probabilities", {{"folder", 0.99}}}}},
                          {"loud", {{"type", "choice"}, {"choice", "kick"}}},
                          {"extra", {{"type", "noul"}, {"noul", 0.5}}}}}};
    auto reply = Kestrix::decodeReply(body.dump(), &asked);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->answers.empty());

    const Value offered = {{"answers",
                            {{"role",
                              {{"type", "choice"},
                               {"choice", "pad"},
                               {"probabilities", {{"pad", 0.7}, {"kick", 0.2}, {"folder", 0.1}}}}}}}};
    reply = Kestrix::decodeReply(offered.dump(), &asked);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->answers.size(), 1u);
    EXPECT_EQ(reply->answers.at("role"), Kestrix::Answer::choice("pad", {{"pad", 0.7}, {"kick", 0.2}}, 0));
}

// ---------------------------------------------------------------------------

class KestrixAskTest : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
};

struct StatusCase {
    std::string name;
    bool direct;
    std::vector<ScriptedTransport::Outcome> script;
    std::optional<Failure> failure;  // none: a reply
    std::string sentence;
    std::size_t calls;
    std::vector<double> pauses;
};

TEST_F(KestrixAskTest, StatusesRetriesAndSentences) {
    const TransportError lost{TransportError::Kind::failed, "The network connection was lost."};
    const std::string detail = R"({"detail":"ORVI is resting until noon."})";
    const std::vector<StatusCase> cases = {
        {"200 empty answers", true, {reply(200, R"({"answers":{}})")}, std::nullopt, "", 1, {}},
        {"200 not json", true, {reply(200, "<html>")}, Failure::malformed(), "Kestrix's answer could not be read.", 1, {}},
        {"200 without answers", true, {reply(200, R"({"model":"m"})")}, Failure::malformed(),
         "Kestrix's answer could not be read.", 1, {}},
        {"400 detail list", true, {reply(400, R"({"detail":[{"msg":"a"},{"msg":"b"}]})")}, Failure::invalid("a; b"),
         "Kestrix could not read the question: a; b", 1, {}},
        {"422 detail text", true, {reply(422, R"({"detail":"state missing"})")}, Failure::invalid("state missing"),
         "Kestrix could not read the question: state missing", 1, {}},
        {"400 empty detail list", true, {reply(400, R"({"detail":[]})")}, Failure::invalid("HTTP 400"),
         "Kestrix could not read the question: HTTP 400", 1, {}},
        {"404 no body", true, {reply(404)}, Failure::invalid("HTTP 404"),
         "Kestrix could not read the question: HTTP 404", 1, {}},
        {"status 0", true, {reply(0)}, Failure::invalid("HTTP 0"), "Kestrix could not read the question: HTTP 0", 1, {}},
        {"401 direct", true, {reply(401, R"({"error":"nope"})")}, Failure::badKey(), "Kestrix did not accept the key.", 1, {}},
        {"403 direct", true, {reply(403)}, Failure::badKey(), "Kestrix did not accept the key.", 1, {}},
        {"401 relay", false, {reply(401, R"({"error":{"message":"bad token"}})")}, Failure::invalid("bad token"),
         "Kestrix could not read the question: bad token", 1, {}},
        {"402 direct", true, {reply(402)}, Failure::invalid("HTTP 402"), "Kestrix could not read the question: HTTP 402", 1, {}},
        {"402 relay", false, {reply(402)}, Failure::allowanceUsed(), "This month's ORVI allowance is used up.", 1, {}},
        {"429 three times", true, {reply(429), reply(429), reply(429)}, Failure::busy(),
         "Jorv is busy right now \u2014 try again in a moment.", 3, {0.5, 1.0}},
        {"429 then 200", true, {reply(429), reply(200, R"({"answers":{}})")}, std::nullopt, "", 2, {0.5}},
        {"500 502 then 200", false, {reply(500), reply(502), reply(200, R"({"answers":{}})")}, std::nullopt, "", 3,
         {0.5, 1.0}},
        {"relay 503 with detail", false, {reply(503, detail), reply(503, detail), reply(503, detail)},
         Failure::unavailable("ORVI is resting until noon."), "ORVI is resting until noon.", 3, {0.5, 1.0}},
        {"relay 503 without body", false, {reply(503), reply(503), reply(503)},
         Failure::unavailable("ORVI is unavailable right now."), "ORVI is unavailable right now.", 3, {0.5, 1.0}},
        {"relay 503 blank detail", false, {reply(503, R"({"detail":" "})"), reply(503), reply(503, R"({"detail":""})")},
         Failure::unavailable("ORVI is unavailable right now."), "ORVI is unavailable right now.", 3, {0.5, 1.0}},
        {"direct 503", true, {reply(503, detail), reply(503, detail), reply(503, detail)}, Failure::busy(),
         "Jorv is busy right now \u2014 try again in a moment.", 3, {0.5, 1.0}},
        {"relay 500 three times", false, {reply(500), reply(500), reply(500)}, Failure::busy(),
         "Jorv is busy right now \u2014 try again in a moment.", 3, {0.5, 1.0}},
        {"transport error", true, {std::unexpected(lost), reply(200, R"({"answers":{}})")},
         Failure::network("The network connection was lost."),
         "Could not reach Kestrix: The network connection was lost.", 1, {}},
        {"body too large", true, {std::unexpected(TransportError{TransportError::Kind::tooLarge, "too large"})},
         Failure::malformed(), "Kestrix's answer could not be read.", 1, {}},
        {"oversized body from any transport", true,
         {reply(200, R"({"answers":{}, "pad":")" + std::string(Kestrix::maxReplyBytes, 'x') + "\"}")},
         Failure::malformed(), "Kestrix's answer could not be read.", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = clock->slept();
        ScriptedTransport transport(c.script);
        auto result = Kestrix::askNow(c.direct ? directRequest() : relayRequest(), transport, false);
        if (c.failure) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.failure);
            EXPECT_EQ(result.error().description(), c.sentence);
        } else {
            ASSERT_TRUE(result) << result.error().description();
        }
        EXPECT_EQ(transport.calls(), c.calls);
        EXPECT_EQ(transport.pauses(), c.pauses);
        double total = 0;
        for (double p : c.pauses) total += p;
        EXPECT_DOUBLE_EQ((clock->slept() - before).count(), total);
    }
}

TEST_F(KestrixAskTest, RetriesSendTheSameRequestAndReturnTheLastReply) {
    ScriptedTransport transport(
        {reply(429, R"({"answers":{"q":{"type":"noul","noul":0.1}}})"),
         reply(200, R"({"answers":{"q":{"type":"noul","noul":0.8}},"usage":{"input_tokens":10000}})")});
    const Request request = directRequest();
    auto result = Kestrix::askNow(request, transport, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->answers.at("q"), Kestrix::Answer::noul(0.8));
    EXPECT_NEAR(result->dollars(), 0.00042, 1e-15);
    const auto sent = transport.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, request.body);
    EXPECT_EQ(sent[1].body, request.body);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer sk-secret");
}

TEST_F(KestrixAskTest, RelayOnTheEndpointsHostCountsAsDirect) {
    const std::string host = *Kestrix::hostOf(Kestrix::endpoint());
    Request onEndpointHost =
        Kestrix::request(Kestrix::Access::server("https://" + host + "/relay"), Value::object(), sampleQuestions());
    ScriptedTransport transport({reply(401)});
    auto result = Kestrix::askNow(onEndpointHost, transport, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Failure::badKey());

    ScriptedTransport payment({reply(402)});
    result = Kestrix::askNow(onEndpointHost, payment, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Failure::invalid("HTTP 402"));
}

TEST_F(KestrixAskTest, NothingIsSentWhenOffOrToAnUnsafeAddress) {
    ScriptedTransport transport({reply(200, R"({"answers":{}})")});
    auto result = Kestrix::askNow(directRequest(), transport, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Not in this edition.");

    const std::vector<std::pair<std::string, std::string>> unsafe = {
        {"http://relay.test", "Could not reach Kestrix: the address is not a secure (https) address."},
        {"ftp://127.0.0.1", "Could not reach Kestrix: the address is not a secure (https) address."},
        {"relay without scheme", "Could not reach Kestrix: the address could not be read."},
    };
    for (const auto& [url, sentence] : unsafe) {
        auto r = Kestrix::askNow(
            Kestrix::request(Kestrix::Access::server(url, "t"), Value::object(), sampleQuestions()), transport, false);
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.error().description(), sentence) << url;
    }
    EXPECT_EQ(transport.calls(), 0u);

    Kestrix::CurlTransport curl;
    Request plain = relayRequest();
    plain.url = "http://relay.test/v1/orvi";
    auto sent = curl.send(plain);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind, TransportError::Kind::failed);
}

TEST_F(KestrixAskTest, AnswersToQuestionsNotAskedAreDroppedFromTheReply) {
    const Kestrix::Questions questions = {
        {"track_1", Question::choice("what?", {{"kick", std::nullopt}, {"pad", std::nullopt}})}};
    Request request = Kestrix::keyRequest("k", Value::object(), questions, "jorv-latest");
    ScriptedTransport transport({reply(200, R"({"answers":{
        "track_1":{"type":"choice","choice":"folder","probabilities":{"folder":1}},
        "track_2":{"type":"choice","choice":"kick","probabilities":{"kick":1}}}})")});
    auto result = Kestrix::askNow(request, transport, false);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->answers.empty());
}

TEST_F(KestrixAskTest, AskRunsOffTheCallingThread) {
    ScriptedTransport::Outcome ok = reply(200, R"({"answers":{"q":{"type":"noul","noul":0.3}}})");
    auto transport = std::make_shared<ScriptedTransport>(std::vector{ok, ok});
    transport->open(false);  // every send waits until the test lets it through

    auto future = Kestrix::ask(directRequest(), transport, false);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::timeout);  // returned without the reply
    transport->open(true);
    auto result = future.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->answers.at("q"), Kestrix::Answer::noul(0.3));

    // The completion form hands the outcome to the main queue.
    MainQueue::resetForTests();
    const auto caller = std::this_thread::get_id();
    std::optional<Kestrix::Result> delivered;
    std::thread::id deliveredOn;
    Kestrix::ask(
        directRequest(),
        [&](Kestrix::Result r) {
            delivered = std::move(r);
            deliveredOn = std::this_thread::get_id();
        },
        transport, false);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!delivered && std::chrono::steady_clock::now() < giveUp) {
        MainQueue::drain();
        std::this_thread::yield();
    }
    ASSERT_TRUE(delivered);
    EXPECT_EQ(deliveredOn, caller);
    ASSERT_TRUE(*delivered);

    auto off = Kestrix::ask(directRequest(), transport, true).get();
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error(), Failure::off());
    MainQueue::resetForTests();
}

// ---------------------------------------------------------------------------

using LoopbackServer = test::LoopbackHTTPServer;

// One real exchange through libcurl with a server on the loopback address.
TEST(KestrixLoopbackTest, RealExchangeThroughTheSharedTransport) {
    LoopbackServer server([](const LoopbackServer::Seen& seen) -> LoopbackServer::Answer {
        if (seen.path == "/v1/orvi")
            return {200, R"({"model":"jorv-9","answers":{"q":{"type":"noul","noul":0.75}},)"
                         R"("usage":{"input_tokens":120,"output_tokens":4}})"};
        if (seen.path == "/huge/v1/orvi") return {200, std::string(Kestrix::maxReplyBytes + 1024, ' ')};
        if (seen.path == "/closed/v1/orvi") return {503, R"({"detail":"Relay is closed for the night."})"};
        return {404, ""};
    });
    ASSERT_GT(server.port(), 0);

    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    auto request = Kestrix::request(Kestrix::Access::server(base, "relay-token"), {{"session", "s"}}, sampleQuestions());
    auto result = Kestrix::ask(request).get();
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->model, "jorv-9");
    EXPECT_EQ(result->answers.at("q"), Kestrix::Answer::noul(0.75));
    EXPECT_EQ(result->inputTokens, 120);
    EXPECT_EQ(result->outputTokens, 4);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, request.body);
    EXPECT_FALSE(seen[0].headers.contains("authorization"));
    EXPECT_EQ(seen[0].headers["content-type"], "application/json");
    EXPECT_NE(seen[0].body.find(R"("token":"relay-token")"), std::string::npos);

    auto huge = Kestrix::ask(Kestrix::request(Kestrix::Access::server(base + "/huge"), {}, sampleQuestions())).get();
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), Failure::malformed());

    // Retries pause on the injected clock, so three real 503s take no waiting.
    platform::ScopedManualClock manual;
    auto closed = Kestrix::ask(Kestrix::request(Kestrix::Access::server(base + "/closed"), {}, sampleQuestions())).get();
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().description(), "Relay is closed for the night.");
    EXPECT_DOUBLE_EQ(manual->slept().count(), 1.5);
    EXPECT_EQ(server.seen().size(), 5u);

    // A port nothing listens on: a transport error, after a single attempt.
    int closedPort = 0;
    {
        LoopbackServer gone([](const LoopbackServer::Seen&) { return LoopbackServer::Answer{}; });
        closedPort = gone.port();
    }
    auto refused = Kestrix::ask(Kestrix::request(Kestrix::Access::server("http://127.0.0.1:" + std::to_string(closedPort)),
                                                 {}, sampleQuestions()))
                       .get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Failure::Case::network);
    EXPECT_TRUE(refused.error().description().starts_with("Could not reach Kestrix: ")) << refused.error().description();
    EXPECT_DOUBLE_EQ(manual->slept().count(), 1.5);
}

}  // namespace
}  // namespace tavrel
