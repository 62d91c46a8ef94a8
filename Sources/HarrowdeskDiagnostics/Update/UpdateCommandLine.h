#pragma once

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The developer modes that run the self-update from a terminal:
// "--catalog-selftest" prints the feed's catalogue, "--update-selftest"
// checks, downloads, verifies, stages and swaps ("--update-relaunch" opens
// the new version afterwards). Release builds refuse the flags earlier.
namespace tavrel::app::UpdateCommandLine {

// Turns the main loop for one slice: runs what the main queue and the main
// scheduler hold, then waits the slice on the clock.
using Pump = std::function<void(platform::Seconds slice)>;
void pumpMainQueue(platform::Seconds slice);

inline constexpr platform::Seconds slice{0.05};
inline constexpr platform::Seconds selfTestLimit{180};

// The exit status when a mode ran; none when neither mode flag is present.
std::optional<int> handle(const std::vector<std::string>& arguments, UpdateModel& model, std::ostream& out,
                          const Pump& pump = pumpMainQueue);

}  // namespace tavrel::app::UpdateCommandLine
