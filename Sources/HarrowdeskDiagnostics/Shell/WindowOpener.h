#pragma once

#include <functional>

// The one process-wide action that opens the main window again, for the
// delegate's reopen. The root view fills it only while it is empty; the
// tray's label replaces it each time it appears. One value, both names.
namespace tavrel::app::WindowOpener {

using Action = std::function<void()>;

bool hasStored();
// Runs the stored action; whether there was one.
bool open();
// The root view: stores `action` only while nothing is stored.
void fillIfEmpty(Action action);
// The tray's label: replaces what is stored.
void replace(Action action);
void resetForTests();

}  // namespace tavrel::app::WindowOpener
