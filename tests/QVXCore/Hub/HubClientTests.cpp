#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <thread>

#include "HubTestPeer.h"
#include "QVXCore/Hub/HubClient.h"
#include "QVXCore/Hub/HubServer.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Failure = HubClient::Failure;

// A stand-in hub that says what a case needs after the handshake.
class FakeHub {
public:
    explicit FakeHub(const fs::path& folder, std::function<void(test::RawPeer&, int fd)> script) : folder_(folder) {
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        PrivateSocket::writePrivateFile(OskivaHub::tokenPath(folder), "token");
        listen_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = PrivateSocket::address(OskivaHub::socketPath(folder));
        ::bind(listen_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
        ::chmod(OskivaHub::socketPath(folder).c_str(), 0600);
        ::listen(listen_.get(), 4);
        thread_ = std::thread([this, script] {
            test::RawPeer connection(::accept(listen_.get(), nullptr, nullptr), test::RawPeer::Adopt{});
            connection.sendObject({{"hello", 1}, {"nonce", "abc"}});
            connection.readObject();
            connection.sendObject({{"ok", true}});
            script(connection, connection.fd());
            // Hold the connection until the client has read what it needs.
            connection.closedByHub();
        });
    }
    ~FakeHub() { thread_.join(); }

private:
    fs::path folder_;
    FileDescriptor listen_;
    std::thread thread_;
};

TEST(HubClient, FailuresBeforeAnyRequest) {
    test::TempDir temp;
    const fs::path folder = temp / "hub";
    HubServer server(folder);
    server.start();
    const fs::path token = OskivaHub::tokenPath(folder);
    fs::rename(token, temp / "token");
    // No token file: no connection is even tried.
    EXPECT_EQ(HubClient::connect(folder, "Dovetone", "1.0", "i", 2).error(), Failure::notRunning());
    EXPECT_EQ(server.clients().size(), 0u);
    fs::rename(temp / "token", token);

    // A hub folder others may open is not the hub's.
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(HubClient::connect(folder, "Dovetone", "1.0", "i", 2).error(), Failure::notRunning());
    ::chmod(folder.c_str(), 0700);
    // Nor is a listener of another user.
    PrivateSocket::setServedUserForTests(::geteuid() + 1);
    EXPECT_EQ(HubClient::connect(folder, "Dovetone", "1.0", "i", 2).error(), Failure::notRunning());
    PrivateSocket::setServedUserForTests(std::nullopt);

    // The impostor gets the refusal.
    EXPECT_EQ(HubClient::impostorAnswer(folder), (Json::Value{{"error", "not authorised"}}));
    server.stop();
    EXPECT_EQ(HubClient::impostorAnswer(folder).error(), Failure::timedOut());
}

TEST(HubClient, TalksToTheHub) {
    test::TempDir temp;
    const fs::path folder = temp / "hub";
    HubServer server(folder);
    server.setSession([] { return Json::Value{{"key", "A minor"}}; });
    server.start();
    auto client = HubClient::connect(folder, "Dovetone", "1.0", "inst-1", 2, "Live");
    ASSERT_TRUE(client) << client.error().description();
    const auto list = server.clients();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].instance, "inst-1");

    EXPECT_EQ((*client)->request("session"), (Json::Value{{"key", "A minor"}}));
    EXPECT_EQ((*client)->request("nope").error(), Failure::hub("unknown operation"));
    // An event that arrives before the reply is kept.
    ASSERT_TRUE(server.load("/k.wav", list[0].id, [](const HubServer::Loaded&) {}));
    EXPECT_EQ((*client)->request("ping", {{"op", "other"}, {"id", 99}}), (Json::Value{{"pong", true}}));
    const auto event = (*client)->nextEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["path"], "/k.wav");
}

TEST(HubClient, RepliesThatAreMalformed) {
    struct Case {
        const char* name;
        std::function<void(test::RawPeer&, int fd)> hub;
    };
    const std::vector<Case> cases{
        {"another id", [](test::RawPeer& hub, int fd) {
             hub.readObject();
             const std::string reply = "{\"id\":2,\"result\":1}\n";
             ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
         }},
        {"a line over 1 MiB", [](test::RawPeer& hub, int fd) {
             hub.readObject();
             const std::string reply = "{\"id\":1,\"result\":\"" + std::string(1'048'576, 'x') + "\"}\n";
             std::size_t sent = 0;
             while (sent < reply.size()) {
                 const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                 if (n <= 0) break;
                 sent += static_cast<std::size_t>(n);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir temp;
        FakeHub hub(temp / "hub", c.hub);
        auto client = HubClient::connect(temp / "hub", "Dovetone", "1", "i", 5);
        ASSERT_TRUE(client) << client.error().description();
        EXPECT_EQ((*client)->request("ping").error(), Failure::malformed());
        client->reset();
    }
}

}  // namespace
}  // namespace tavrel
