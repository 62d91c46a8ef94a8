#pragma once

// Logic and one other application on the in-memory platform, for tests that
// build Logic's windows by hand: a manual clock, a window server, a poster
// that records when each event came and whether it fell inside an automated
// action, a workspace and a user session.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"

namespace tavrel::test {

inline double secondsSince(platform::MonoTime start) {
    return platform::Seconds(platform::clock().monotonicNow() - start).count();
}

// Records through a RecordingEventPoster; can refuse one kind of event, lose
// the pointer's location, or play a user who holds modifier keys down.
class TimedPoster final : public platform::EventPoster {
public:
    struct Seen {
        platform::InputEvent event;
        double at = 0;          // seconds since the poster was made
        bool inAction = false;  // input then would not count as the user's
    };

    bool post(const platform::InputEvent& event) override {
        if (refuse && event.type == *refuse) return false;
        // Sampled input during an automated action is not the user's.
        seen.push_back({event, secondsSince(start), !UserActivity::noteSampledInput(platform::clock().monotonicNow())});
        return recorder.post(event);
    }
    std::optional<platform::ScreenPoint> mouseLocation() override {
        if (locationUnknown) return std::nullopt;
        return recorder.mouseLocation();
    }
    bool setMouseLocation(platform::ScreenPoint location) override { return recorder.setMouseLocation(location); }
    uint64_t modifierFlags() override { return recorder.modifierFlags() | userHolds; }
    bool isKeyDown(uint16_t keyCode) override { return recorder.isKeyDown(keyCode); }

    std::vector<platform::InputEvent> events() const {
        std::vector<platform::InputEvent> out;
        for (const auto& s : seen) out.push_back(s.event);
        return out;
    }

    platform::RecordingEventPoster recorder;
    std::vector<Seen> seen;
    std::optional<platform::InputEventType> refuse;
    bool locationUnknown = false;
    uint64_t userHolds = 0;
    platform::MonoTime start = platform::clock().monotonicNow();
};

class HandBuiltLogicTest : public ::testing::Test {
public:
    static constexpr int32_t logicPid = 4242;
    static constexpr int32_t otherPid = 77;

    // Services in place and both applications running; Logic's accessibility
    // element is `app`, frontmost, with no windows yet.
    void SetUp() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        platform::setWindowServer(server);
        platform::setEventPoster(poster);
        platform::setWorkspace(workspace);
        platform::setUserSession(session);

        workspace->add({logicPid, "com.apple.logic10", "/Applications/Logic Pro.app", "11.1", "Logic Pro", true});
        workspace->add({otherPid, "org.example.sketchpad", std::nullopt, std::nullopt, "Sketchpad"});

        app = ax->addApplication(logicPid);
        app->set("AXFrontmost", true);
    }

    void TearDown() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        platform::resetUserSession();
        platform::resetWorkspace();
        platform::resetEventPoster();
        platform::resetWindowServer();
    }

    static platform::WindowInfo windowInfo(int32_t pid, platform::ScreenRect bounds, double alpha = 1,
                                           int32_t layer = 0) {
        platform::WindowInfo w;
        w.ownerPid = pid;
        w.bounds = bounds;
        w.alpha = alpha;
        w.layer = layer;
        return w;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> server = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<TimedPoster> poster = std::make_shared<TimedPoster>();
    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    std::shared_ptr<platform::MemoryUserSession> session = std::make_shared<platform::MemoryUserSession>();
    platform::MemoryAXNode::Ptr app;
};

}  // namespace tavrel::test
