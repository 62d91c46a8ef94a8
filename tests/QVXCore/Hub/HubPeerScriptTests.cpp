#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <future>

#include "QVXCore/Hub/HubServer.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The stand-in plug-in, a separate python3 process; its lines on standard output.
class ScriptPeer {
public:
    ScriptPeer(const fs::path& folder, const char* role, const std::string& hold = {}) {
        const std::string command = std::string("/usr/bin/python3 ") + TAVREL_SOURCE_DIR +
                                    "/tests/Python/HubPeer/hub_peer.py '" + folder.string() + "' " + role +
                                    (hold.empty() ? "" : " '" + hold + "'");
        pipe_ = ::popen(command.c_str(), "r");
    }
    ~ScriptPeer() { finish(); }
    std::string line() {
        char text[4096];
        if (!pipe_ || !std::fgets(text, sizeof text, pipe_)) return {};
        std::string result(text);
        if (!result.empty() && result.back() == '\n') result.pop_back();
        return result;
    }
    int finish() {
        if (!pipe_) return status_;
        status_ = ::pclose(pipe_);
        pipe_ = nullptr;
        return status_;
    }

private:
    FILE* pipe_ = nullptr;
    int status_ = -1;
};

TEST(HubPeerScript, SnipwellReportsAndDovetoneLoads) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    test::TempDir temp;
    const fs::path folder = temp / "hub";
    HubServer server(folder);
    server.start();

    // The peer holds its connection until this FIFO is opened and closed.
    const fs::path hold = temp / "hold";
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    ScriptPeer snipwell(folder, "snipwell", hold.string());
    // Lets the peer go however the test ends (declared after it: runs first).
    struct Release {
        fs::path fifo;
        bool done = false;
        // Waits for the peer to hold the FIFO open, then lets it go.
        void now() {
            if (!done) ::close(::open(fifo.c_str(), O_WRONLY));
            done = true;
        }
        ~Release() {
            if (done) return;
            if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        }
    } release{hold};
    ASSERT_EQ(snipwell.line(), "ready");
    EXPECT_EQ(Json::parse(snipwell.line()), (Json::Value{{"id", 1}, {"result", {{"noted", true}}}}));
    EXPECT_EQ(Json::parse(snipwell.line()), (Json::Value{{"id", 2}, {"result", {{"noted", true}}}}));
    EXPECT_EQ(Json::parse(snipwell.line()), (Json::Value{{"id", 3}, {"error", "no answer"}}));
    const auto clients = server.clients();
    ASSERT_EQ(clients.size(), 1u);
    const auto client = clients.at(0);
    EXPECT_EQ(client.product, "Snipwell");
    EXPECT_EQ(client.instance, "snipwell-1");
    EXPECT_EQ(client.host, "Stub DAW");
    EXPECT_EQ(client.state, (std::map<std::string, double>{{"drive", 2.5}}));
    EXPECT_EQ(client.track, "Lead Vox");
    ASSERT_TRUE(client.meters);
    EXPECT_EQ(client.meters->blame, (std::vector<HubServer::Culprit>{{"Lead Vox", 0.75}}));
    release.now();
    EXPECT_EQ(snipwell.finish(), 0);

    ScriptPeer dovetone(folder, "dovetone");
    ASSERT_EQ(dovetone.line(), "ready");
    std::string id;
    for (const auto& c : server.clients())
        if (c.product == "Dovetone") id = c.id;
    std::promise<HubServer::Loaded> answered;
    ASSERT_TRUE(server.load("/s/Kick 01.wav", id, [&](const HubServer::Loaded& loaded) { answered.set_value(loaded); }));
    const auto loaded = answered.get_future().get();
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.frames, 96000);
    EXPECT_EQ(loaded.sampleRate, 48000);
    EXPECT_EQ(dovetone.line(), "loaded /s/Kick 01.wav {\"noted\": true}");
    EXPECT_EQ(dovetone.finish(), 0);
}

}  // namespace
}  // namespace tavrel
