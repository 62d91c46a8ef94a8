#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Export/ExportRunOutput.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Settings.h"

#include "Platform/System/Clock.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel {

// The wall-clock rules a schedule is read in: an IANA time zone and the
// locale of weekday names and dates. Passed in, so tests pick their zone.
struct ScheduleCalendar {
    std::string timeZone = "UTC";
    std::string locale = "en";

    // The user's zone (TZ, else the system's) and locale.
    static ScheduleCalendar current();
};

// Where the exported files end.
enum class ExportLength { musicEnd, projectEnd };

// "musicEnd", "projectEnd"; exact.
std::string_view rawValue(ExportLength length);
std::optional<ExportLength> exportLengthFromRawValue(std::string_view raw);
// Both end at the project's length; musicEnd also cuts at the music's end.
void apply(ExportLength length, DeliverySpec& spec);

// The cloud service that receives a schedule's files.
enum class CloudDestination { dropbox, googleDrive };

// "dropbox", "googleDrive"; exact.
std::string_view rawValue(CloudDestination destination);
std::optional<CloudDestination> cloudDestinationFromRawValue(std::string_view raw);
// "Dropbox", "Google Drive".
std::string_view title(CloudDestination destination);

// A saved unattended export. Stored under the setting "exportSchedules".
struct ExportSchedule {
    // When a schedule runs.
    struct Repeat {
        struct Once {
            platform::WallTime date;
            bool operator==(const Once&) const = default;
        };
        struct Daily {
            int hour = 0;
            int minute = 0;
            bool operator==(const Daily&) const = default;
        };
        // Calendar weekday numbers, 1 Sunday to 7 Saturday.
        struct Weekly {
            std::set<int> weekdays;
            int hour = 0;
            int minute = 0;
            bool operator==(const Weekly&) const = default;
        };
        // From this date on, once the user has stepped away.
        struct Away {
            platform::WallTime date;
            bool operator==(const Away&) const = default;
        };
        // For each project the user closes.
        struct OnClose {
            bool operator==(const OnClose&) const = default;
        };

        std::variant<Once, Daily, Weekly, Away, OnClose> rule;

        bool operator==(const Repeat&) const = default;

        // The next run time strictly after `after`; none for away and onClose,
        // a once date already passed, or no usable weekday.
        std::optional<platform::WallTime> nextDate(platform::WallTime after, const ScheduleCalendar& calendar) const;
        // "every day at 07:05", "Mon, Fri, Sun at 21:30", "once, 5 Mar 21:00",
        // "when you step away", "each project you close".
        std::string describe(const ScheduleCalendar& calendar) const;

        // {"daily":{"hour":21,"minute":0}}, {"once":{"_0":date}}, …
        Json::Value toJSON() const;
        // Exactly one of the five case names must be present; the error is the reason.
        static std::expected<Repeat, std::string> decode(const Json::Value& json);
    };

    std::string id;  // upper-case hyphenated UUID
    std::string name;
    std::vector<std::filesystem::path> projects;
    DeliveryTarget target;
    Repeat when;
    bool enabled;
    std::optional<platform::WallTime> lastRun;
    std::optional<CloudDestination> sendTo;
    std::optional<ExportRun::Output> output;
    std::optional<ExportLength> length;

    bool operator==(const ExportSchedule&) const = default;

    Json::Value toJSON() const;
    static std::expected<ExportSchedule, std::string> decode(const Json::Value& json);
};

// The canonical upper-case form of a UUID text; none when it is not one.
std::optional<std::string> canonicalUUID(std::string_view text);

// The stored list of schedules.
namespace ExportSchedules {

inline constexpr const char* settingsKey = "exportSchedules";

Json::Value encode(const std::vector<ExportSchedule>& schedules);
// All or nothing: one element that does not decode makes the whole list
// unreadable.
std::expected<std::vector<ExportSchedule>, std::string> decode(const Json::Value& json);

// The stored list; none stored, or unreadable, reads as no schedules.
std::vector<ExportSchedule> load(const SettingsStore& store = SettingsStore::shared());
Files::Status save(const std::vector<ExportSchedule>& schedules, SettingsStore& store = SettingsStore::shared());

}  // namespace ExportSchedules

// When a schedule is due. Pure: now and the calendar are arguments.
namespace ExportScheduleClock {

// A clock slot missed by more than this is dropped.
inline constexpr double missedRunWindow = 21'600;

// The most recent slot at or before now; onClose's is now itself.
std::optional<platform::WallTime> latestSlot(const ExportSchedule& schedule, platform::WallTime now,
                                             const ScheduleCalendar& calendar);
// The slot the schedule is due for now: enabled, with projects, not yet
// run for it, and (clock rules) at most six hours old.
std::optional<platform::WallTime> dueSlot(const ExportSchedule& schedule, platform::WallTime now,
                                          const ScheduleCalendar& calendar);

}  // namespace ExportScheduleClock

}  // namespace tavrel
