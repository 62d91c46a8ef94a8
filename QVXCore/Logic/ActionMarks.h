#pragma once

#include "Platform/Input/EventPoster.h"

#include <cstdint>

namespace tavrel {

// Marks on the system's own input, so the user's input is told apart from
// it: every event the system posts carries ownEventMarker in its event-source
// user data, and every step of a driver runs as one automated action.
namespace ActionMarks {

// "TVRL" read as one big-endian number; the same wherever the system posts.
inline constexpr int64_t ownEventMarker = 0x5456524C;

// The event with the own-event mark.
platform::InputEvent marked(const platform::InputEvent& event);
// True when the event carries the own-event mark.
bool isOwn(const platform::InputEvent& event);

// Posts the event with the own-event mark through platform::eventPoster();
// gives whether it was posted.
bool post(const platform::InputEvent& event);

// One automated action for the length of a scope
// (UserActivity::beginAction ... UserActivity::endAction).
class Action {
public:
    Action();
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
};

}  // namespace ActionMarks
}  // namespace tavrel
