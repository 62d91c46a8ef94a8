#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The Stop command of an export run.
namespace StopNow {

using Done = std::function<void(std::vector<std::string>)>;

inline constexpr std::string_view bounceCancelled = "Logic's bounce was cancelled";
inline constexpr std::string_view windowCancelled = "a window the export had open was cancelled";

// Raises the stop request at once (DriveStop::press), so every drive stops
// at its next check. Then, only while a drive runs and Logic is given,
// cancels Logic's bounce and its open dialogs on the "qvx.stopnow" queue:
// each dialog may take 4 s, which the main thread must not wait out, and
// with nothing running every open window is the user's own. The sentences
// (possibly none) reach `done` through the main queue.
void stop(std::optional<int32_t> pid, Done done);

// The cancelling itself, on the caller's thread: the bounce, then each open
// sheet, dialog or modal window (floating windows are left alone), one
// sentence for each thing that went.
std::vector<std::string> cancelOpenWork(int32_t pid);

// Returns once the cancels asked so far have run (tests, shutdown).
void waitForCancels();

}  // namespace StopNow
}  // namespace tavrel
