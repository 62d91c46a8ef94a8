#pragma once

// The simulated Logic wired into the platform layer the way the host tests
// want it: a manual clock, in-memory accessibility, a window server that has
// been granted the permission and an event poster that records. Each test
// starts and ends with the process-wide state the Logic code keeps wiped.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/WindowServer/WindowServer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"

namespace tavrel::test {

class SimulatedLogicTest : public ::testing::Test {
public:
    // Everything the Logic code remembers between calls, back to its start.
    static void resetLogicState() {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        Verify::resetForTests();
        Stopwatch::reset();
        TracksAreaMenus::resetForTests();
        FolderMemory::forgetAll();
        FolderKeeper::resetForTests();
        LogicTrackColor::forgetPalette();
        LogicTrackColor::resetEachColourForTests();
    }

protected:
    SimulatedLogicTest() {
        resetLogicState();
        platform::setWindowServer(windows);
        platform::setEventPoster(events);
        windows->setPermission(true);
    }

    // A fixture that attaches the host to a workspace of its own quits it in
    // its own tear-down: that workspace is gone before this runs.
    ~SimulatedLogicTest() override {
        logic.quit();
        resetLogicState();
        platform::resetEventPoster();
        platform::resetWindowServer();
    }

    // Declared in this order so the clock outlives the host that reads it.
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
    platform::SimulatedLogic logic{*ax, *windows, *events};
};

}  // namespace tavrel::test
