#include "Platform/Input/EventPoster.h"

#include "Platform/System/ServiceSlot.h"

namespace tavrel::platform {

InputEvent InputEvent::mouse(InputEventType type, ScreenPoint at, int64_t clickCount) {
    InputEvent e;
    e.type = type;
    e.location = at;
    const bool button = type != InputEventType::mouseMoved;
    e.clickCount = button ? clickCount : 0;
    return e;
}

InputEvent InputEvent::key(uint16_t keyCode, bool down, uint64_t flags) {
    InputEvent e;
    e.type = down ? InputEventType::keyDown : InputEventType::keyUp;
    e.keyCode = keyCode;
    e.flags = flags;
    return e;
}

InputEvent InputEvent::modifierChange(uint16_t keyCode, uint64_t flags) {
    InputEvent e;
    e.type = InputEventType::flagsChanged;
    e.keyCode = keyCode;
    e.flags = flags;
    return e;
}

InputEvent InputEvent::scroll(ScrollUnit unit, int32_t vertical, int32_t horizontal, ScreenPoint at) {
    InputEvent e;
    e.type = InputEventType::scrollWheel;
    e.scrollUnit = unit;
    e.scrollVertical = vertical;
    e.scrollHorizontal = horizontal;
    e.location = at;
    return e;
}

InputEvent InputEvent::withUserData(int64_t data) const {
    InputEvent e = *this;
    e.userData = data;
    return e;
}

InputEvent InputEvent::withFlags(uint64_t newFlags) const {
    InputEvent e = *this;
    e.flags = newFlags;
    return e;
}

InputEvent InputEvent::toProcess(int32_t pid) const {
    InputEvent e = *this;
    e.targetPid = pid;
    return e;
}

bool InputEvent::isMouse() const {
    switch (type) {
        case InputEventType::mouseMoved:
        case InputEventType::leftMouseDown:
        case InputEventType::leftMouseUp:
        case InputEventType::leftMouseDragged:
        case InputEventType::rightMouseDown:
        case InputEventType::rightMouseUp:
        case InputEventType::rightMouseDragged:
            return true;
        default:
            return false;
    }
}

bool InputEvent::isKey() const {
    return type == InputEventType::keyDown || type == InputEventType::keyUp || type == InputEventType::flagsChanged;
}

// --- RecordingEventPoster ---------------------------------------------------

void RecordingEventPoster::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void RecordingEventPoster::setRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

void RecordingEventPoster::setModifierFlags(uint64_t flags) {
    std::lock_guard lock(mutex_);
    flags_ = flags;
}

void RecordingEventPoster::setKeyDown(uint16_t keyCode, bool down) {
    std::lock_guard lock(mutex_);
    if (down)
        keysDown_.insert(keyCode);
    else
        keysDown_.erase(keyCode);
}

std::vector<InputEvent> RecordingEventPoster::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void RecordingEventPoster::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool RecordingEventPoster::post(const InputEvent& event) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (refusing_) return false;
        events_.push_back(event);
        if (!event.targetPid) {
            if (event.isMouse()) mouse_ = event.location;
            switch (event.type) {
                case InputEventType::keyDown: keysDown_.insert(event.keyCode); break;
                case InputEventType::keyUp: keysDown_.erase(event.keyCode); break;
                case InputEventType::flagsChanged:
                    flags_ = event.flags;
                    // A modifier key is down while its change carries a modifier.
                    if (event.flags & ModifierFlag::deviceIndependent)
                        keysDown_.insert(event.keyCode);
                    else
                        keysDown_.erase(event.keyCode);
                    break;
                default: break;
            }
        }
        handler = handler_;
    }
    // Outside the lock: a simulated application may post in turn.
    if (handler) handler(event);
    return true;
}

std::optional<ScreenPoint> RecordingEventPoster::mouseLocation() {
    std::lock_guard lock(mutex_);
    return mouse_;
}

bool RecordingEventPoster::setMouseLocation(ScreenPoint location) {
    std::lock_guard lock(mutex_);
    mouse_ = location;
    return true;
}

uint64_t RecordingEventPoster::modifierFlags() {
    std::lock_guard lock(mutex_);
    return flags_;
}

bool RecordingEventPoster::isKeyDown(uint16_t keyCode) {
    std::lock_guard lock(mutex_);
    return keysDown_.contains(keyCode);
}

// --- Registry -------------------------------------------------------------------

namespace {

class RefusingEventPoster final : public EventPoster {
public:
    bool post(const InputEvent&) override { return false; }
    std::optional<ScreenPoint> mouseLocation() override { return std::nullopt; }
    bool setMouseLocation(ScreenPoint) override { return false; }
    uint64_t modifierFlags() override { return 0; }
    bool isKeyDown(uint16_t) override { return false; }
};

ServiceSlot<EventPoster>& slot() {
    static ServiceSlot<EventPoster> instance([] { return std::make_shared<RefusingEventPoster>(); });
    return instance;
}

}  // namespace

EventPoster& eventPoster() { return slot().get(); }

void setEventPoster(std::shared_ptr<EventPoster> poster) { slot().set(std::move(poster)); }

void resetEventPoster() { slot().reset(); }

}  // namespace tavrel::platform
