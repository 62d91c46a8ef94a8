// Our hand-written HTTP/2 and protobuf client against a real gRPC server that
// fronts the simulated Pro Tools: proof that the framing holds up against a
// strict peer, and the client's rules end to end.

#include "QVXCore/ProTools/PTSLClient.h"

#include "Platform/SimulatedProTools/Server/PTSLTestServer.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel {
namespace {

using platform::SimulatedProTools;
using Sim = SimulatedProTools;

class PTSLClientGrpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setWorkspace(workspace_);
        PTSLClient::resetForTests();
    }
    void TearDown() override {
        platform::resetWorkspace();
        PTSLClient::resetForTests();
    }
    // Pro Tools of this release runs and is listed as running.
    void run(std::string release) {
        pt_.setRelease(release);
        workspace_->add(pt_.application());
    }
    PTSLClient client() const { return PTSLClient("127.0.0.1", server_.port()); }
    PTSLClient registeredClient() {
        PTSLClient c = client();
        const auto result = c.registerConnection("Oskiva", "Tavrel");
        EXPECT_TRUE(result) << result.error().description();
        pt_.clearRequests();
        return c;
    }

    platform::ScopedManualClock clock_;
    std::shared_ptr<platform::MemoryWorkspace> workspace_ = std::make_shared<platform::MemoryWorkspace>();
    test::TempDir dir_;
    SimulatedProTools pt_;
    platform::PTSLTestServer server_{pt_};
};

TEST_F(PTSLClientGrpcTest, RegistrationOverGrpc) {
    run("2024.10");
    PTSLClient c = client();
    const auto result = c.registerConnection("Oskiva", "Tavrel");
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(c.release, 202410);
    EXPECT_EQ(c.serverVersion, 2024);
    const auto state = pt_.state();
    ASSERT_EQ(state.sessionIds.size(), 1u);
    EXPECT_EQ(c.sessionID, state.sessionIds[0]);

    const auto seen = pt_.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Sim::Request{Sim::hostReadyCheck, "", ""}));
    EXPECT_EQ(seen[1].command, Sim::registerConnection);
    EXPECT_EQ(seen[1].sessionId, "");
    EXPECT_EQ(Json::parse(seen[1].body), (Json::Value{{"company_name", "Oskiva"}, {"application_name", "Tavrel"}}));
    EXPECT_EQ(seen[2], (Sim::Request{Sim::getPTSLVersion, c.sessionID, ""}));
}

TEST_F(PTSLClientGrpcTest, TrackListRoundTrip) {
    run("2024.10");
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    pt_.addTrack({.name = "Kick", .format = "TF_Mono", .color = "#ff1f8f3f"});
    pt_.addTrack({.name = "Bass é", .muted = true});
    PTSLClient c = registeredClient();
    const Json::Value body{{"track_filter_list", {{{"filter", "All"}, {"is_inverted", false}}}},
                           {"pagination_request", {{"limit", 5000}, {"offset", 0}}}};
    const auto answer = c.call(PTSLCommand::getTrackList, body);
    ASSERT_TRUE(answer) << answer.error().description();
    const auto& list = (*answer)["track_list"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "Kick");
    EXPECT_EQ(list[0]["color"], "#ff1f8f3f");
    EXPECT_EQ(list[1]["name"], "Bass é");
    EXPECT_EQ(list[1]["track_attributes"]["is_muted"], true);
    EXPECT_EQ(Json::parse(pt_.requests().at(0).body), body);
}

TEST_F(PTSLClientGrpcTest, TooOldReleaseSendsNothingAfterTheReadyCheck) {
    run("2022.12");
    PTSLClient c = client();
    const auto result = c.registerConnection("Oskiva", "Tavrel");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Tavrel needs Pro Tools 2023.3 or newer (this is 2022.12).");
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::hostReadyCheck}));
}

TEST_F(PTSLClientGrpcTest, CommandsNewerThanTheReleaseFailBeforeSending) {
    run("2024.10");
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    PTSLClient c = registeredClient();
    const auto result = c.call(PTSLCommand::importAudioToClipList, Json::Value{{"file_list", Json::Value::array()}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "importAudioToClipList needs Pro Tools 2025.6 or newer (this is 2024.10).");
    EXPECT_TRUE(pt_.requests().empty());
}

TEST_F(PTSLClientGrpcTest, ErrorAnswersBecomeCommandFailures) {
    run("2024.10");
    PTSLClient c = registeredClient();
    const auto none = c.call(PTSLCommand::getSessionName);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), PTSLClient::Failure::commandError("PT_NoOpenedSession", "No session is open."));
    EXPECT_EQ(none.error().description(), "PT_NoOpenedSession: No session is open.");

    // A client without a session id is refused by Pro Tools, not by our gate.
    PTSLClient stranger = client();
    stranger.serverVersion = 1;
    const auto refused = stranger.call(PTSLCommand::getSessionName);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().type, Sim::notRegisteredType);
}

TEST_F(PTSLClientGrpcTest, BusyAnswersAreAskedAgain) {
    run("2024.10");
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    PTSLClient c = registeredClient();
    pt_.busyFor(Sim::getSessionName, 2);
    const auto answer = c.call(PTSLCommand::getSessionName);
    ASSERT_TRUE(answer) << answer.error().description();
    EXPECT_EQ((*answer)["session_name"], "Song");
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{42, 42, 42}));
    EXPECT_NEAR(clock_->slept().count(), 0.6, 1e-9);

    // A changing command is not.
    pt_.busyFor(Sim::saveSession, 1);
    EXPECT_EQ(c.call(PTSLCommand::saveSession).error(), PTSLClient::Failure::busy(PTSLCommand::saveSession));
    EXPECT_EQ(pt_.commandLog().size(), 4u);
}

TEST_F(PTSLClientGrpcTest, LargeAnswersArriveWhole) {
    // Far beyond one 16 KiB frame and the default 64 KiB window.
    run("2024.10");
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    for (int i = 0; i < 1500; ++i) pt_.addTrack({.name = "Track " + std::to_string(i)});
    PTSLClient c = registeredClient();
    const auto answer = c.call(PTSLCommand::getTrackList, Json::Value{{"pagination_request", {{"limit", 5000}, {"offset", 0}}}});
    ASSERT_TRUE(answer) << answer.error().description();
    EXPECT_GT(Json::dump(*answer).size(), 300'000u);
    ASSERT_EQ((*answer)["track_list"].size(), 1500u);
    EXPECT_EQ((*answer)["track_list"][1499]["name"], "Track 1499");
}

TEST_F(PTSLClientGrpcTest, GrpcErrorStatusEndsTheCall) {
    run("2024.10");
    PTSLClient c = registeredClient();
    server_.setCallStatus(13, "simulated fault");
    const auto result = c.call(PTSLCommand::getSessionName);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PTSLClient::Failure::wire("the server answered with gRPC status 13: simulated fault"));
}

TEST_F(PTSLClientGrpcTest, NothingListeningMeansNotRunning) {
    run("2024.10");
    const std::uint16_t port = server_.port();
    server_.stop();
    PTSLClient c("127.0.0.1", port);
    const auto result = c.registerConnection("Oskiva", "Tavrel");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "Pro Tools is not running, or its scripting server is not answering.");
}

}  // namespace
}  // namespace tavrel
