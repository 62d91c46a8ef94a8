#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// Mutes or unmutes one track of the open Logic project through its header's
// Mute button, read back. Reads the whole track list: call it off the main
// thread.
namespace LogicTrackMute {

// The one track of exactly that name among the listed rows (a track inside a
// shut stack is not listed); false, touching nothing, for none or several.
bool setByName(const std::string& name, bool muted, int32_t pid);
// With the stacks opened for the read and shut again after, so a track
// inside a shut stack can be muted.
bool setByNumber(int number, bool muted, int32_t pid);

}  // namespace LogicTrackMute
}  // namespace tavrel
