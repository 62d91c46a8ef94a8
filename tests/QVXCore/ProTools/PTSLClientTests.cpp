#include "QVXCore/ProTools/PTSLClient.h"

#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrel {
namespace {

using namespace PTSLWire;
using platform::Seconds;

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes lengthField(std::uint8_t tag, std::string_view value) {
    Bytes out{tag};
    append(out, varint(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// What Pro Tools sends back: settings, headers, one gRPC message, trailers.
Bytes answer(std::int64_t status, std::string_view body = {}, std::string_view error = {},
             std::int64_t version = 0) {
    Bytes header{0x18};
    append(header, varint(static_cast<std::uint64_t>(status)));
    if (version) {
        header.push_back(0x28);
        append(header, varint(static_cast<std::uint64_t>(version)));
    }
    Bytes message = lengthField(0x0A, std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
    if (!body.empty()) append(message, lengthField(0x12, body));
    if (!error.empty()) append(message, lengthField(0x1A, error));
    Bytes out = frame(4, 0, 0, {});
    append(out, frame(1, 0x04, 1, literalHeader(":status", "200")));
    append(out, frame(0, 0, 1, *grpcMessage(message)));
    append(out, frame(1, 0x05, 1, literalHeader("grpc-status", "0")));
    return out;
}

struct SeenRequest {
    std::int64_t command = 0;
    std::string sessionID;
    std::string body;
};

// A loopback stand-in for the scripting server: answers each connection,
// in order, with the next prepared answer (the last one repeats).
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<Bytes> answers) : answers_(std::move(answers)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedPeer() { stop(); }
    std::uint16_t port() const { return port_; }
    std::vector<SeenRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Answers go out one byte per write, so they arrive in pieces.
    void trickle() { trickle_ = true; }
    // While held, requests are read but not answered: the client waits.
    void hold(bool on) { held_ = on; }
    // Stops serving and gives, per connection, what the client wrote back
    // after its request (its acknowledgements).
    std::vector<Bytes> stop() {
        if (thread_.joinable()) {
            ::shutdown(listener_, SHUT_RDWR);
            thread_.join();
            ::close(listener_);
        }
        std::lock_guard lock(mutex_);
        return writtenBack_;
    }

    static std::optional<SeenRequest> readRequest(int fd) {
        Bytes in, data;
        std::size_t position = preface.size();
        std::uint8_t chunk[4096];
        while (true) {
            while (in.size() >= position + 9) {
                const std::size_t length = (std::size_t(in[position]) << 16) | (std::size_t(in[position + 1]) << 8) |
                                           in[position + 2];
                if (in.size() < position + 9 + length) break;
                const std::uint8_t type = in[position + 3], flags = in[position + 4];
                if (type == 0) {
                    data.insert(data.end(), in.begin() + std::ptrdiff_t(position + 9),
                                in.begin() + std::ptrdiff_t(position + 9 + length));
                }
                position += 9 + length;
                if (type == 0 && (flags & 0x01)) return decode(data);
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            in.insert(in.end(), chunk, chunk + n);
        }
    }

private:
    void serve() {
        for (std::size_t n = 0;; ++n) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            // Only a broken client would make these bounds matter.
            const timeval bound{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            if (auto request = readRequest(fd)) {
                std::lock_guard lock(mutex_);
                requests_.push_back(*request);
            }
            const Bytes& reply = answers_.empty() ? Bytes{} : answers_[std::min(n, answers_.size() - 1)];
            if (held_) {
                std::uint8_t sink[4096];
                while (::recv(fd, sink, sizeof sink, 0) > 0) {
                }
                ::close(fd);
                continue;
            }
            if (trickle_) {
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                for (std::uint8_t byte : reply) ::send(fd, &byte, 1, MSG_NOSIGNAL);
            } else if (!reply.empty()) {
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            // Done talking, still listening: the client may write acks back.
            ::shutdown(fd, SHUT_WR);
            Bytes back;
            std::uint8_t sink[4096];
            for (ssize_t got; (got = ::recv(fd, sink, sizeof sink, 0)) > 0;) back.insert(back.end(), sink, sink + got);
            {
                std::lock_guard lock(mutex_);
                writtenBack_.push_back(std::move(back));
            }
            ::close(fd);
        }
    }

    static std::optional<SeenRequest> decode(const Bytes& data) {
        const auto message = grpcPayload(data);
        if (!message) return std::nullopt;
        const auto top = fields(*message);
        if (!top) return std::nullopt;
        SeenRequest out;
        for (const Field& f : *top) {
            const auto* bytes = std::get_if<Bytes>(&f.value);
            if (!bytes) continue;
            if (f.number == 2) out.body.assign(bytes->begin(), bytes->end());
            if (f.number != 1) continue;
            const auto header = fields(*bytes);
            if (!header) return std::nullopt;
            for (const Field& h : *header) {
                if (h.number == 2) out.command = static_cast<std::int64_t>(std::get<std::uint64_t>(h.value));
                if (h.number == 4) {
                    const Bytes& id = std::get<Bytes>(h.value);
                    out.sessionID.assign(id.begin(), id.end());
                }
            }
        }
        return out;
    }

    std::vector<Bytes> answers_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> trickle_ = false;
    std::atomic<bool> held_ = false;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> requests_;
    std::vector<Bytes> writtenBack_;
};

// A server that keeps the connection busy without ever answering: after the
// request it sends PING after PING, each only once the last was acknowledged,
// and closes after `limit` of them. `beforePing(i)` runs before ping i goes
// out (moving the clock, pressing Esc...).
class PingingPeer {
public:
    PingingPeer(int limit, std::function<void(int)> beforePing) : limit_(limit), beforePing_(std::move(beforePing)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~PingingPeer() { join(); }
    std::uint16_t port() const { return port_; }
    // How many pings the client acknowledged; waits for the peer to finish.
    int acknowledged() {
        join();
        return acknowledged_;
    }

private:
    void join() {
        if (thread_.joinable()) {
            ::shutdown(listener_, SHUT_RDWR);
            thread_.join();
            ::close(listener_);
        }
    }
    void serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        const timeval bound{5, 0};  // only a broken client would make this matter
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        if (ScriptedPeer::readRequest(fd)) {
            for (int i = 0; i < limit_; ++i) {
                beforePing_(i);
                const Bytes ping = frame(6, 0, 0, Bytes(8, static_cast<std::uint8_t>(i)));
                if (::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ping.size())) break;
                std::uint8_t ack[17];
                std::size_t got = 0;
                for (ssize_t n; got < sizeof ack && (n = ::recv(fd, ack + got, sizeof ack - got, 0)) > 0;)
                    got += static_cast<std::size_t>(n);
                if (got < sizeof ack) break;
                ++acknowledged_;
            }
        }
        ::close(fd);
    }

    int limit_;
    std::function<void(int)> beforePing_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    int acknowledged_ = 0;
};

platform::RunningApplication app(int32_t pid, std::string bundle, std::optional<std::string> path,
                                 std::string version) {
    platform::RunningApplication out;
    out.pid = pid;
    out.bundleIdentifier = std::move(bundle);
    out.bundlePath = std::move(path);
    out.version = std::move(version);
    return out;
}

class PTSLClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        workspace_ = std::make_shared<platform::MemoryWorkspace>();
        platform::setWorkspace(workspace_);
        PTSLClient::resetForTests();
        DriveStop::resetForTests();
    }
    void TearDown() override {
        platform::resetWorkspace();
        PTSLClient::resetForTests();
        DriveStop::resetForTests();
    }
    void runProTools(std::string version) {
        workspace_->add(app(42, "com.avid.ProTools", "/Applications/Pro Tools.app", std::move(version)));
    }
    // A registered client of the given release talking to `peer`.
    static PTSLClient registered(const ScriptedPeer& peer, std::optional<int> release = 202406) {
        PTSLClient client("127.0.0.1", peer.port());
        client.sessionID = "S";
        client.serverVersion = 5;
        client.release = release;
        return client;
    }

    platform::ScopedManualClock clock_;
    std::shared_ptr<platform::MemoryWorkspace> workspace_;
};

TEST_F(PTSLClientTest, RegistrationAsksReadyThenRegistersThenVersion) {
    runProTools("2024.6.0");
    ScriptedPeer peer({answer(3), answer(3, R"({"session_id":"abc-1"})"), answer(3, R"({"version":7})", {}, 5)});
    PTSLClient client("127.0.0.1", peer.port());
    ASSERT_TRUE(client.registerConnection("Oskiva", "Tavrel"));
    EXPECT_EQ(client.release, 202406);
    EXPECT_EQ(client.sessionID, "abc-1");
    EXPECT_EQ(client.serverVersion, 7);

    const auto seen = peer.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].command, 13);
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].command, 70);
    EXPECT_EQ(Json::parse(seen[1].body), (Json::Value{{"company_name", "Oskiva"}, {"application_name", "Tavrel"}}));
    EXPECT_EQ(seen[1].sessionID, "");
    EXPECT_EQ(seen[2].command, 55);
    EXPECT_EQ(seen[2].body, "");
    EXPECT_EQ(seen[2].sessionID, "abc-1");  // the new session id already travels
}

TEST_F(PTSLClientTest, RegistrationFallbacksAndFailures) {
    {   // No "version" in the body: the header's version stands; no Pro Tools listed: release unknown.
        ScriptedPeer peer({answer(3), answer(3, R"({"session_id":"s"})"), answer(3, "{}", {}, 9)});
        PTSLClient client("127.0.0.1", peer.port());
        ASSERT_TRUE(client.registerConnection("Oskiva", "Tavrel"));
        EXPECT_EQ(client.serverVersion, 9);
        EXPECT_FALSE(client.release);
    }
    {   // Not ready.
        ScriptedPeer peer({answer(1)});
        PTSLClient client("127.0.0.1", peer.port());
        EXPECT_EQ(client.registerConnection("Oskiva", "Tavrel").error(), PTSLClient::Failure::notRunning());
    }
    {   // Registering refused: the start of the error JSON is told.
        const std::string error = R"({"errors":[{"command_error_type":"X"}]})" + std::string(300, 'e');
        ScriptedPeer peer({answer(3), answer(4, {}, error)});
        PTSLClient client("127.0.0.1", peer.port());
        const auto result = client.registerConnection("Oskiva", "Tavrel");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().description(),
                  "Pro Tools' scripting server: registering failed: " + error.substr(0, 200));
        EXPECT_TRUE(client.sessionID.empty());
    }
    {   // Completed but without a session id, and no error JSON.
        ScriptedPeer peer({answer(3), answer(3, R"({"session":"x"})")});
        PTSLClient client("127.0.0.1", peer.port());
        EXPECT_EQ(client.registerConnection("Oskiva", "Tavrel").error().description(),
                  "Pro Tools' scripting server: registering failed: ");
    }
}

TEST_F(PTSLClientTest, TooOldReleaseStopsRegistrationAfterTheReadyCheck) {
    runProTools("2022.12");
    ScriptedPeer peer({answer(3), answer(3, R"({"session_id":"s"})")});
    PTSLClient client("127.0.0.1", peer.port());
    const auto result = client.registerConnection("Oskiva", "Tavrel");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PTSLClient::Failure::tooOld(202212));
    EXPECT_EQ(result.error().description(), "Tavrel needs Pro Tools 2023.3 or newer (this is 2022.12).");
    EXPECT_EQ(peer.requests().size(), 1u);
    EXPECT_TRUE(client.sessionID.empty());
}

TEST_F(PTSLClientTest, RunningReleaseNeedsProToolsWithABundleAndVersion) {
    EXPECT_FALSE(PTSLClient::runningRelease());
    workspace_->add(app(7, "com.other.App", "/A.app", "2024.3"));
    EXPECT_FALSE(PTSLClient::runningRelease());
    workspace_->add(app(8, "com.avid.ProTools", std::nullopt, "2024.3"));
    EXPECT_FALSE(PTSLClient::runningRelease());
    workspace_->add(app(8, "com.avid.ProTools", "/PT.app", "24.10.1"));
    EXPECT_EQ(PTSLClient::runningRelease(), 202410);
}

TEST_F(PTSLClientTest, GateRefusesWithoutSending) {
    ScriptedPeer peer({answer(3)});
    struct Case { int serverVersion; std::optional<int> release; PTSLCommand command; std::string sentence; };
    const Case cases[] = {
        {0, std::nullopt, PTSLCommand::getTrackList, "getTrackList needs Pro Tools 2022.12 or newer."},
        {5, std::nullopt, PTSLCommand::getTimelineSelection, "getTimelineSelection needs Pro Tools 2023.9 or newer."},
        {5, 202406, PTSLCommand::getTimeAsType, "getTimeAsType needs Pro Tools 2025.6 or newer (this is 2024.6)."},
        {5, 202400, PTSLCommand::setTrackColor, "setTrackColor needs Pro Tools 2025.10 or newer (this is 2024)."},
    };
    for (const Case& c : cases) {
        PTSLClient client = registered(peer, c.release);
        client.serverVersion = c.serverVersion;
        const auto result = client.call(c.command);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, PTSLClient::Failure::Kind::unsupported);
        EXPECT_EQ(result.error().description(), c.sentence);
    }
    EXPECT_TRUE(peer.requests().empty());

    // What does pass: the 2022.12 commands with an unknown release; 2024.6 ones on 2024.6.
    PTSLClient unknown = registered(peer, std::nullopt);
    EXPECT_TRUE(unknown.call(PTSLCommand::getTrackList));
    PTSLClient current = registered(peer, 202406);
    EXPECT_TRUE(current.call(PTSLCommand::setTrackOpenState));
    EXPECT_TRUE(current.call(PTSLCommand::undo));
    EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(PTSLClientTest, BodiesBothWays) {
    ScriptedPeer peer({answer(3, R"({"track_list":[1,2]})"), answer(3), answer(3, "[1,2]"), answer(3, "not json")});
    PTSLClient client = registered(peer);
    const auto tracks = client.call(PTSLCommand::getTrackList, Json::Value{{"page_limit", 1000}, {"b", "é"}});
    ASSERT_TRUE(tracks);
    EXPECT_EQ(*tracks, (Json::Value{{"track_list", {1, 2}}}));
    for (int i = 0; i < 3; ++i) {
        const auto empty = client.call(PTSLCommand::getSessionName);
        ASSERT_TRUE(empty) << i;
        EXPECT_EQ(*empty, Json::Value::object()) << i;
    }
    const auto seen = peer.requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].command, 3);
    EXPECT_EQ(seen[0].sessionID, "S");
    EXPECT_EQ(seen[0].body, R"({"b":"é","page_limit":1000})");  // compact
    EXPECT_EQ(seen[1].body, "");                                 // an empty object is no body
}

TEST_F(PTSLClientTest, ErrorAnswersBecomeSentences) {
    const std::string junk(250, 'x');
    struct Case { std::string error; std::string sentence; };
    const Case cases[] = {
        {R"({"errors":[{"command_error_type":"PT_NoOpenedSession","command_error_message":"No session is open."}]})",
         "PT_NoOpenedSession: No session is open."},
        {R"({"errors":[{"command_error_type":118,"command_error_message":"Bad"},{"command_error_type":"B"}]})",
         "118: Bad"},
        {R"({"errors":[{"command_error_message":"Only a message"}]})", "error: Only a message"},
        {R"({"errors":[{"command_error_type":"T"}]})", R"(T: {"errors":[{"command_error_type":"T"}]})"},
        {R"({"errors":[]})", R"(error: {"errors":[]})"},
        {junk, "error: " + junk.substr(0, 200)},
        {"", "error: "},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer({answer(4, {}, c.error)});
        PTSLClient client = registered(peer);
        const auto result = client.call(PTSLCommand::getSessionPath);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error().kind, PTSLClient::Failure::Kind::command);
        EXPECT_EQ(result.error().description(), c.sentence);
        EXPECT_EQ(peer.requests().size(), 1u);  // failures are never re-sent
    }
}

TEST_F(PTSLClientTest, RefusedConnectionMeansNotRunning) {
    // A port bound but not listening refuses at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    PTSLClient client("127.0.0.1", ntohs(address.sin_port));
    client.serverVersion = 5;
    const auto result = client.call(PTSLCommand::getSessionName);
    ::close(fd);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PTSLClient::Failure::notRunning());
    EXPECT_EQ(result.error().description(), "Pro Tools is not running, or its scripting server is not answering.");
    EXPECT_EQ(client.registerConnection("Oskiva", "Tavrel").error(), PTSLClient::Failure::notRunning());
}

TEST_F(PTSLClientTest, ReadOnlyQuestionsAreAskedAgainWhileBusy) {
    ScriptedPeer peer({answer(1), answer(2), answer(3, R"({"session_name":"Song"})")});
    PTSLClient client = registered(peer);
    const auto result = client.call(PTSLCommand::getSessionName);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["session_name"], "Song");
    EXPECT_EQ(peer.requests().size(), 3u);
    EXPECT_NEAR(clock_->slept().count(), 0.6, 1e-9);
}

TEST_F(PTSLClientTest, ChangingCommandsAreNeverSentTwice) {
    ScriptedPeer peer({answer(1), answer(3)});
    PTSLClient client = registered(peer);
    const auto result = client.call(PTSLCommand::saveSession);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Pro Tools was still busy with something else when saveSession was asked.");
    EXPECT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(clock_->slept().count(), 0);
}

TEST_F(PTSLClientTest, BusyResendsStopAtTheCallsLimit) {
    ScriptedPeer peer({answer(1)});
    PTSLClient client = registered(peer);
    const auto result = client.call(PTSLCommand::getSessionName, Json::Value::object(), 1.0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PTSLClient::Failure::busy(PTSLCommand::getSessionName));
    // Asked at 0, 0.3, 0.6, 0.9 and 1.2 seconds.
    EXPECT_EQ(peer.requests().size(), 5u);
    EXPECT_NEAR(clock_->slept().count(), 1.2, 1e-9);
}

TEST_F(PTSLClientTest, WaitingForTheLockIsBounded) {
    ScriptedPeer peer({answer(3)});
    PTSLClient client = registered(peer);
    {
        std::unique_lock held(PTSLClient::sessionLock());  // a long bounce elsewhere
        std::optional<PTSLClient::Result<Json::Value>> result;
        std::thread caller([&] { result = client.call(PTSLCommand::getTrackList, Json::Value::object(), 10.0); });
        caller.join();
        ASSERT_TRUE(result && !*result);
        EXPECT_EQ(result->error().description(),
                  "Pro Tools was still busy with something else when getTrackList was asked.");
        // Each exchange may wait at least 20 seconds, the lock included.
        EXPECT_GE(clock_->elapsed().count(), 20.0);
        EXPECT_LT(clock_->elapsed().count(), 20.2);

        // Esc also ends the wait for the lock.
        DriveStop::press();
        const double before = clock_->elapsed().count();
        std::thread stopped([&] { result = client.call(PTSLCommand::getTrackList); });
        stopped.join();
        ASSERT_TRUE(result && !*result);
        EXPECT_EQ(result->error(), PTSLClient::Failure::wire("Stopped: you pressed Esc."));
        EXPECT_EQ(clock_->elapsed().count(), before);
        DriveStop::reset();
    }
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(client.call(PTSLCommand::getTrackList));  // free again
}

TEST_F(PTSLClientTest, WaitCheckAndEscEndTheWait) {
    ScriptedPeer peer({answer(3)});
    PTSLClient client = registered(peer);
    client.receivePoll = 0.01;
    client.answerGrace = 0.05;
    peer.hold(true);
    PTSLClient::setWaitCheck([] { return std::optional<std::string>("Pro Tools is asking \"Save?\""); });
    EXPECT_EQ(client.call(PTSLCommand::getTrackList).error(), PTSLClient::Failure::wire("Pro Tools is asking \"Save?\""));
    PTSLClient::clearWaitCheck();

    DriveStop::press();
    EXPECT_EQ(client.call(PTSLCommand::exportMix, Json::Value{{"x", 1}}, 600.0).error().description(),
              "Pro Tools' scripting server: Stopped: you pressed Esc.");

    // An answer that comes at once is still taken after Esc: putting track
    // states back depends on it.
    peer.hold(false);
    EXPECT_TRUE(client.call(PTSLCommand::getTrackList));
    DriveStop::reset();
}

TEST_F(PTSLClientTest, ABusyConnectionStillGivesWayToEscAndTheWaitCheck) {
    // Pro Tools renders and keeps the connection alive with pings, 10 ms
    // apart; the user stops at ping 200 (2 s in). The call must end on its
    // next pass, not when the peer runs out of pings.
    struct Case {
        std::string name;
        bool pressedBeforeTheCall;
        std::optional<int> stopAt;  // ping at which the stop comes
        int lastPing;               // the last ping the call may still take
        std::string text;
    };
    const Case cases[] = {
        {"Esc during the call", false, 200, 200, "Stopped: you pressed Esc."},
        {"wait check during the call", false, 200, 200, "Pro Tools is showing a dialog"},
        // A press from before the call lets it wait a second for its answer.
        {"Esc before the call", true, std::nullopt, 99, "Stopped: you pressed Esc."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveStop::reset();
        std::atomic<bool> dialog = false;
        PTSLClient::setWaitCheck([&]() -> std::optional<std::string> {
            if (dialog) return "Pro Tools is showing a dialog";
            return std::nullopt;
        });
        if (c.pressedBeforeTheCall) DriveStop::press();
        PingingPeer peer(1000, [&](int i) {
            clock_->advance(Seconds(0.01));
            if (c.stopAt && i == *c.stopAt) (c.text == DriveStop::message ? DriveStop::press() : void(dialog = true));
        });
        PTSLClient client("127.0.0.1", peer.port());
        client.serverVersion = 5;
        const auto result = client.call(PTSLCommand::exportMix, Json::Value{{"x", 1}}, 600.0);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().description(), "Pro Tools' scripting server: " + c.text);
        const int acknowledged = peer.acknowledged();
        EXPECT_GE(acknowledged, c.lastPing);
        EXPECT_LE(acknowledged, c.lastPing + 1);
        PTSLClient::clearWaitCheck();
    }
    DriveStop::reset();
}

TEST_F(PTSLClientTest, WaitingForTheLockCountsAgainstTheCallsLimit) {
    // A bounce elsewhere holds the lock for 15 s; then the peer keeps the
    // connection busy, half a second a ping. A 20-second call has 5 s left.
    std::mutex m;
    std::condition_variable changed;
    bool held = false, letGo = false;
    std::thread bounce([&] {
        std::unique_lock session(PTSLClient::sessionLock());
        std::unique_lock lock(m);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
        session.unlock();
        held = false;
        changed.notify_all();
    });
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return held; });
    }
    clock_->schedule(Seconds(15), [&] {
        std::unique_lock lock(m);
        letGo = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !held; });
    });

    std::atomic<double> lastPingAt = 0;
    PingingPeer peer(100, [&](int) {
        clock_->advance(Seconds(0.5));
        lastPingAt = clock_->elapsed().count();
    });
    PTSLClient client("127.0.0.1", peer.port());
    client.serverVersion = 5;
    const auto result = client.call(PTSLCommand::getTrackList, Json::Value::object(), 20.0);
    bounce.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Pro Tools' scripting server: no answer in 20 s");
    const int acknowledged = peer.acknowledged();
    // Pings went out at 15.5, 16, ... s; none after 20 s was taken.
    EXPECT_GE(acknowledged, 9);
    EXPECT_LE(acknowledged, 10);
    EXPECT_LE(lastPingAt.load(), 20.5);
}

TEST_F(PTSLClientTest, AnswersThatEndBadly) {
    // The server closes without a message, or sends a message that is not a response.
    Bytes closing = frame(4, 0, 0, {});
    Bytes garbage = frame(1, 0x04, 1, literalHeader(":status", "200"));
    append(garbage, frame(0, 0, 1, *grpcMessage(Bytes{0x0A, 0x05})));
    append(garbage, frame(1, 0x05, 1, literalHeader("grpc-status", "0")));
    struct Case { Bytes bytes; std::string text; };
    const Case cases[] = {
        {closing, "the call ended without an answer"},
        {garbage, "an answer that could not be read"},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer({c.bytes});
        PTSLClient client = registered(peer);
        EXPECT_EQ(client.call(PTSLCommand::getTrackList).error(), PTSLClient::Failure::wire(c.text));
    }
}

// The message of a completed answer, framed as the tests below need it.
Bytes completedMessage(std::string_view body) {
    Bytes message = lengthField(0x0A, std::string_view("\x18\x03", 2));
    append(message, lengthField(0x12, body));
    return *grpcMessage(message);
}

TEST_F(PTSLClientTest, ServerEndingsOverTheSocket) {
    const Bytes settings = frame(4, 0, 0, {});
    const Bytes headers = frame(1, 0x04, 1, literalHeader(":status", "200"));
    const Bytes goaway = frame(7, 0, 0, Bytes{0, 0, 0, 1, 0, 0, 0, 0});

    Bytes reset = settings;
    append(reset, headers);
    append(reset, frame(3, 0, 1, Bytes{0, 0, 0, 2}));
    Bytes closedEarly = settings;
    append(closedEarly, goaway);
    // A GOAWAY once the message is in leaves the answer standing, even
    // without trailers.
    Bytes closedLate = settings;
    append(closedLate, headers);
    append(closedLate, frame(0, 0, 1, completedMessage(R"({"session_name":"Late"})")));
    append(closedLate, goaway);
    // An answer announcing more than the window we gave fails at once.
    Bytes oversized = settings;
    append(oversized, headers);
    append(oversized, frame(0, 0, 1, Bytes{0x00, 0x01, 0x10, 0x00, 0x00, 0x0A}));

    struct Case { Bytes bytes; std::optional<std::string> failure; };
    const Case cases[] = {
        {reset, "the server reset the call"},
        {closedEarly, "the server closed the connection"},
        {closedLate, std::nullopt},
        {oversized, "the answer is too large to read"},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer({c.bytes});
        PTSLClient client = registered(peer);
        const auto result = client.call(PTSLCommand::getSessionName);
        if (c.failure) {
            ASSERT_FALSE(result) << *c.failure;
            EXPECT_EQ(result.error(), PTSLClient::Failure::wire(*c.failure));
        } else {
            ASSERT_TRUE(result) << result.error().description();
            EXPECT_EQ((*result)["session_name"], "Late");
        }
    }
}

TEST_F(PTSLClientTest, PingsAndSettingsAreAcknowledgedOnTheSocket) {
    const Bytes ping{'p', 'i', 'n', 'g', '-', '0', '0', '1'};
    Bytes bytes = frame(4, 0, 0, Bytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x64});
    append(bytes, frame(6, 0, 0, ping));
    append(bytes, frame(4, 0x01, 0, {}));                     // the server's ack of ours: no reply
    append(bytes, frame(6, 0x01, 0, Bytes(8, 'x')));         // a pong: no reply
    append(bytes, answer(3, R"({"session_name":"Pinged"})"));  // its own SETTINGS again
    ScriptedPeer peer({bytes});
    PTSLClient client = registered(peer);
    const auto result = client.call(PTSLCommand::getSessionName);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ((*result)["session_name"], "Pinged");

    const auto back = peer.stop();
    ASSERT_EQ(back.size(), 1u);
    Bytes expected = frame(4, 0x01, 0, {});
    append(expected, frame(6, 0x01, 0, ping));
    append(expected, frame(4, 0x01, 0, {}));
    EXPECT_EQ(back[0], expected);
}

TEST_F(PTSLClientTest, PaddedAnswerArrivingByteByByte) {
    const Bytes message = completedMessage(R"({"session_name":"Trickled \u00e9"})");
    Bytes padded{static_cast<std::uint8_t>(7)};
    append(padded, Bytes(message.begin(), message.begin() + 10));
    append(padded, Bytes(7, 0));
    Bytes bytes = frame(4, 0, 0, {});
    append(bytes, frame(1, 0x04, 1, literalHeader(":status", "200")));
    append(bytes, frame(0, 0x08, 1, padded));
    append(bytes, frame(0, 0x00, 3, Bytes(5, 0xEE)));  // another stream's data is dropped
    append(bytes, frame(0, 0x00, 1, Bytes(message.begin() + 10, message.end())));
    append(bytes, frame(1, 0x05, 1, literalHeader("grpc-status", "0")));
    ScriptedPeer peer({bytes});
    peer.trickle();
    PTSLClient client = registered(peer);
    const auto result = client.call(PTSLCommand::getSessionName);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ((*result)["session_name"], "Trickled é");
}

TEST(PTSLClientReleases, NumbersFromVersionTexts) {
    struct Case { std::optional<std::string_view> text; std::optional<int> release; };
    const Case cases[] = {
        {"2024.6.0", 202406}, {"24.10", 202410}, {"2025", 202500}, {"2024.x", 202400}, {"2024.13", std::nullopt},
        {"1.2", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt}, {"..2023..3", 202303},
        {"2100.1", std::nullopt}, {"17.1", std::nullopt}, {"99.12", 209912}, {"2024.-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PTSLClient::releaseNumber(c.text), c.release) << c.text.value_or("(none)");
    EXPECT_EQ(PTSLClient::releaseText(202212), "2022.12");
    EXPECT_EQ(PTSLClient::releaseText(202406), "2024.6");
    EXPECT_EQ(PTSLClient::releaseText(202500), "2025");
}

TEST(PTSLClientDefaults, HostPortAndFreshState) {
    const PTSLClient client;
    EXPECT_EQ(client.host, "127.0.0.1");
    EXPECT_EQ(client.port, 31416);
    EXPECT_TRUE(client.sessionID.empty());
    EXPECT_EQ(client.serverVersion, 0);
    EXPECT_FALSE(client.release);
}

}  // namespace
}  // namespace tavrel
