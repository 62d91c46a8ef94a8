#pragma once

#include <functional>

// Checks that touch views or models run on the main thread. The entry point
// is already there, so a call from it runs at once; from another thread it
// waits for the main thread to run it.
namespace tavrel::app::MainThread {

bool isMain();
bool call(const std::function<bool()>& check);

}  // namespace tavrel::app::MainThread
