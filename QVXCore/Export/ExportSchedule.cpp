#include "QVXCore/Export/ExportSchedule.h"

#include "QVXCore/Support/FileURL.h"

#include <fmt/format.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <chrono>
#include <limits>
#include <memory>

namespace tavrel {

using platform::WallTime;

namespace {

constexpr const char* kKeyCountProblem = "Invalid number of keys found, expected one.";

UDate toUDate(WallTime time) { return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count(); }

WallTime fromUDate(UDate date) {
    return WallTime{} + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double, std::milli>(date));
}

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const ScheduleCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
    auto result = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale(calendar.locale.c_str()), status);
    if (U_FAILURE(status)) return nullptr;
    // A wall-clock time the clocks jump over resolves to the first one that
    // exists after it; one that occurs twice to its first occurrence.
    result->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    result->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return result;
}

struct Day {
    int year = 0, month = 0, date = 0, weekday = 1;  // month from 0, weekday 1 = Sunday
};

std::optional<Day> dayOf(icu::Calendar& calendar, WallTime time) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(time), status);
    Day day;
    day.year = calendar.get(UCAL_YEAR, status);
    day.month = calendar.get(UCAL_MONTH, status);
    day.date = calendar.get(UCAL_DATE, status);
    day.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

// hour:minute:00 on the day `offset` days after `day`, in the calendar's zone.
std::optional<WallTime> at(icu::Calendar& calendar, const Day& day, int offset, int hour, int minute) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.set(day.year, day.month, day.date + offset, hour, minute, 0);
    const UDate date = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(date);
}

// Calendar weekday numbers; anything else in a stored rule names no day.
std::vector<int> realWeekdays(const std::set<int>& weekdays) {
    std::vector<int> days;
    for (const int w : weekdays)
        if (w >= 1 && w <= 7) days.push_back(w);
    return days;
}

bool validTime(int hour, int minute) { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59; }

// The first hour:minute on or after `day` + offset that is later than `after`.
std::optional<WallTime> firstAfter(icu::Calendar& calendar, const Day& day, int offset, int step, int hour, int minute,
                                   WallTime after) {
    for (int tries = 0; tries < 3; ++tries, offset += step) {
        const auto candidate = at(calendar, day, offset, hour, minute);
        if (!candidate) return std::nullopt;
        if (*candidate > after) return candidate;
    }
    return std::nullopt;
}

std::string clockText(int hour, int minute) { return fmt::format("{:02d}:{:02d}", hour, minute); }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string weekdayName(const ScheduleCalendar& calendar, int weekday) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale(calendar.locale.c_str()), status);
    if (U_FAILURE(status)) return std::to_string(weekday);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getShortWeekdays(count);
    // ICU's list starts with an empty entry, so Sunday (1) is at index 1.
    if (!names || weekday < 1 || weekday >= count) return std::to_string(weekday);
    const int index = weekday;
    return utf8(names[index]);
}

std::string formatDate(const ScheduleCalendar& calendar, WallTime date) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("d MMM HH:mm"), icu::Locale(calendar.locale.c_str()), status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString text;
    format.format(toUDate(date), text);
    return utf8(text);
}

// An integer member that fits an int; none otherwise.
std::optional<int> intMember(const Json::Value& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(value);
    }
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<WallTime> dateValue(const Json::Value& value) {
    if (!value.is_number()) return std::nullopt;
    return Json::fromReferenceSeconds(value.get<double>());
}

Json::Value dateJSON(WallTime date) { return Json::toReferenceSeconds(date); }

}  // namespace

// ---- Small value types ----

ScheduleCalendar ScheduleCalendar::current() {
    ScheduleCalendar calendar;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    calendar.timeZone = utf8(id);
    calendar.locale = icu::Locale::getDefault().getName();
    return calendar;
}

std::string_view rawValue(ExportLength length) { return length == ExportLength::musicEnd ? "musicEnd" : "projectEnd"; }

std::optional<ExportLength> exportLengthFromRawValue(std::string_view raw) {
    if (raw == "musicEnd") return ExportLength::musicEnd;
    if (raw == "projectEnd") return ExportLength::projectEnd;
    return std::nullopt;
}

void apply(ExportLength length, DeliverySpec& spec) {
    spec.alignToProjectLength = true;
    spec.endAtMusic = length == ExportLength::musicEnd;
}

std::string_view rawValue(CloudDestination destination) {
    return destination == CloudDestination::dropbox ? "dropbox" : "googleDrive";
}

std::optional<CloudDestination> cloudDestinationFromRawValue(std::string_view raw) {
    if (raw == "dropbox") return CloudDestination::dropbox;
    if (raw == "googleDrive") return CloudDestination::googleDrive;
    return std::nullopt;
}

std::string_view title(CloudDestination destination) {
    return destination == CloudDestination::dropbox ? "Dropbox" : "Google Drive";
}

std::optional<std::string> canonicalUUID(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            out += c;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// ---- The rule ----

std::optional<WallTime> ExportSchedule::Repeat::nextDate(WallTime after, const ScheduleCalendar& calendar) const {
    if (const auto* once = std::get_if<Once>(&rule)) {
        if (once->date > after) return once->date;
        return std::nullopt;
    }
    const auto* daily = std::get_if<Daily>(&rule);
    const auto* weekly = std::get_if<Weekly>(&rule);
    if (!daily && !weekly) return std::nullopt;
    const int hour = daily ? daily->hour : weekly->hour;
    const int minute = daily ? daily->minute : weekly->minute;
    if (!validTime(hour, minute)) return std::nullopt;
    auto cal = makeCalendar(calendar);
    if (!cal) return std::nullopt;
    const auto day = dayOf(*cal, after);
    if (!day) return std::nullopt;
    if (daily) return firstAfter(*cal, *day, 0, 1, hour, minute, after);
    std::optional<WallTime> best;
    for (const int weekday : realWeekdays(weekly->weekdays)) {
        const int offset = ((weekday - day->weekday) % 7 + 7) % 7;
        const auto next = firstAfter(*cal, *day, offset, 7, hour, minute, after);
        if (next && (!best || *next < *best)) best = next;
    }
    return best;
}

std::string ExportSchedule::Repeat::describe(const ScheduleCalendar& calendar) const {
    if (const auto* daily = std::get_if<Daily>(&rule)) return "every day at " + clockText(daily->hour, daily->minute);
    if (const auto* weekly = std::get_if<Weekly>(&rule)) {
        auto days = realWeekdays(weekly->weekdays);
        // Monday first: 2, 3, 4, 5, 6, 7, 1.
        std::ranges::stable_sort(days, {}, [](int w) { return (w + 5) % 7; });
        std::string list;
        if (days.size() == 7) {
            list = "every day";
        } else if (days.empty()) {
            list = "no day";
        } else {
            for (const int w : days) {
                if (!list.empty()) list += ", ";
                list += weekdayName(calendar, w);
            }
        }
        return list + " at " + clockText(weekly->hour, weekly->minute);
    }
    if (std::holds_alternative<Away>(rule)) return "when you step away";
    if (std::holds_alternative<OnClose>(rule)) return "each project you close";
    return "once, " + formatDate(calendar, std::get<Once>(rule).date);
}

Json::Value ExportSchedule::Repeat::toJSON() const {
    return std::visit(
        [](const auto& r) -> Json::Value {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Once>) return Json::enumCase("once", {dateJSON(r.date)});
            if constexpr (std::is_same_v<T, Away>) return Json::enumCase("away", {dateJSON(r.date)});
            if constexpr (std::is_same_v<T, OnClose>) return Json::enumCase("onClose");
            if constexpr (std::is_same_v<T, Daily>)
                return Json::Value{{"daily", {{"hour", r.hour}, {"minute", r.minute}}}};
            if constexpr (std::is_same_v<T, Weekly>) {
                Json::Value days = Json::Value::array();
                for (const int w : r.weekdays) days.push_back(w);
                return Json::Value{{"weekly", {{"weekdays", days}, {"hour", r.hour}, {"minute", r.minute}}}};
            }
        },
        rule);
}

std::expected<ExportSchedule::Repeat, std::string> ExportSchedule::Repeat::decode(const Json::Value& json) {
    if (!json.is_object()) return std::unexpected("The rule is not an object.");
    static constexpr std::array<const char*, 5> names{"once", "daily", "weekly", "away", "onClose"};
    const char* found = nullptr;
    int count = 0;
    for (const char* name : names)
        if (json.contains(name)) {
            found = name;
            ++count;
        }
    if (count != 1) return std::unexpected(kKeyCountProblem);
    const std::string_view kind = found;
    const Json::Value& payload = json.at(found);
    if (!payload.is_object()) return std::unexpected(fmt::format("The payload of \"{}\" is not an object.", kind));
    if (kind == "onClose") return Repeat{OnClose{}};
    if (kind == "once" || kind == "away") {
        const auto it = payload.find("_0");
        const auto date = it == payload.end() ? std::nullopt : dateValue(*it);
        if (!date) return std::unexpected(fmt::format("The date of \"{}\" is missing or not a number.", kind));
        if (kind == "once") return Repeat{Once{*date}};
        return Repeat{Away{*date}};
    }
    const auto hour = intMember(payload, "hour");
    const auto minute = intMember(payload, "minute");
    if (!hour || !minute) return std::unexpected("The hour or minute is missing or not an integer.");
    if (kind == "daily") return Repeat{Daily{*hour, *minute}};
    const auto days = payload.find("weekdays");
    if (days == payload.end() || !days->is_array()) return std::unexpected("The weekdays are missing.");
    Weekly weekly{{}, *hour, *minute};
    for (const auto& day : *days) {
        if (!day.is_number_integer()) return std::unexpected("A weekday is not an integer.");
        const auto number = day.is_number_unsigned() ? std::min<std::uint64_t>(day.get<std::uint64_t>(), 1000)
                                                     : std::clamp<std::int64_t>(day.get<std::int64_t>(), -1000, 1000);
        weekly.weekdays.insert(static_cast<int>(number));
    }
    return Repeat{weekly};
}

// ---- The schedule ----

Json::Value ExportSchedule::toJSON() const {
    Json::Value json = Json::Value::object();
    json["id"] = id;
    json["name"] = name;
    Json::Value urls = Json::Value::array();
    for (const auto& project : projects) urls.push_back(FileURL::text(project));
    json["projects"] = urls;
    json["target"] = target;
    json["when"] = when.toJSON();
    json["enabled"] = enabled;
    if (lastRun) json["lastRun"] = dateJSON(*lastRun);
    if (sendTo) json["sendTo"] = std::string(rawValue(*sendTo));
    if (output) json["output"] = std::string(ExportRun::rawValue(*output));
    if (length) json["length"] = std::string(rawValue(*length));
    return json;
}

std::expected<ExportSchedule, std::string> ExportSchedule::decode(const Json::Value& json) {
    using Fail = std::unexpected<std::string>;
    if (!json.is_object()) return Fail("A schedule is not an object.");
    const auto member = [&](const char* key) -> const Json::Value* {
        const auto it = json.find(key);
        return it == json.end() ? nullptr : &*it;
    };
    const auto* id = member("id");
    const auto uuid = id && id->is_string() ? canonicalUUID(id->get_ref<const std::string&>()) : std::nullopt;
    if (!uuid) return Fail("The schedule's id is missing or not a UUID.");
    const auto* name = member("name");
    if (!name || !name->is_string()) return Fail("The schedule's name is missing.");
    const auto* projects = member("projects");
    if (!projects || !projects->is_array()) return Fail("The schedule's projects are missing.");
    std::vector<std::filesystem::path> paths;
    for (const auto& url : *projects) {
        const auto path = url.is_string() ? FileURL::path(url.get_ref<const std::string&>()) : std::nullopt;
        if (!path) return Fail("A project is not a file URL.");
        paths.push_back(*path);
    }
    const auto* target = member("target");
    const auto deliveryTarget =
        target && target->is_string() ? DeliveryTarget::fromRawValue(target->get_ref<const std::string&>()) : std::nullopt;
    if (!deliveryTarget) return Fail("The schedule's target is missing or unknown.");
    const auto* when = member("when");
    if (!when) return Fail("The schedule's rule is missing.");
    auto rule = Repeat::decode(*when);
    if (!rule) return Fail(rule.error());
    const auto* enabled = member("enabled");
    if (!enabled || !enabled->is_boolean()) return Fail("The schedule's enabled switch is missing.");

    ExportSchedule schedule{*uuid,    name->get<std::string>(), std::move(paths), *deliveryTarget, std::move(*rule),
                            enabled->get<bool>(), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Optional members: absent or null is none; anything else must read.
    const auto optional = [&](const char* key) -> const Json::Value* {
        const auto* value = member(key);
        return value && !value->is_null() ? value : nullptr;
    };
    if (const auto* lastRun = optional("lastRun")) {
        schedule.lastRun = dateValue(*lastRun);
        if (!schedule.lastRun) return Fail("The last run is not a date.");
    }
    const auto rawString = [](const Json::Value& value) -> std::string_view {
        return value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : std::string_view("\x01");
    };
    if (const auto* sendTo = optional("sendTo")) {
        schedule.sendTo = cloudDestinationFromRawValue(rawString(*sendTo));
        if (!schedule.sendTo) return Fail("The cloud service is unknown.");
    }
    if (const auto* output = optional("output")) {
        schedule.output = ExportRun::outputFromRawValue(rawString(*output));
        if (!schedule.output) return Fail("The output is unknown.");
    }
    if (const auto* length = optional("length")) {
        schedule.length = exportLengthFromRawValue(rawString(*length));
        if (!schedule.length) return Fail("The length is unknown.");
    }
    return schedule;
}

// ---- The stored list ----

namespace ExportSchedules {

Json::Value encode(const std::vector<ExportSchedule>& schedules) {
    Json::Value list = Json::Value::array();
    for (const auto& schedule : schedules) list.push_back(schedule.toJSON());
    return list;
}

std::expected<std::vector<ExportSchedule>, std::string> decode(const Json::Value& json) {
    if (!json.is_array()) return std::unexpected("The schedules are not a list.");
    std::vector<ExportSchedule> schedules;
    for (const auto& element : json) {
        auto schedule = ExportSchedule::decode(element);
        if (!schedule) return std::unexpected(schedule.error());
        schedules.push_back(std::move(*schedule));
    }
    return schedules;
}

std::vector<ExportSchedule> load(const SettingsStore& store) {
    const auto stored = store.value(settingsKey);
    if (!stored) return {};
    auto schedules = decode(*stored);
    return schedules ? std::move(*schedules) : std::vector<ExportSchedule>{};
}

Files::Status save(const std::vector<ExportSchedule>& schedules, SettingsStore& store) {
    return store.setValue(settingsKey, encode(schedules));
}

}  // namespace ExportSchedules

// ---- The clock ----

namespace ExportScheduleClock {

std::optional<WallTime> latestSlot(const ExportSchedule& schedule, WallTime now, const ScheduleCalendar& calendar) {
    const auto& rule = schedule.when.rule;
    if (const auto* once = std::get_if<ExportSchedule::Repeat::Once>(&rule))
        return once->date <= now ? std::optional(once->date) : std::nullopt;
    if (const auto* away = std::get_if<ExportSchedule::Repeat::Away>(&rule))
        return away->date <= now ? std::optional(away->date) : std::nullopt;
    if (std::holds_alternative<ExportSchedule::Repeat::OnClose>(rule)) return now;
    // One second more than the window, so a slot exactly at its edge is seen.
    auto cursor = now - std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds(21'601));
    std::optional<WallTime> best;
    while (true) {
        const auto next = schedule.when.nextDate(cursor, calendar);
        if (!next || *next > now || *next <= cursor) break;
        best = next;
        cursor = *next;
    }
    return best;
}

std::optional<WallTime> dueSlot(const ExportSchedule& schedule, WallTime now, const ScheduleCalendar& calendar) {
    if (!schedule.enabled || schedule.projects.empty()) return std::nullopt;
    const auto slot = latestSlot(schedule, now, calendar);
    if (!slot) return std::nullopt;
    const auto& rule = schedule.when.rule;
    if (std::holds_alternative<ExportSchedule::Repeat::OnClose>(rule)) return slot;
    if (!std::holds_alternative<ExportSchedule::Repeat::Away>(rule) &&
        platform::Seconds(now - *slot).count() > missedRunWindow)
        return std::nullopt;
    if (!schedule.lastRun || *schedule.lastRun < *slot) return slot;
    return std::nullopt;
}

}  // namespace ExportScheduleClock

}  // namespace tavrel
