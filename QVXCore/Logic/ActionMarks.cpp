#include "QVXCore/Logic/ActionMarks.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"

namespace tavrel::ActionMarks {

platform::InputEvent marked(const platform::InputEvent& event) { return event.withUserData(ownEventMarker); }

bool isOwn(const platform::InputEvent& event) { return event.userData == ownEventMarker; }

bool post(const platform::InputEvent& event) {
    // The Esc watchers must not take an echo of our own key for the user's.
    if (event.isKey()) DriveStop::notePostedKey();
    return platform::eventPoster().post(marked(event));
}

Action::Action() { UserActivity::beginAction(); }

Action::~Action() { UserActivity::endAction(); }

}  // namespace tavrel::ActionMarks
