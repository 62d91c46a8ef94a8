#pragma once

// The scan model against the simulated studio on a manual clock: DAW work
// runs in place, results wait on the main queue until the test drains it.

#include "Platform/SimulatedStudio/SimulatedStudio.h"
#include "Platform/System/Clock.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "TestSupport/AppState.h"

#include <fmt/format.h>

#include <memory>

namespace tavrel::test {

class StudioTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        resetDrivers();
        app::BackgroundTasks::runInPlace();
    }
    void TearDown() override {
        studio.reset();
        app::OpenProjectsWatcher::resetForTests();
        app::BackgroundTasks::setRunner(nullptr);
        resetDrivers();
        AppStateTest::TearDown();
    }
    static void resetDrivers() {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        FolderMemory::forgetAll();
        PermissionService::resetForTests();
        MainQueue::resetForTests();
        app::MainScheduler::resetForTests();
    }

    // Logic running `session`, saved in the sandbox folder.
    void startStudio(platform::StudioSession session = app::DemoSession::forSimulator()) {
        studio = std::make_unique<platform::SimulatedStudio>(Places::productSupport() / "Simulated DAWs",
                                                             platform::SimulatedStudio::Sessions{std::move(session)});
        studio->install();
    }
    // Tracks "Track 1" ... with regions, a stack at `stackAt` holding the next track.
    static platform::StudioSession longSession(int count, std::optional<int> stackAt = std::nullopt) {
        platform::StudioSession session;
        session.projectName = "Long Night";
        for (int n = 1; n <= count; ++n) {
            platform::StudioSession::Track track;
            track.name = fmt::format("Track {}", n);
            track.folder = stackAt == n;
            if (stackAt && n == *stackAt + 1) track.parent = *stackAt;
            track.regions = true;
            session.tracks.push_back(track);
        }
        return session;
    }
    // Main-thread work that is due, until none is left.
    static void settle() {
        for (int round = 0; round < 10; ++round)
            if (MainQueue::drain() + app::MainScheduler::runDue() == 0) break;
    }

    platform::ScopedManualClock clock;  // outlives the studio
    std::unique_ptr<platform::SimulatedStudio> studio;
};

}  // namespace tavrel::test
