#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <mutex>

#include "HubTestPeer.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Hub/HubServer.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::RawPeer;
using platform::Seconds;

OskivaHub::Entry entry(std::string name, std::string path, std::string kind, std::string role, std::string family) {
    OskivaHub::Entry e;
    e.name = std::move(name);
    e.path = std::move(path);
    e.kind = std::move(kind);
    e.role = std::move(role);
    e.family = std::move(family);
    return e;
}

class HubServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<HubServer>(folder);
        server->setOnChange([this](std::vector<HubServer::Client> list) {
            std::lock_guard lock(mutex);
            changes.push_back(list.size());
        });
        server->start();
    }
    void TearDown() override { server.reset(); }

    std::string token() { return PrivateSocket::readToken(OskivaHub::tokenPath(folder)).value_or(""); }
    std::unique_ptr<RawPeer> authorised(Json::Value extra = Json::Value::object()) {
        auto peer = std::make_unique<RawPeer>(folder);
        const auto answer = peer->handshake(folder, extra);
        EXPECT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "closed");
        return peer;
    }

    platform::ScopedManualClock clock;
    test::TempDir temp;
    fs::path folder = temp / "hub";
    std::unique_ptr<HubServer> server;
    std::mutex mutex;
    std::vector<std::size_t> changes;
};

TEST(HubProof, MatchesTheKnownVector) {
    std::string token;
    for (int i = 0; i < 4; ++i) token += "0123456789abcdef";
    EXPECT_EQ(OskivaHub::proof(token, "00112233445566778899aabbccddeeff"),
              "030ffc11ec49be148af4e692ad06ac01633f5fcae141bab99873e78ab06db975");
}

TEST_F(HubServerTest, FolderSocketAndTokenArePrivate) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(OskivaHub::tokenPath(folder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(OskivaHub::socketPath(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(token().size(), 64u);
}

TEST_F(HubServerTest, HandshakesThatAreRefused) {
    struct Case {
        const char* name;
        std::function<Json::Value(const std::string& nonce)> message;
    };
    RawPeer other(folder);
    const std::string otherNonce = (*other.readObject())["nonce"].get<std::string>();
    const std::vector<Case> cases{
        {"upper-case hex",
         [&](const std::string& nonce) {
             std::string proof = OskivaHub::proof(token(), nonce);
             for (auto& c : proof) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return Json::Value{{"proof", proof}, {"product", "Snipwell"}};
         }},
        {"another connection's nonce",
         [&](const std::string&) {
             return Json::Value{{"proof", OskivaHub::proof(token(), otherNonce)}, {"product", "Snipwell"}};
         }},
        {"empty product",
         [&](const std::string& nonce) {
             return Json::Value{{"proof", OskivaHub::proof(token(), nonce)}, {"product", ""}};
         }},
        {"no product",
         [&](const std::string& nonce) { return Json::Value{{"proof", OskivaHub::proof(token(), nonce)}}; }},
        {"proof not text", [&](const std::string&) { return Json::Value{{"proof", 1}, {"product", "Snipwell"}}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(folder);
        const auto hello = peer.readObject();
        ASSERT_TRUE(hello);
        EXPECT_EQ((*hello)["hello"], 1);
        EXPECT_NE((*hello)["nonce"], otherNonce);
        peer.sendObject(c.message((*hello)["nonce"].get<std::string>()));
        EXPECT_EQ(peer.readObject(), (Json::Value{{"error", "not authorised"}}));
        EXPECT_TRUE(peer.closedByHub());
    }
    EXPECT_TRUE(server->clients().empty());
}

TEST_F(HubServerTest, TheHandshakeIsOnlyAHandshake) {
    auto peer = authorised({{"op", "ping"}, {"id", 1}, {"version", "1.2"}, {"host", "Live"}});
    // The "ping" inside the handshake got no reply: the next line answers the next request.
    EXPECT_EQ(peer->request({{"op", "ping"}, {"id", 2}}), (Json::Value{{"id", 2}, {"result", {{"pong", true}}}}));
    // A second handshake-shaped message is just a request without an op.
    EXPECT_EQ(peer->request({{"proof", "x"}, {"product", "Snipwell"}}),
              (Json::Value{{"id", nullptr}, {"error", "unknown operation"}}));
    const auto list = server->clients();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].product, "Snipwell");
    EXPECT_EQ(list[0].version, "1.2");
    EXPECT_EQ(list[0].host, "Live");
    EXPECT_EQ(list[0].instance, list[0].id);
    EXPECT_EQ(list[0].id.size(), 36u);
}

TEST_F(HubServerTest, Framing) {
    {
        SCOPED_TRACE("1,048,575 bytes without a line feed keep the connection");
        auto peer = authorised();
        std::string body = R"({"op":"ping","id":7)";
        body += std::string(OskivaHub::lineLimit - body.size() - 1, ' ') + "}";
        ASSERT_EQ(body.size(), 1'048'575u);
        peer->sendBytes(body);
        peer->sendBytes("\n");
        EXPECT_EQ(peer->readObject(), (Json::Value{{"id", 7}, {"result", {{"pong", true}}}}));
    }
    {
        SCOPED_TRACE("one more byte closes it");
        auto peer = authorised();
        peer->sendBytes(std::string(1'048'576, ' '));
        EXPECT_TRUE(peer->closedByHub());
    }
    {
        SCOPED_TRACE("an empty line closes it");
        auto peer = authorised();
        peer->sendBytes("\n");
        EXPECT_TRUE(peer->closedByHub());
    }
    {
        SCOPED_TRACE("two in one chunk, then one in two");
        auto peer = authorised();
        peer->sendBytes("{\"op\":\"ping\",\"id\":1}\n{\"op\":\"nope\",\"id\":\"two\"}\n{\"op\":\"pi");
        EXPECT_EQ(peer->readObject(), (Json::Value{{"id", 1}, {"result", {{"pong", true}}}}));
        EXPECT_EQ(peer->readObject(), (Json::Value{{"id", "two"}, {"error", "unknown operation"}}));
        peer->sendBytes("ng\",\"id\":{\"a\":[3]}}\n");
        EXPECT_EQ(peer->readObject(), (Json::Value{{"id", {{"a", {3}}}}, {"result", {{"pong", true}}}}));
    }
    {
        SCOPED_TRACE("a line that is not an object closes it");
        auto peer = authorised();
        peer->sendBytes("[1]\n");
        EXPECT_TRUE(peer->closedByHub());
    }
}

TEST_F(HubServerTest, Requests) {
    std::vector<OskivaHub::Entry> entries;
    for (int i = 0; i < 205; ++i) entries.push_back(entry(fmt::format("Loop {}", i), "/s/l", "loop", "keys", "instrument"));
    entries.push_back(entry("Crack", "/s/crack.wav", "one_shot", "snare", "drums"));
    server->setCatalog(entries);
    auto peer = authorised();
    std::vector<std::int64_t> answered;
    std::mutex answeredMutex;

    const auto resultSize = [](const Json::Value& reply) { return reply["result"].size(); };
    struct Case {
        const char* name;
        Json::Value request;
        std::function<void(const Json::Value& reply)> check;
    };
    const std::vector<Case> cases{
        {"limit 0", {{"op", "search"}, {"limit", 0}}, [&](const Json::Value& r) { EXPECT_EQ(resultSize(r), 0u); }},
        {"limit -3", {{"op", "search"}, {"limit", -3}}, [&](const Json::Value& r) { EXPECT_EQ(resultSize(r), 0u); }},
        {"limit 12.5 uses 200", {{"op", "search"}, {"limit", 12.5}},
         [&](const Json::Value& r) { EXPECT_EQ(resultSize(r), 200u); }},
        {"limit as text uses 200", {{"op", "search"}, {"limit", "3"}},
         [&](const Json::Value& r) { EXPECT_EQ(resultSize(r), 200u); }},
        {"snare by role", {{"op", "search"}, {"text", "SNARE"}},
         [&](const Json::Value& r) {
             EXPECT_EQ(r["result"], (Json::Value::array({{{"name", "Crack"}, {"path", "/s/crack.wav"},
                                                           {"kind", "one_shot"}, {"role", "snare"},
                                                           {"family", "drums"}}})));
         }},
        {"state keeps numbers, skips text", {{"op", "state"}, {"params", {{"drive", 2}, {"name", "x"}}}, {"track", "Kick"}},
         [&](const Json::Value& r) {
             EXPECT_EQ(r["result"], (Json::Value{{"noted", true}}));
             const auto client = server->clients().at(0);
             EXPECT_EQ(client.state, (std::map<std::string, double>{{"drive", 2}}));
             EXPECT_EQ(client.track, "Kick");
         }},
        {"a later state adds its key", {{"op", "state"}, {"params", {{"mix", 50}}}},
         [&](const Json::Value&) {
             EXPECT_EQ(server->clients().at(0).state, (std::map<std::string, double>{{"drive", 2}, {"mix", 50}}));
         }},
        {"state without params", {{"op", "state"}, {"params", 3}},
         [&](const Json::Value& r) { EXPECT_EQ(r["error"], "no params"); }},
        {"meters without cut", {{"op", "meters"}, {"cut", "2"}},
         [&](const Json::Value& r) { EXPECT_EQ(r["error"], "no cut"); }},
        {"culprits", {{"op", "meters"}, {"cut", 1.5}, {"bands", {1, "x", 2}}, {"blame", [] {
                          Json::Value blame = Json::Value::array();
                          blame.push_back(Json::Value::array({"High", 1.5}));
                          blame.push_back(Json::Value::array({std::string(200, 'a'), 0.5}));
                          for (int i = 0; i < 12; ++i) blame.push_back(Json::Value::array({fmt::format("T{}", i), 0.1}));
                          return blame;
                      }()}},
         [&](const Json::Value& r) {
             EXPECT_EQ(r["result"], (Json::Value{{"noted", true}}));
             const auto meters = *server->clients().at(0).meters;
             ASSERT_EQ(meters.blame.size(), 8u);
             EXPECT_EQ(meters.blame[0].track, std::string(96, 'a'));
             EXPECT_EQ(meters.blame[7].track, "T6");
             EXPECT_TRUE(meters.bandsCutDb.empty());
             EXPECT_EQ(meters.cutDb, 1.5);
         }},
        {"Applied", {{"op", "offerAnswer"}, {"answer", "Applied"}},
         [&](const Json::Value& r) {
             EXPECT_EQ(r["error"], "no answer");
             EXPECT_FALSE(server->clients().at(0).offerAnswer);
         }},
        {"applied", {{"op", "offerAnswer"}, {"answer", "applied"}},
         [&](const Json::Value&) { EXPECT_EQ(server->clients().at(0).offerAnswer, "applied"); }},
        {"session without a provider", {{"op", "session"}},
         [&](const Json::Value& r) { EXPECT_EQ(r["result"], Json::Value::object()); }},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value request = c.request;
        request["id"] = ++id;
        const auto reply = peer->request(request);
        EXPECT_EQ(reply["id"], id);
        c.check(reply);
    }

    SCOPED_TRACE("a second loaded calls its handler once");
    const auto client = server->clients().at(0);
    ASSERT_TRUE(server->load("/s/crack.wav", client.id, [&](const HubServer::Loaded& loaded) {
        std::lock_guard lock(answeredMutex);
        answered.push_back(*loaded.request);
    }));
    const auto event = peer->readObject();
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["event"], "load");
    const auto number = (*event)["request"].get<std::int64_t>();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(peer->request({{"op", "loaded"}, {"request", number}, {"ok", true}, {"frames", 10}}),
                  (Json::Value{{"id", nullptr}, {"result", {{"noted", true}}}}));
    EXPECT_EQ(answered, std::vector<std::int64_t>{number});
    EXPECT_EQ(server->clients().at(0).lastLoaded->frames, 10);
}

TEST_F(HubServerTest, StartingStoppingAndLoads) {
    const std::string first = token();
    server->start();
    EXPECT_EQ(token(), first) << "starting twice keeps the token";

    server->stop();
    EXPECT_FALSE(fs::exists(OskivaHub::socketPath(folder)));
    EXPECT_FALSE(fs::exists(OskivaHub::tokenPath(folder)));
    server->start();
    EXPECT_NE(token(), first);
    {
        RawPeer stale(folder);
        const auto hello = stale.readObject();
        stale.sendObject({{"proof", OskivaHub::proof(first, (*hello)["nonce"].get<std::string>())}, {"product", "Dovetone"}});
        EXPECT_EQ(stale.readObject(), (Json::Value{{"error", "not authorised"}}));
    }

    auto a = authorised();
    auto b = authorised();
    auto c = authorised();
    const auto list = server->clients();
    ASSERT_EQ(list.size(), 3u);
    const auto noop = [](const HubServer::Loaded&) {};
    EXPECT_TRUE(server->load("/a.wav", list[0].id, noop));
    EXPECT_TRUE(server->load("/b.wav", list[0].id, noop));
    const auto firstLoad = (*a->readObject())["request"].get<std::int64_t>();
    const auto secondLoad = (*a->readObject())["request"].get<std::int64_t>();
    EXPECT_EQ(firstLoad + 1, secondLoad);

    c.reset();
    while (server->clients().size() != 2) {
        // The hub sees the peer go when it reads its end of stream.
        std::this_thread::yield();
    }
    EXPECT_FALSE(server->load("/c.wav", list[2].id, noop));
    EXPECT_FALSE(server->offer("kick", "kick", {}, list[2].id));

    (void)server->clients();  // the last handshake's report is in
    {
        std::lock_guard lock(mutex);
        changes.clear();
    }
    server->stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(changes, (std::vector<std::size_t>{1, 0}));
}

TEST_F(HubServerTest, StoppingWithThreePlugInsReportsTwoOneAndNone) {
    auto a = authorised();
    auto b = authorised();
    auto c = authorised();
    (void)server->clients();  // the last handshake's report is in
    {
        std::lock_guard lock(mutex);
        changes.clear();
    }
    server->stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(changes, (std::vector<std::size_t>{2, 1, 0}));
}

TEST_F(HubServerTest, OfferResetsTheAnswer) {
    auto peer = authorised();
    peer->request({{"op", "offerAnswer"}, {"answer", "applied"}});
    const auto id = server->clients().at(0).id;
    EXPECT_TRUE(server->offer("open_hat", "open hat", {{"drive", 2}}, id));
    EXPECT_EQ(peer->readObject(),
              (Json::Value{{"event", "offer"}, {"role", "open_hat"}, {"label", "open hat"}, {"params", {{"drive", 2}}}}));
    const auto client = server->clients().at(0);
    EXPECT_FALSE(client.offerAnswer);
    EXPECT_EQ(client.offerRole, "open_hat");
}

TEST(HubServerStart, SocketPathLimit) {
    test::TempDir temp;
    // "/hub.sock" is 9 bytes.
    const auto folderOf = [&](std::size_t socketLength) {
        const std::size_t base = temp.path().string().size() + 1;
        return temp / std::string(socketLength - 9 - base, 'h');
    };
    HubServer tooLong(folderOf(104));
    try {
        tooLong.start();
        FAIL() << "a 104-byte path bound";
    } catch (const HubServer::StartError& error) {
        EXPECT_EQ(error.kind, HubServer::StartError::Case::socket);
        EXPECT_EQ(error.text, "path too long");
    }
    HubServer fits(folderOf(103));
    EXPECT_NO_THROW(fits.start());
}

// The hub serves only its own user.
TEST(HubServerStart, RefusesAFolderOthersMayOpenAndKeepsAFileThatIsNotASocket) {
    test::TempDir temp;
    const fs::path open = temp / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    HubServer server(open);
    try {
        server.start();
        FAIL() << "started in a folder others may open";
    } catch (const HubServer::StartError& error) {
        EXPECT_EQ(error.kind, HubServer::StartError::Case::folder);
    }
    EXPECT_FALSE(fs::exists(OskivaHub::socketPath(open)));

    const fs::path mine = temp / "mine";
    fs::create_directory(mine);
    ::chmod(mine.c_str(), 0700);
    ASSERT_TRUE(Files::writeAtomically(OskivaHub::socketPath(mine), "notes"));
    HubServer blocked(mine);
    EXPECT_THROW(blocked.start(), HubServer::StartError);
    EXPECT_EQ(Files::read(OskivaHub::socketPath(mine)), "notes");

    // A socket left by a crashed run does not stop the next start.
    fs::remove(OskivaHub::socketPath(mine));
    {
        FileDescriptor leftover(::socket(AF_UNIX, SOCK_STREAM, 0));
        const auto address = PrivateSocket::address(OskivaHub::socketPath(mine));
        ASSERT_EQ(::bind(leftover.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    }
    HubServer next(mine);
    EXPECT_NO_THROW(next.start());
}

TEST_F(HubServerTest, PeersOfAnotherUserAreClosedUnheard) {
    PrivateSocket::setServedUserForTests(::geteuid() + 1);
    RawPeer peer(folder);
    EXPECT_FALSE(peer.readObject());
    EXPECT_TRUE(peer.closedByHub());
    PrivateSocket::setServedUserForTests(std::nullopt);
}

TEST_F(HubServerTest, AHandshakeHasTenSeconds) {
    RawPeer silent(folder);
    RawPeer late(folder);
    ASSERT_TRUE(silent.readObject());
    ASSERT_TRUE(late.readObject());
    clock->advance(Seconds(9.9));
    auto inTime = authorised();  // proves itself and stays
    clock->advance(Seconds(0.1));
    EXPECT_TRUE(silent.closedByHub());
    EXPECT_TRUE(late.closedByHub());
    clock->advance(Seconds(30));
    EXPECT_EQ(inTime->request({{"op", "ping"}, {"id", 1}})["result"], (Json::Value{{"pong", true}}));
}

TEST_F(HubServerTest, NoMoreThanSixtyFourConnections) {
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (std::size_t i = 0; i < HubServer::connectionLimit; ++i) {
        peers.push_back(std::make_unique<RawPeer>(folder));
        ASSERT_TRUE(peers.back()->readObject()) << i;
    }
    RawPeer extra(folder);
    EXPECT_FALSE(extra.readObject());
    EXPECT_TRUE(extra.closedByHub());
    peers.pop_back();
    // Its place is free again once the hub has seen it go.
    while (true) {
        RawPeer again(folder);
        if (again.readObject()) break;
    }
}

TEST_F(HubServerTest, APeerThatNeverReadsIsDropped) {
    auto stuck = authorised();
    auto other = authorised();
    const auto list = server->clients();
    const std::string path(200'000, 'p');
    int written = 0;
    while (server->load(path, list[0].id, [](const HubServer::Loaded&) {})) ++written;
    EXPECT_GT(written, 0);
    // The hub gave up on it and goes on serving the others.
    ASSERT_EQ(server->clients().size(), 1u);
    EXPECT_EQ(server->clients()[0].id, list[1].id);
    EXPECT_EQ(other->request({{"op", "ping"}, {"id", 1}})["result"], (Json::Value{{"pong", true}}));
}

}  // namespace
}  // namespace tavrel
