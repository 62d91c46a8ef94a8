#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Export/ExportSchedule.h"

#include "Platform/Session/UserSession.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

// Whether the computer is ready for a due schedule. Pure: it reads only its
// arguments and never acts.
namespace ExportScheduleGate {

// Unattended work waits for this long without input.
inline constexpr double idleNeeded = 300;

// The computer as the scheduler sees it.
struct Mac {
    bool busy = false;                  // another job drives a DAW
    double idle = 0;                    // seconds since the user's last real input
    bool screenLocked = false;
    bool accessibility = true;
    std::vector<std::string> unsaved;   // open with unsaved changes
    std::vector<std::string> missing;   // no longer on disk
    bool placesFound = true;
    std::vector<std::string> undecided; // protected folders not decided on yet
    std::vector<std::string> refused;   // protected folders refused
    bool destinationWritable = true;

    bool operator==(const Mac&) const = default;
};

struct Wait {
    std::string sentence;
    bool operator==(const Wait&) const = default;
};
struct Skip {
    std::string sentence;
    bool operator==(const Skip&) const = default;
};
struct SaveFirst {
    std::vector<std::string> projects;
    bool operator==(const SaveFirst&) const = default;
};
struct Run {
    bool operator==(const Run&) const = default;
};
using Decision = std::variant<Wait, Skip, SaveFirst, Run>;

// The DAW of all the schedule's projects; none when empty, mixed or unknown.
std::optional<DAWKind> daw(const ExportSchedule& schedule);
std::optional<std::string> folderProblem(const Mac& mac, bool runNow);
Decision decide(const ExportSchedule& schedule, const Mac& mac, bool runNow);

// The idle time for the snapshot: the session's time since real input
// (keyboard, pointer), 0 when the session does not know it. Keep-awake
// never feeds it, so a held display cannot keep a schedule waiting.
double idleSeconds(platform::UserSession& session);

}  // namespace ExportScheduleGate
}  // namespace tavrel
