#include "Sources/HarrowdeskDiagnostics/Shell/WindowOpener.h"

namespace tavrel::app::WindowOpener {

namespace {
Action& stored() {
    static Action action;
    return action;
}
}  // namespace

bool hasStored() { return static_cast<bool>(stored()); }

bool open() {
    if (!stored()) return false;
    auto action = stored();
    action();
    return true;
}

void fillIfEmpty(Action action) {
    if (!stored()) stored() = std::move(action);
}

void replace(Action action) { stored() = std::move(action); }

void resetForTests() { stored() = nullptr; }

}  // namespace tavrel::app::WindowOpener
