// The session Pro Tools reports open, as the open-projects list takes it,
// asked through the simulated Pro Tools' gRPC front.

#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/ProTools/ProTools.h"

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

namespace fs = std::filesystem;

// A loopback port nothing listens on.
std::uint16_t closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

class OpenProToolsProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setWorkspace(workspace_);
        PTSLClient::resetForTests();
        pt_.setRelease("2025.10");
        workspace_->add(pt_.application());
    }
    void TearDown() override {
        platform::resetWorkspace();
        PTSLClient::resetForTests();
    }
    OpenProjects::ProToolsConnector at(std::uint16_t port) {
        return [port] { return ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", port)); };
    }

    platform::ScopedManualClock clock_;
    std::shared_ptr<platform::MemoryWorkspace> workspace_ = std::make_shared<platform::MemoryWorkspace>();
    test::TempDir dir_;
    platform::SimulatedProTools pt_;
    platform::PTSLTestServer server_{pt_};
};

TEST_F(OpenProToolsProjectsTest, TheOpenSessionIsTheOneProject) {
    EXPECT_EQ(OpenProjects::proToolsProjects(at(server_.port())), std::vector<OpenProject>{})
        << "no session open";
    pt_.openNewSession({.name = "midnight drive", .folder = dir_ / "midnight drive"});
    const auto projects = OpenProjects::proToolsProjects(at(server_.port()));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].daw, DAWKind::proTools);
    EXPECT_EQ(projects[0].name, "midnight drive");
    ASSERT_TRUE(projects[0].url);
    EXPECT_EQ(projects[0].url->filename(), "midnight drive.ptx");
    EXPECT_EQ(projects[0].edited, std::nullopt);
    EXPECT_TRUE(projects[0].front);
}

TEST_F(OpenProToolsProjectsTest, AProToolsThatCannotBeAskedGivesNothing) {
    pt_.openNewSession({.name = "Song", .folder = dir_ / "Song"});
    EXPECT_EQ(OpenProjects::proToolsProjects(at(closedPort())), std::vector<OpenProject>{});
    EXPECT_EQ(OpenProjects::proToolsProjects([] {
                  return PTSLClient::Result<std::shared_ptr<ProTools>>(std::shared_ptr<ProTools>());
              }),
              std::vector<OpenProject>{});
}

}  // namespace
}  // namespace tavrel
