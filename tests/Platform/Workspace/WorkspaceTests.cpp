#include "Platform/Workspace/LinuxWorkspace.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace tavrel::platform {
namespace {

namespace fs = std::filesystem;

RunningApplication appOf(int32_t pid, std::optional<std::string> bundleIdentifier) {
    RunningApplication app;
    app.pid = pid;
    app.bundleIdentifier = std::move(bundleIdentifier);
    return app;
}

TEST(LinuxWorkspace, ListsThisProcess) {
    LinuxWorkspace workspace;
    const auto apps = workspace.runningApplications();
    auto self = std::ranges::find(apps, static_cast<int32_t>(getpid()), &RunningApplication::pid);
    ASSERT_NE(self, apps.end());
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    EXPECT_EQ(self->bundleIdentifier, comm);
    EXPECT_EQ(self->bundlePath, fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(std::ranges::is_sorted(apps, {}, &RunningApplication::pid));
}

TEST(LinuxWorkspace, ReadsProcEntries) {
    test::TempDir proc;
    auto process = [&](const std::string& pid, const char* comm) {
        fs::create_directories(proc / pid);
        if (comm) std::ofstream(proc / pid / "comm") << comm << "\n";
    };
    process("12", "studio");
    process("7", "helper");
    process("9", nullptr);      // ended while listed
    process("self", "studio");  // not a pid
    process("0x1", "odd");
    fs::create_symlink("/usr/bin/studio", proc / "12" / "exe");

    const auto apps = LinuxWorkspace(proc.path()).runningApplications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].pid, 7);
    EXPECT_EQ(apps[0].bundleIdentifier, "helper");
    EXPECT_FALSE(apps[0].bundlePath);
    EXPECT_EQ(apps[1].pid, 12);
    EXPECT_EQ(apps[1].bundlePath, "/usr/bin/studio");
    EXPECT_EQ(apps[1].localizedName, "studio");
}

TEST(LinuxWorkspace, RefusesWhatItCannotOpen) {
    test::TempDir dir;
    std::ofstream(dir / "song.txt") << "x";
    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.openFile((dir / "song.txt").string(), "com.example.studio"),
              std::unexpected(OpenFailure{true, {}}));
    const OpenResult missing = std::unexpected(OpenFailure{false, "The file could not be found."});
    EXPECT_EQ(workspace.openFile((dir / "missing.txt").string(), std::nullopt), missing);
    EXPECT_EQ(workspace.openFile("", std::nullopt), missing);
    EXPECT_FALSE(workspace.activate(getpid()));
    EXPECT_FALSE(workspace.setHidden(getpid(), true));
}

TEST(MemoryWorkspace, ApplicationsOpensAndActivation) {
    MemoryWorkspace workspace;
    auto studio = appOf(10, "com.example.studio");
    studio.active = true;
    auto tracker = appOf(20, "com.example.tracker");
    tracker.hidden = true;
    workspace.add(studio);
    workspace.add(tracker);
    studio.version = "11.1";
    workspace.add(studio);
    ASSERT_EQ(workspace.runningApplications().size(), 2u);
    EXPECT_EQ(workspace.application(10)->version, "11.1");

    EXPECT_TRUE(workspace.activate(20));
    EXPECT_FALSE(workspace.activate(30));
    EXPECT_FALSE(workspace.application(10)->active);
    EXPECT_TRUE(workspace.application(20)->active);
    EXPECT_FALSE(workspace.application(20)->hidden);
    EXPECT_EQ(workspace.activations(), (std::vector<int32_t>{20, 30}));

    // Opening a project launches the simulated application.
    workspace.setOpenHandler([&](const MemoryWorkspace::OpenRequest& r) {
        if (r.path.ends_with(".broken")) return false;
        workspace.add(appOf(30, r.bundleIdentifier));
        return true;
    });
    EXPECT_TRUE(workspace.openFile("/a/Song.project", "com.example.other"));
    EXPECT_EQ(workspace.openFile("/a/Song.broken", std::nullopt),
              std::unexpected(OpenFailure{false, std::string(MemoryWorkspace::cannotOpen)}));
    EXPECT_EQ(workspace.application(30)->bundleIdentifier, "com.example.other");
    EXPECT_EQ(workspace.openRequests(),
              (std::vector<MemoryWorkspace::OpenRequest>{{"/a/Song.project", "com.example.other"},
                                                         {"/a/Song.broken", std::nullopt}}));
    workspace.remove(30);
    EXPECT_FALSE(workspace.application(30));
}

TEST(MemoryWorkspace, HidingFlipsTheFlagUnlessAHandlerTakesIt) {
    MemoryWorkspace workspace;
    workspace.add(appOf(10, "com.example.studio"));
    EXPECT_TRUE(workspace.setHidden(10, true));
    EXPECT_TRUE(workspace.application(10)->hidden);
    EXPECT_FALSE(workspace.setHidden(20, true));

    // A handler takes its application's requests, and may decline them.
    std::vector<bool> handled;
    workspace.setHideHandler(10, [&](bool hidden) {
        handled.push_back(hidden);
        return false;
    });
    EXPECT_FALSE(workspace.setHidden(10, false));
    EXPECT_TRUE(workspace.application(10)->hidden);
    EXPECT_EQ(handled, std::vector<bool>{false});
    // Bringing a hidden application forward asks it to show itself.
    EXPECT_TRUE(workspace.activate(10));
    EXPECT_EQ(handled, (std::vector<bool>{false, false}));
    workspace.setHideHandler(10, nullptr);
    EXPECT_TRUE(workspace.setHidden(10, false));
    EXPECT_FALSE(workspace.application(10)->hidden);

    EXPECT_EQ(workspace.hideRequests(), (std::vector<MemoryWorkspace::HideRequest>{
                                            {10, true}, {20, true}, {10, false}, {10, false}}));
}

TEST(WorkspaceRegistry, DefaultIsLinux) {
    resetWorkspace();
    EXPECT_NE(dynamic_cast<LinuxWorkspace*>(&workspace()), nullptr);
    auto memory = std::make_shared<MemoryWorkspace>();
    setWorkspace(memory);
    EXPECT_EQ(&workspace(), memory.get());
    resetWorkspace();
}

}  // namespace
}  // namespace tavrel::platform
