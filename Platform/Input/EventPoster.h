#pragma once

#include "Platform/System/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace tavrel::platform {

enum class InputEventType {
    mouseMoved,
    leftMouseDown,
    leftMouseUp,
    leftMouseDragged,
    rightMouseDown,
    rightMouseUp,
    rightMouseDragged,
    scrollWheel,
    keyDown,
    keyUp,
    flagsChanged,  // a modifier key went down or up
};

enum class ScrollUnit { pixel, line };

// Modifier masks, numbered as the host's event flags number them.
namespace ModifierFlag {
inline constexpr uint64_t leftOption = 0x20;  // which Option key, alongside `option`
inline constexpr uint64_t rightOption = 0x40;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t deviceIndependent = shift | control | option | command;
}  // namespace ModifierFlag

// One synthetic input event.
struct InputEvent {
    InputEventType type = InputEventType::mouseMoved;
    ScreenPoint location;        // mouse and scroll events
    int64_t clickCount = 0;      // mouse button events: 1 single, 2 double click
    uint16_t keyCode = 0;        // virtual key code of key and flags events
    uint64_t flags = 0;          // ModifierFlag masks
    ScrollUnit scrollUnit = ScrollUnit::pixel;
    int32_t scrollVertical = 0;    // first wheel
    int32_t scrollHorizontal = 0;  // second wheel
    // The event-source user data; the system marks its own events here.
    int64_t userData = 0;
    // Posted to this process only, instead of the system-wide event stream.
    std::optional<int32_t> targetPid;

    bool operator==(const InputEvent&) const = default;

    static InputEvent mouse(InputEventType type, ScreenPoint at, int64_t clickCount = 1);
    static InputEvent key(uint16_t keyCode, bool down, uint64_t flags = 0);
    static InputEvent modifierChange(uint16_t keyCode, uint64_t flags);
    static InputEvent scroll(ScrollUnit unit, int32_t vertical, int32_t horizontal, ScreenPoint at);

    InputEvent withUserData(int64_t data) const;
    InputEvent withFlags(uint64_t newFlags) const;
    InputEvent toProcess(int32_t pid) const;

    bool isMouse() const;
    bool isKey() const;  // keyDown, keyUp or flagsChanged
};

// Posts synthetic input to the window server and reads the input state.
class EventPoster {
public:
    virtual ~EventPoster() = default;
    // False when the event could not be made or posted.
    virtual bool post(const InputEvent& event) = 0;
    virtual std::optional<ScreenPoint> mouseLocation() = 0;
    // Moves the pointer without an event.
    virtual bool setMouseLocation(ScreenPoint location) = 0;
    // The modifier flags held now (device-independent and Option side bits).
    virtual uint64_t modifierFlags() = 0;
    virtual bool isKeyDown(uint16_t keyCode) = 0;
};

// Records every posted event and hands it to an optional handler (a
// simulated host application). Mouse events move the pointer, key events
// press and release keys, modifier changes set the held flags; events aimed
// at one process change none of that state.
class RecordingEventPoster final : public EventPoster {
public:
    using Handler = std::function<void(const InputEvent& event)>;

    void setHandler(Handler handler);
    // While refusing, post() answers false and records nothing.
    void setRefusing(bool refusing);
    // The user holding keys.
    void setModifierFlags(uint64_t flags);
    void setKeyDown(uint16_t keyCode, bool down);

    std::vector<InputEvent> events() const;
    void clear();

    bool post(const InputEvent& event) override;
    std::optional<ScreenPoint> mouseLocation() override;
    bool setMouseLocation(ScreenPoint location) override;
    uint64_t modifierFlags() override;
    bool isKeyDown(uint16_t keyCode) override;

private:
    mutable std::mutex mutex_;
    Handler handler_;
    bool refusing_ = false;
    std::vector<InputEvent> events_;
    ScreenPoint mouse_;
    uint64_t flags_ = 0;
    std::set<uint16_t> keysDown_;
};

// The process-wide poster. Until one is installed it refuses every event
// (there is no host to post to) and knows no pointer location.
EventPoster& eventPoster();
void setEventPoster(std::shared_ptr<EventPoster> poster);
void resetEventPoster();

}  // namespace tavrel::platform
