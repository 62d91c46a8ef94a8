#pragma once

#include "Platform/System/Clock.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The calendar groups and restored names are reckoned in: Gregorian, in a
// time zone (an IANA name), with weeks beginning on `firstWeekday`
// (1 Sunday ... 7 Saturday).
struct BackupCalendar {
    std::string timeZone = "UTC";
    int firstWeekday = 1;

    // The user's own zone (TZ, else the system's) with Sunday-first weeks.
    static BackupCalendar current();

    struct Fields {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    };
    Fields fields(platform::WallTime time) const;
    platform::WallTime startOfHour(platform::WallTime time) const;
    platform::WallTime startOfDay(platform::WallTime time) const;
    platform::WallTime startOfWeek(platform::WallTime time) const;
    platform::WallTime addingDays(platform::WallTime time, int days) const;
};

// Snapshots grouped as the backup page lists them: today by hour, the 30
// days before by day, older ones by week, newest first.
namespace BackupTimeline {

enum class Span { hour, day, week };

template <class Item>
struct Group {
    std::string key;
    Span span = Span::hour;
    platform::WallTime start;
    std::vector<Item> items;  // newest first
};

std::string key(Span span, platform::WallTime start, const BackupCalendar& calendar);

// The span and start of the group a date falls in.
std::pair<Span, platform::WallTime> placement(platform::WallTime date, platform::WallTime now,
                                              const BackupCalendar& calendar);

template <class Item>
std::vector<Group<Item>> groups(std::vector<Item> items, const std::function<platform::WallTime(const Item&)>& date,
                                platform::WallTime now, const BackupCalendar& calendar) {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return date(a) > date(b); });
    std::vector<Group<Item>> out;
    for (auto& item : items) {
        const auto [span, start] = placement(date(item), now, calendar);
        std::string itemKey = key(span, start, calendar);
        if (!out.empty() && out.back().key == itemKey) {
            out.back().items.push_back(std::move(item));
        } else {
            Group<Item> group{std::move(itemKey), span, start, {}};
            group.items.push_back(std::move(item));
            out.push_back(std::move(group));
        }
    }
    return out;
}

}  // namespace BackupTimeline

// When the next automatic backup of a project is due.
namespace BackupSchedule {

inline constexpr platform::Seconds quietPeriod{120};
inline constexpr platform::Seconds minimumGap{3600};

// None: no backup is due.
std::optional<platform::WallTime> nextBackup(std::optional<platform::WallTime> lastChange,
                                             std::optional<platform::WallTime> lastBackup);

}  // namespace BackupSchedule
}  // namespace tavrel
