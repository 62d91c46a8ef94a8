#include "QVXCore/Export/DriveStop.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tavrel::DriveStop {

namespace {

struct State {
    std::mutex mutex;
    std::optional<platform::WallTime> pressedAt;
    std::optional<platform::MonoTime> postedKeyAt;
    int drives = 0;
};

State& state() {
    static State instance;
    return instance;
}

}  // namespace

std::optional<platform::WallTime> pressedAt() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.pressedAt;
}

bool isPressed() { return pressedAt().has_value(); }

void press() {
    // Read the clock outside the lock: no other lock is taken under ours.
    const auto now = platform::clock().now();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.pressedAt) s.pressedAt = now;
}

void reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.pressedAt.reset();
}

void notePostedKey() {
    const auto now = platform::clock().monotonicNow();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.postedKeyAt = now;
}

bool isUserEsc(const std::optional<platform::InputEvent>& event) {
    if (event && event->userData == marker) return false;
    const auto now = platform::clock().monotonicNow();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.postedKeyAt) return true;
    return std::chrono::duration<double>(now - *s.postedKeyAt).count() > ownKeyEchoSeconds;
}

bool pause(double seconds) {
    auto& clock = platform::clock();
    const auto deadline = clock.monotonicNow() + std::chrono::duration_cast<platform::MonoTime::duration>(
                                                     platform::Seconds(std::max(0.0, seconds)));
    for (auto now = clock.monotonicNow(); now < deadline; now = clock.monotonicNow()) {
        if (isPressed()) return false;
        const double left = std::chrono::duration<double>(deadline - now).count();
        clock.sleep(platform::Seconds(std::clamp(left, 0.0, pausePollSeconds)));
    }
    return !isPressed();
}

void beginDrive() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.drives == 0) s.pressedAt.reset();
    ++s.drives;
}

void endDrive() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.drives > 0) --s.drives;
    if (s.drives == 0) s.pressedAt.reset();
}

int activeDrives() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.drives;
}

PuttingBack::PuttingBack() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    held_ = std::exchange(s.pressedAt, std::nullopt);
}

PuttingBack::~PuttingBack() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The earlier stop stands; a drive that ended meanwhile has none to keep.
    if (held_ && s.drives > 0) s.pressedAt = held_;
}

void resetForTests() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.pressedAt.reset();
    s.postedKeyAt.reset();
    s.drives = 0;
}

}  // namespace tavrel::DriveStop
