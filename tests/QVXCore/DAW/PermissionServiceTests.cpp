#include "QVXCore/DAW/PermissionService.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

using platform::RunningApplication;

// Fresh in-memory workspace, window server and accessibility service, and an
// in-memory settings store.
class PermissionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PermissionService::resetForTests();
        platform::setWorkspace(workspace);
        platform::setWindowServer(windows);
    }
    void TearDown() override {
        PermissionService::resetForTests();
        platform::resetWorkspace();
        platform::resetWindowServer();
    }

    static RunningApplication app(int32_t pid, std::optional<std::string> bundleID) {
        RunningApplication application;
        application.pid = pid;
        application.bundleIdentifier = std::move(bundleID);
        return application;
    }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    platform::ScopedMemoryAccessibility ax;
    SettingsStore defaults{test::testHome() / "unused-settings.json", true};
};

TEST_F(PermissionServiceTest, RunningLogicIsTheFirstExactMatch) {
    EXPECT_EQ(PermissionService::runningLogic(), std::nullopt);
    workspace->add(app(10, "com.apple.logic10.AUHostingService"));
    workspace->add(app(11, std::nullopt));
    EXPECT_EQ(PermissionService::runningLogic(), std::nullopt);
    workspace->add(app(12, "com.apple.logic10"));
    workspace->add(app(13, "com.apple.logic10"));
    ASSERT_TRUE(PermissionService::runningLogic());
    EXPECT_EQ(PermissionService::runningLogic()->pid, 12);
}

TEST_F(PermissionServiceTest, AccessibilityFollowsTrustUnlessOverridden) {
    EXPECT_FALSE(PermissionService::accessibilityMissing());
    EXPECT_EQ(PermissionService::accessibilityState(), PermissionState::granted);
    ax->setTrusted(false);
    EXPECT_TRUE(PermissionService::accessibilityMissing());
    EXPECT_EQ(PermissionService::accessibilityState(), PermissionState::denied);
    PermissionService::setAccessibilityOverride(true);
    EXPECT_FALSE(PermissionService::accessibilityMissing());
    EXPECT_EQ(PermissionService::accessibilityState(), PermissionState::granted);
    PermissionService::resetForTests();
    EXPECT_TRUE(PermissionService::accessibilityMissing());
}

TEST_F(PermissionServiceTest, ScreenRecordingStatesAcrossARequestAndARelaunch) {
    EXPECT_EQ(PermissionService::snapshot(defaults).screenRecording, PermissionState::denied);

    // Asked in this process and not granted: the answer comes with the next process.
    EXPECT_EQ(PermissionService::requestScreenRecording(defaults), PermissionState::grantedNeedsRelaunch);
    EXPECT_EQ(defaults.get<bool>(PermissionService::screenRecordingRequestedKey), true);
    EXPECT_EQ(windows->requestCount(), 1);
    EXPECT_EQ(PermissionService::snapshot(defaults).screenRecording, PermissionState::grantedNeedsRelaunch);

    // A later run (process flag gone) that still has no access.
    PermissionService::resetForTests();
    EXPECT_EQ(PermissionService::snapshot(defaults).screenRecording, PermissionState::requestedButNotGranted);

    windows->setPermission(true);
    EXPECT_EQ(PermissionService::snapshot(defaults).screenRecording, PermissionState::granted);
    windows->setPermission(false);
    windows->setGrantOnRequest(true);
    EXPECT_EQ(PermissionService::requestScreenRecording(defaults), PermissionState::granted);
}

TEST_F(PermissionServiceTest, SnapshotReadsLogicsProcess) {
    ax->setTrusted(false);
    PermissionSnapshot expected;
    expected.accessibility = PermissionState::denied;
    expected.screenRecording = PermissionState::denied;
    EXPECT_EQ(PermissionService::snapshot(defaults), expected);

    auto logic = app(42, "com.apple.logic10");
    logic.version = "11.1.2";
    workspace->add(logic);
    expected.logicRunning = true;
    expected.logicPID = 42;
    expected.logicVersion = "11.1.2";
    expected.logicBundleID = "com.apple.logic10";
    EXPECT_EQ(PermissionService::snapshot(defaults), expected);

    // Without a version from the system, the bundle's information list tells it.
    test::TempDir dir;
    std::filesystem::create_directories(dir / "Logic Pro.app/Contents");
    std::ofstream(dir / "Logic Pro.app/Contents/Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
           "<string>10.8.1</string></dict></plist>";
    logic.version.reset();
    logic.bundlePath = (dir / "Logic Pro.app").string();
    workspace->add(logic);
    EXPECT_EQ(PermissionService::snapshot(defaults).logicVersion, "10.8.1");
}

TEST(PermissionSnapshot, JSONOmitsAbsentMembersAndReadsBack) {
    PermissionSnapshot bare;
    bare.accessibility = PermissionState::granted;
    bare.screenRecording = PermissionState::requestedButNotGranted;
    EXPECT_EQ(Json::dump(Json::Value(bare)),
              R"({"accessibility":"granted","logicRunning":false,"screenRecording":"requestedButNotGranted"})");

    PermissionSnapshot full = bare;
    full.inputMonitoring = PermissionState::unknown;
    full.logicRunning = true;
    full.logicPID = 4242;
    full.logicVersion = "11.1";
    full.logicBundleID = "com.apple.logic10";
    const Json::Value json = full;
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(json.at("inputMonitoring"), "unknown");
    EXPECT_EQ(json.at("logicPID"), 4242);
    EXPECT_EQ(json.get<PermissionSnapshot>(), full);
    EXPECT_EQ(Json::Value(bare).get<PermissionSnapshot>(), bare);
    EXPECT_NE(full, bare);

    EXPECT_THROW(Json::Value({{"accessibility", "granted"}}).get<PermissionSnapshot>(), nlohmann::json::exception);
    EXPECT_THROW((Json::Value{{"accessibility", "allowed"}, {"screenRecording", "granted"}, {"logicRunning", false}})
                     .get<PermissionSnapshot>(),
                 nlohmann::json::exception);
}

TEST(PermissionState, RawValuesAreTheCaseNames) {
    const char* names[] = {"granted", "denied", "grantedNeedsRelaunch", "requestedButNotGranted", "unknown"};
    for (int i = 0; i < 5; ++i) {
        const auto state = static_cast<PermissionState>(i);
        EXPECT_EQ(rawValue(state), names[i]);
        EXPECT_EQ(permissionStateFromRawValue(names[i]), state);
    }
    EXPECT_EQ(permissionStateFromRawValue("Granted"), std::nullopt);
}

}  // namespace
}  // namespace tavrel
