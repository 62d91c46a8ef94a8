#include "QVXCore/Organise/SlowDrag.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace tavrel::SlowDrag {

using platform::InputEvent;
using platform::InputEventType;
using platform::ScreenPoint;
using platform::ScreenRect;

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

ScreenPoint centre(const ScreenRect& r) { return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2}; }

void post(InputEventType type, ScreenPoint at) { ActionMarks::post(InputEvent::mouse(type, at)); }

std::string coveredSentence(const std::string& daw) {
    return fmt::format("something covers {}'s window, so nothing was dragged.", daw);
}

// Puts the pointer back where the user left it when the move ends.
class PointerBack {
public:
    PointerBack() : where_(platform::eventPoster().mouseLocation()) {}
    ~PointerBack() {
        if (where_) platform::eventPoster().setMouseLocation(*where_);
    }
    PointerBack(const PointerBack&) = delete;
    PointerBack& operator=(const PointerBack&) = delete;

private:
    std::optional<ScreenPoint> where_;
};

}  // namespace

std::optional<int32_t> ownerAt(ScreenPoint point) { return LogicTrackColor::elementOwner(point); }

bool drag(int stepCount, ScreenPoint start, ScreenPoint end, double hold, const PointCheck& check) {
    stepCount = std::max(1, stepCount);
    ActionMarks::Action action;
    post(InputEventType::mouseMoved, start);
    pause(settleBeforePressSeconds);
    if (check && (!check(start) || !check(end))) return false;
    post(InputEventType::leftMouseDown, start);
    pause(hold);
    for (int i = 1; i <= stepCount; ++i) {
        const double t = static_cast<double>(i) / stepCount;
        post(InputEventType::leftMouseDragged, {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t});
        pause(stepPauseSeconds);
    }
    pause(beforeReleaseSeconds);
    post(InputEventType::leftMouseUp, end);
    return true;
}

std::optional<std::string> move(int from, int to, bool toEnd, int count, TrackMoveSurface& surface) {
    const std::string daw = surface.dawName();
    const int target = toEnd ? count : to;
    int current = from;
    int passes = 0;
    PointerBack pointerBack;
    const auto owned = [&surface](ScreenPoint p) { return ownerAt(p) == surface.pid(); };
    const auto frameAt = [](const std::vector<std::optional<ScreenRect>>& frames, int index) {
        return index >= 0 && index < static_cast<int>(frames.size()) ? frames[static_cast<std::size_t>(index)]
                                                                       : std::nullopt;
    };
    for (;;) {
        if (!surface.reveal(current))
            return fmt::format("track {} couldn't be brought into view in {}.", current + 1, daw);
        const auto frames = surface.rowFrames();
        // A list shorter than the position (it changed since it was read)
        // counts as the row not being there.
        const auto grabbed = frameAt(frames, current);
        if (!grabbed) return fmt::format("track {} isn't on screen in {}.", current + 1, daw);
        ++passes;

        std::vector<int> onScreen;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i]) onScreen.push_back(static_cast<int>(i));
        bool horizontal = false;
        if (onScreen.size() >= 2) {
            const auto a = centre(*frames[static_cast<std::size_t>(onScreen[0])]);
            const auto b = centre(*frames[static_cast<std::size_t>(onScreen[1])]);
            horizontal = std::abs(b.x - a.x) > std::abs(b.y - a.y);
        }
        const ScreenPoint grab = surface.dragPoint(horizontal, *grabbed);

        std::optional<ScreenPoint> drop;
        if (toEnd) {
            if (const auto last = frameAt(frames, count - 1))
                drop = horizontal ? ScreenPoint{last->maxX() - edgeInset, centre(*last).y}
                                  : ScreenPoint{grab.x, last->maxY() - edgeInset};
        } else if (const auto before = frameAt(frames, to)) {
            drop = horizontal ? ScreenPoint{before->minX() + edgeInset, centre(*before).y}
                              : ScreenPoint{grab.x, before->minY() + edgeInset};
        }

        // One drag after the user kept still, both ends checked first.
        const auto dragTo = [&](ScreenPoint end) -> std::optional<std::string> {
            if (!owned(grab) || !owned(end)) return coveredSentence(daw);
            if (auto still = UserActivity::waitForStillness(UserActivity::stillSeconds, stillLimitSeconds); !still)
                return still.sentence;
            if (!drag(steps, grab, end, holdSeconds, owned)) return coveredSentence(daw);
            pause(afterDragSeconds);
            return std::nullopt;
        };

        if (drop) return dragTo(*drop);

        const bool backwards = target < current;
        if (onScreen.empty() || (backwards ? onScreen.front() : onScreen.back()) == current)
            return fmt::format("track {} and where it goes couldn't both be reached in {}.", current + 1, daw);
        const int edge = backwards ? onScreen.front() : onScreen.back();
        const auto edgeFrame = *frames[static_cast<std::size_t>(edge)];
        const ScreenPoint step =
            horizontal ? ScreenPoint{backwards ? edgeFrame.minX() + edgeInset : edgeFrame.maxX() - edgeInset,
                                     centre(edgeFrame).y}
                       : ScreenPoint{grab.x, backwards ? edgeFrame.minY() + edgeInset : edgeFrame.maxY() - edgeInset};
        if (auto failed = dragTo(step)) return failed;
        if (DriveStop::wasPressed()) return std::string(DriveStop::message);
        current = edge;
        if (passes >= maxPasses)
            return fmt::format("track {} needed too many steps to reach its place in {}.", current + 1, daw);
    }
}

}  // namespace tavrel::SlowDrag
