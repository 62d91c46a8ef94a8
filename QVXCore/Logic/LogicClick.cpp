#include "QVXCore/Logic/LogicTrackColorCapture.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/UserActivity.h"

#include <ranges>

namespace tavrel::LogicTrackColor {

using platform::AXElement;
using platform::InputEvent;
using platform::InputEventType;
using platform::ScreenPoint;
using platform::Seconds;

namespace {

constexpr double afterMoveSeconds = 0.06;
constexpr double afterButtonSeconds = 0.05;
constexpr double frontLimitSeconds = 2.0;

void pause(double seconds) { platform::clock().sleep(Seconds(seconds)); }

// Logic in front, brought forward within 2 seconds when it is not.
bool logicInFront(int32_t pid) {
    return LogicFront::isFrontmost(pid) || LogicFront::bringForward(pid, frontLimitSeconds);
}

}  // namespace

std::optional<int32_t> elementOwner(ScreenPoint point) {
    auto hit = platform::accessibility().elementAtPosition(AXElement{}, static_cast<float>(point.x),
                                                           static_cast<float>(point.y));
    if (!hit || !*hit) return std::nullopt;
    auto pid = hit->pid();
    if (!pid) return std::nullopt;
    return *pid;
}

bool logicIsAt(int32_t pid, ScreenPoint point) {
    return elementOwner(point) == pid && windowOwner(onScreenWindows(), point) == pid;
}

void raiseWindows(int32_t pid, ScreenPoint point) {
    std::vector<AXElement> holding;
    for (auto& window : AXSafe::windows(AXSafe::application(pid))) {
        auto frame = AXSafe::frame(window);
        if (frame && frame->contains(point)) holding.push_back(std::move(window));
    }
    {
        ActionMarks::Action action;
        if (auto main = AXSafe::mainWindow(AXSafe::application(pid))) main->performAction("AXRaise");
        // The first listed window is the frontmost: raise it last.
        for (const auto& window : holding | std::views::reverse) window.performAction("AXRaise");
    }
    pause(raiseSettleSeconds);
}

void click(ScreenPoint point) {
    ActionMarks::Action action;
    auto& poster = platform::eventPoster();
    const auto before = poster.mouseLocation();
    // A button event that cannot be posted ends the click: a press without
    // its release would leave the button held.
    if (ActionMarks::post(InputEvent::mouse(InputEventType::mouseMoved, point))) {
        pause(afterMoveSeconds);
        if (ActionMarks::post(InputEvent::mouse(InputEventType::leftMouseDown, point))) {
            pause(afterButtonSeconds);
            if (ActionMarks::post(InputEvent::mouse(InputEventType::leftMouseUp, point))) pause(afterButtonSeconds);
        }
    }
    if (before) ActionMarks::post(InputEvent::mouse(InputEventType::mouseMoved, *before));
}

bool clickInLogic(int32_t pid, ScreenPoint point) {
    for (int attempt = 0; attempt < clickInLogicAttempts; ++attempt) {
        if (attempt > 0) pause(clickRetryPauseSeconds);
        // Esc, or nobody ever keeping still: trying again would only wait again.
        if (!UserActivity::waitForStillness(UserActivity::stillSeconds)) return false;
        if (!logicInFront(pid)) continue;
        if (!logicIsAt(pid, point)) raiseWindows(pid, point);
        if (!logicIsAt(pid, point)) continue;
        click(point);
        return true;
    }
    return false;
}

ScreenPoint clickPoint(const platform::ScreenRect& rect) {
    return {rect.minX() + 5, rect.minY() + rect.size.height / 2};
}

}  // namespace tavrel::LogicTrackColor
