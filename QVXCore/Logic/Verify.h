#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrel {

// Verification mode: whether batches of renames and of track and region
// colours and names are read back from Logic after they are written. Off
// unless the developer launch flag is given; a release build refuses that
// flag at launch before it gets here.
namespace Verify {

inline constexpr std::string_view launchFlag = "--verify";

bool isOn();
void setOn(bool on);
// The same switch, under the name the colour sentences use.
inline bool readBack() { return isOn(); }

// Turns the switch on when the launch arguments hold launchFlag (the
// program name included or not); gives whether they did. Never turns it off.
bool applyLaunchArguments(std::span<const std::string> arguments);
bool applyLaunchArguments(int argc, const char* const argv[]);

// Off again; tests only.
void resetForTests();

}  // namespace Verify
}  // namespace tavrel
