#include "QVXCore/Logic/Verify.h"

#include <algorithm>
#include <atomic>

namespace tavrel::Verify {

namespace {
std::atomic<bool> on{false};
}

bool isOn() { return on.load(); }

void setOn(bool value) { on.store(value); }

bool applyLaunchArguments(std::span<const std::string> arguments) {
    const bool given = std::ranges::find(arguments, launchFlag) != arguments.end();
    if (given) setOn(true);
    return given;
}

bool applyLaunchArguments(int argc, const char* const argv[]) {
    bool given = false;
    for (int i = 0; i < argc; ++i)
        if (argv[i] && argv[i] == launchFlag) given = true;
    if (given) setOn(true);
    return given;
}

void resetForTests() { setOn(false); }

}  // namespace tavrel::Verify
