// The bridge's own steps against a scripted peer: opening, the handshake,
// framing, request ids, the process-wide turn, and closing out of step.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "BridgeTestPeer.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Support/PrivateSocket.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Failure = AbletonBridge::Failure;
using test::BridgePeer;
using Connection = BridgePeer::Connection;

constexpr double io = 5;
// For the cases that wait for a time-out; the kernel measures it.
constexpr double shortIO = 0.05;

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A second connection gets the turn at once: the first gave it back.
void expectTurnFree() {
    test::TempDir empty;
    const auto next = AbletonBridge::connect(empty.path(), io, 0);
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error(), Failure::notRunning()) << "the turn was not given back";
}

TEST(AbletonBridgeProof, MatchesTheKnownVectorAndIgnoresTheTokenLineBreak) {
    const std::string expected = "c85a8b12cf405a091d761218c3f9e791da97ff96d922ba10c8d3d1216b9bbcff";
    EXPECT_EQ(PrivateSocket::proof("secret-token", "abc123"), expected);

    // The same answer reaches the script when the file holds a line break.
    test::TempDir dir;
    BridgePeer peer(dir / "bridge", "secret-token\n");
    bool right = false;
    peer.serve([&](Connection& c) { right = c.handshake(); });
    EXPECT_TRUE(AbletonBridge::connect(peer.folder(), io));
    peer.join();
    EXPECT_TRUE(right);
}

TEST(AbletonBridgeProof, NonceIsUsedAsTextAndBytesAsLowercaseHex) {
    // Decoding a hexadecimal-looking nonce would give another code.
    EXPECT_NE(PrivateSocket::proof("k", "00ff"), PrivateSocket::proof("k", std::string("\x00\xff", 2)));
    EXPECT_EQ(PrivateSocket::hexString(std::string("\x00\xff\x0a\xab", 4)), "00ff0aab");
    EXPECT_EQ(PrivateSocket::proof("k", "n").size(), 64u);
}

TEST(AbletonBridgeFailure, DescriptionsAndEquality) {
    EXPECT_EQ(Failure::timedOut().description(), "timedOut");
    EXPECT_EQ(Failure::notRunning().description(), "notRunning");
    EXPECT_EQ(Failure::malformed().description(), "malformed");
    EXPECT_EQ(Failure::refused("not authorised").description(), "refused(\"not authorised\")");
    EXPECT_EQ(Failure::live("x").description(), "live(\"x\")");
    EXPECT_EQ(Failure::live("x"), Failure::live("x"));
    EXPECT_NE(Failure::live("x"), Failure::live("y"));
    EXPECT_NE(Failure::live("x"), Failure::refused("x"));
}

TEST(AbletonBridgeFolder, DirectoryIsUnderHomeAndAvailabilityNeedsBothFiles) {
    EXPECT_EQ(AbletonBridge::directory(), test::testHome() / "Library/Application Support/Tavrel/bridge");

    struct Case {
        bool socket, token, available;
    };
    for (const Case c :
         {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        test::TempDir folder;
        if (c.socket) writeFile(folder / "live.sock", "");
        if (c.token) writeFile(folder / "live.token", "t");
        EXPECT_EQ(AbletonBridge::isAvailable(folder.path()), c.available) << c.socket << c.token;
    }
}

TEST(AbletonBridgeOpening, RefusesATimeOutThatIsNotPositive) {
    test::TempDir dir;
    EXPECT_THROW((void)AbletonBridge::connect(dir.path(), 0), std::invalid_argument);
    EXPECT_THROW((void)AbletonBridge::connect(dir.path(), std::nan("")), std::invalid_argument);
    expectTurnFree();
}

struct OpeningCase {
    const char* name;
    std::function<void(const fs::path& folder)> prepare;  // after the peer made its files
    std::function<void(Connection&)> script;              // none: no connection is expected
    Failure expected;
};

void challengeThen(Connection& c, const Json::Value& verdict) {
    c.sendObject(Json::Value{{"nonce", "abc123"}, {"hello", 12}});
    c.readLine();
    c.sendObject(verdict);
}

TEST(AbletonBridgeOpening, FailuresGiveTheirCaseAndGiveTheTurnBack) {
    const std::vector<OpeningCase> cases = {
        {"no token", [](const fs::path& f) { fs::remove(f / "live.token"); }, nullptr, Failure::notRunning()},
        {"no socket", [](const fs::path& f) { fs::remove(f / "live.sock"); }, nullptr, Failure::notRunning()},
        {"token not UTF-8", [](const fs::path& f) { writeFile(f / "live.token", "\xff\xfe"); }, nullptr,
         Failure::notRunning()},
        {"folder open to others", [](const fs::path& f) { fs::permissions(f, fs::perms::all); }, nullptr,
         Failure::notRunning()},
        {"token readable by others",
         [](const fs::path& f) { fs::permissions(f / "live.token", fs::perms::others_read, fs::perm_options::add); },
         nullptr, Failure::notRunning()},
        {"socket open to others", [](const fs::path& f) { fs::permissions(f / "live.sock", fs::perms::all); }, nullptr,
         Failure::notRunning()},
        {"token a link",
         [](const fs::path& f) {
             fs::rename(f / "live.token", f / "elsewhere");
             fs::create_symlink(f / "elsewhere", f / "live.token");
         },
         nullptr, Failure::notRunning()},
        {"closed at once", nullptr, [](Connection& c) { c.close(); }, Failure::notRunning()},
        {"never writes", nullptr, [](Connection& c) { EXPECT_TRUE(c.clientClosed()); }, Failure::timedOut()},
        {"challenge not JSON", nullptr, [](Connection& c) { c.send("hello\n"); }, Failure::malformed()},
        {"challenge a list", nullptr, [](Connection& c) { c.send("[1]\n"); }, Failure::malformed()},
        {"challenge without nonce", nullptr,
         [](Connection& c) {
             c.sendObject({{"hello", 12}});
         },
         Failure::malformed()},
        {"nonce a number", nullptr,
         [](Connection& c) {
             c.sendObject({{"nonce", 5}});
         },
         Failure::malformed()},
        {"closed after the proof", nullptr,
         [](Connection& c) {
             c.sendObject({{"nonce", "abc123"}});
             c.readLine();
         },
         Failure::notRunning()},
        {"refused without reason", nullptr,
         [](Connection& c) {
             challengeThen(c, {{"ok", false}});
         },
         Failure::refused("not authorised")},
        {"refused with reason", nullptr,
         [](Connection& c) {
             challengeThen(c, {{"ok", false}, {"error", "stale token"}});
         },
         Failure::refused("stale token")},
        {"verdict without ok", nullptr, [](Connection& c) { challengeThen(c, Json::Value::object()); },
         Failure::refused("not authorised")},
        {"ok as text", nullptr,
         [](Connection& c) {
             challengeThen(c, {{"ok", "true"}});
         },
         Failure::refused("not authorised")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        BridgePeer peer(dir / "bridge");
        if (c.prepare) c.prepare(peer.folder());
        if (c.script) peer.serve(c.script);
        const auto bridge = AbletonBridge::connect(peer.folder(), shortIO);
        ASSERT_FALSE(bridge);
        EXPECT_EQ(bridge.error(), c.expected);
        peer.join();
        expectTurnFree();
    }
}

// Another user's bridge could be a trap for the token. Only root can make
// files and listeners of another user, so elsewhere these cases skip.
constexpr uid_t otherUser = 65534;

TEST(AbletonBridgeOpening, FilesOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
    for (const char* item : {".", "live.token", "live.sock"}) {
        SCOPED_TRACE(item);
        test::TempDir dir;
        BridgePeer peer(dir / "bridge");
        const fs::path path = peer.folder() / item;
        ASSERT_EQ(::lchown(path.c_str(), otherUser, static_cast<gid_t>(-1)), 0);
        const auto bridge = AbletonBridge::connect(peer.folder(), shortIO);
        ASSERT_FALSE(bridge);
        EXPECT_EQ(bridge.error(), Failure::notRunning());
        expectTurnFree();
    }
}

TEST(AbletonBridgeOpening, AListenerOfAnotherUserNeverSeesAProof) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    test::TempDir dir;
    BridgePeer files(dir / "bridge");
    const fs::path socketPath = files.folder() / "live.sock";
    fs::remove(socketPath);

    // The socket file is ours and private; only the listener is someone else's.
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size() + 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    test::makePrivate(socketPath);
    // The peer's credentials are taken at listen(). The raw call changes the
    // effective user of this one thread only.
    bool listening = false;
    std::thread([&] {
        if (::syscall(SYS_setresuid, -1, otherUser, -1) != 0) return;
        listening = ::listen(listener.get(), 4) == 0;
        ASSERT_EQ(::syscall(SYS_setresuid, -1, 0, -1), 0);
    }).join();
    ASSERT_TRUE(listening);

    // Were the client to talk to it, it would answer the challenge.
    std::optional<std::string> proof;
    std::thread script([&] {
        pollfd ready{listener.get(), POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1) return;
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        const timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        BridgePeer::Connection connection(fd);
        connection.sendObject({{"nonce", "abc123"}, {"hello", 12}});
        proof = connection.readLine();
        if (proof) connection.sendObject({{"ok", true}});
        connection.close();
    });
    const auto bridge = AbletonBridge::connect(files.folder(), io);
    script.join();
    ASSERT_FALSE(bridge);
    EXPECT_EQ(bridge.error(), Failure::notRunning());
    EXPECT_EQ(proof, std::nullopt);
    expectTurnFree();
}

TEST(AbletonBridgeOpening, SocketPathsBeyond103BytesAreRefused) {
    test::TempDir dir;
    const std::size_t fixed = (dir.path() / "live.sock").native().size() + 1;
    ASSERT_LT(fixed, AbletonBridge::socketPathLimit);
    for (const std::size_t length : {AbletonBridge::socketPathLimit, AbletonBridge::socketPathLimit + 1}) {
        const fs::path folder = dir / std::string(length - fixed, 'b');
        ASSERT_EQ((folder / "live.sock").native().size(), length);
        BridgePeer peer(folder);
        const bool fits = length <= AbletonBridge::socketPathLimit;
        if (fits) peer.serve([](Connection& c) { c.handshake(); });
        const auto bridge = AbletonBridge::connect(folder, io);
        EXPECT_EQ(bool(bridge), fits) << length;
        if (!fits) {
            EXPECT_EQ(bridge.error(), Failure::notRunning());
        }
    }
}

TEST(AbletonBridgeHandshake, ScriptVersionComesFromAnIntegerHello) {
    struct Case {
        std::optional<Json::Value> hello;
        std::optional<std::int64_t> version;
    };
    for (const auto& c : {Case{Json::Value(12), 12}, Case{std::nullopt, std::nullopt},
                          Case{Json::Value("12"), std::nullopt}, Case{Json::Value(11.0), 11}}) {
        test::TempDir dir;
        BridgePeer peer(dir / "bridge");
        peer.serve([&](Connection& connection) { connection.handshake(c.hello); });
        const auto bridge = AbletonBridge::connect(peer.folder(), io);
        ASSERT_TRUE(bridge);
        EXPECT_EQ((*bridge)->scriptVersion(), c.version);
    }
}

// MARK: Requests and framing

class AbletonBridgeRequests : public ::testing::Test {
protected:
    // A connection whose peer shakes hands and then runs `then`.
    std::unique_ptr<AbletonBridge> open(std::function<void(Connection&)> then, double ioTimeout = io) {
        peer.serve([then = std::move(then)](Connection& c) {
            if (c.handshake()) then(c);
        });
        auto bridge = AbletonBridge::connect(peer.folder(), ioTimeout);
        EXPECT_TRUE(bridge) << (bridge ? "" : bridge.error().description());
        return bridge ? std::move(*bridge) : nullptr;
    }

    test::TempDir dir;
    BridgePeer peer{dir / "bridge"};
};

TEST_F(AbletonBridgeRequests, RepliesAreMatchedToTheRequestsId) {
    std::vector<Json::Value> seen;
    auto bridge = open([&](Connection& c) {
        seen.push_back(*c.readObject());
        c.sendObject({{"id", 1}, {"result", {1, 2}}});
        seen.push_back(*c.readObject());
        c.sendObject({{"id", 2}});
        seen.push_back(*c.readObject());
        c.sendObject({{"id", 3}, {"error", "x"}, {"result", 5}});
        seen.push_back(*c.readObject());
        c.sendObject({{"id", 4}, {"result", "fine"}});
    });
    // Arguments named like the request's own keys are overridden.
    EXPECT_EQ(bridge->request("tracks", {{"op", "other"}, {"id", 99}, {"index", 3}}), Json::Value({1, 2}));
    EXPECT_EQ(bridge->request("undo"), Json::Value());
    EXPECT_EQ(bridge->request("rename").error(), Failure::live("x"));
    // A script error leaves the connection open.
    EXPECT_EQ(bridge->request("song"), Json::Value("fine"));
    peer.join();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (Json::Value{{"op", "tracks"}, {"id", 1}, {"index", 3}}));
    EXPECT_EQ(seen[3], (Json::Value{{"op", "song"}, {"id", 4}}));
}

TEST_F(AbletonBridgeRequests, OutOfStepRepliesFailAndCloseTheConnection) {
    struct Case {
        const char* name;
        std::string reply;
        Failure expected;
    };
    const std::vector<Case> cases = {
        {"another id", "{\"id\":2,\"result\":1}\n", Failure::malformed()},
        {"no id", "{\"result\":1}\n", Failure::malformed()},
        {"id as text", "{\"id\":\"1\",\"result\":1}\n", Failure::malformed()},
        {"not JSON", "{\"id\":1,\n", Failure::malformed()},
        {"a list", "[1]\n", Failure::malformed()},
        {"closed", "", Failure::notRunning()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        auto bridge = open([&](Connection& conn) {
            conn.readLine();
            if (c.reply.empty()) return conn.close();
            conn.send(c.reply);
            // Nothing more arrives: the client hangs up instead of asking again.
            closed = conn.clientClosed();
        });
        EXPECT_EQ(bridge->request("tracks").error(), c.expected);
        EXPECT_EQ(bridge->request("tracks").error(), Failure::notRunning());
        peer.join();
        if (!c.reply.empty()) {
            EXPECT_TRUE(closed);
        }
    }
}

TEST_F(AbletonBridgeRequests, ALateReplyCannotAnswerTheNextRequest) {
    bool closed = false;
    auto bridge = open(
        [&](Connection& c) {
            const auto first = c.readObject();
            ASSERT_TRUE(first);
            // Answered only once the client has given up on it.
            EXPECT_TRUE(c.clientClosed());
            c.sendObject({{"id", 1}, {"result", "late"}});
            closed = true;
        },
        shortIO);
    EXPECT_EQ(bridge->request("song").error(), Failure::timedOut());
    EXPECT_EQ(bridge->request("tracks").error(), Failure::notRunning());
    peer.join();
    EXPECT_TRUE(closed);
}

TEST_F(AbletonBridgeRequests, LinesAreJoinedAcrossReadsAndSplitWithinOne) {
    peer.serve([](Connection& c) {
        c.sendObject({{"nonce", "abc123"}});
        c.readLine();
        // The verdict and the first reply in one write: the second is served
        // from the buffer.
        c.send("{\"ok\":true}\n{\"id\":1,\"result\":\"first\"}\n");
        c.readLine();
        c.readLine();
        // The second reply in pieces.
        for (const char* piece : {"{\"id\":", "2,\"res", "ult\":\"sec", "ond\"}", "\n"}) c.send(piece);
    });
    auto bridge = AbletonBridge::connect(peer.folder(), io);
    ASSERT_TRUE(bridge);
    EXPECT_EQ((*bridge)->request("a"), Json::Value("first"));
    EXPECT_EQ((*bridge)->request("b"), Json::Value("second"));
}

TEST_F(AbletonBridgeRequests, FourMebibytesWithoutALineFeedAreTheMost) {
    // A reply line of exactly the limit is read whole.
    const std::string head = "{\"id\":1,\"result\":\"";
    const std::string tail = "\"}";
    const std::string padding(AbletonBridge::bufferLimit - head.size() - tail.size(), 'a');
    bool closed = false;
    auto bridge = open([&](Connection& c) {
        c.readLine();
        c.send(head + padding + tail);
        c.send("\n");
        c.readLine();
        // One byte more than the limit, with no line feed after it.
        c.send(head + padding + tail + "b");
        closed = c.clientClosed();
    });
    const auto first = bridge->request("big");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_ref<const std::string&>().size(), padding.size());
    EXPECT_EQ(bridge->request("bigger").error(), Failure::malformed());
    peer.join();
    EXPECT_TRUE(closed);
}

TEST_F(AbletonBridgeRequests, ArgumentsJsonCannotCarryAreRefusedBeforeWriting) {
    std::optional<Json::Value> seen;
    auto bridge = open([&](Connection& c) { seen = c.answer(true); });
    EXPECT_THROW((void)bridge->request("set_tempo", {{"tempo", std::nan("")}}), AbletonBridge::EncodingError);
    EXPECT_THROW((void)bridge->request("rename", {{"name", "\xff"}}), AbletonBridge::EncodingError);
    EXPECT_THROW((void)bridge->request("tracks", Json::Value::array()), AbletonBridge::EncodingError);
    // Nothing was written, and the connection is still in step.
    EXPECT_EQ(bridge->request("tracks"), Json::Value(true));
    peer.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["op"], "tracks");
    EXPECT_EQ((*seen)["id"], 4) << "ids taken by refused requests are not reused";
}

// MARK: The turn

TEST(AbletonBridgeTurn, OneConnectionAtATimeInTheProcess) {
    platform::ScopedManualClock clock;
    test::TempDir dir;
    BridgePeer peer(dir / "bridge");
    peer.serve([](Connection& c) {
        c.handshake();
        c.clientClosed();
    });
    auto first = AbletonBridge::connect(peer.folder(), io);
    ASSERT_TRUE(first);

    // Another thread waits the whole turn time-out, on the injected clock.
    std::optional<Failure> second;
    std::thread([&] {
        const auto bridge = AbletonBridge::connect(peer.folder(), io, 3);
        if (!bridge) second = bridge.error();
    }).join();
    EXPECT_EQ(second, Failure::timedOut());
    EXPECT_GE(clock->elapsed().count(), 3.0);
    EXPECT_LT(clock->elapsed().count(), 3.1);

    // Once the first is released the next one proceeds at once.
    first->reset();
    peer.join();
    peer.serve([](Connection& c) { c.handshake(); });
    const auto before = clock->elapsed();
    EXPECT_TRUE(AbletonBridge::connect(peer.folder(), io, 3));
    EXPECT_EQ(clock->elapsed(), before);
}

}  // namespace
}  // namespace tavrel
