#include "QVXCore/Backup/BackupTimeline.h"

#include <fmt/format.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace tavrel {

namespace {

using platform::WallTime;

UDate toUDate(WallTime time) {
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

WallTime fromUDate(UDate date) {
    return WallTime{} + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double, std::milli>(date));
}

std::unique_ptr<icu::GregorianCalendar> calendarAt(const BackupCalendar& calendar, WallTime time) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
    auto result = std::make_unique<icu::GregorianCalendar>(zone, status);  // adopts the zone
    if (U_FAILURE(status)) return nullptr;
    result->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(calendar.firstWeekday >= 1 && calendar.firstWeekday <= 7
                                                                   ? calendar.firstWeekday
                                                                   : 1));
    result->setTime(toUDate(time), status);
    if (U_FAILURE(status)) return nullptr;
    return result;
}

int field(icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    const int value = calendar.get(which, status);
    return U_FAILURE(status) ? 0 : value;
}

WallTime timeOf(icu::Calendar& calendar, WallTime fallback) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate date = calendar.getTime(status);
    return U_FAILURE(status) ? fallback : fromUDate(date);
}

}  // namespace

BackupCalendar BackupCalendar::current() {
    BackupCalendar calendar;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    id.toUTF8String(calendar.timeZone);
    return calendar;
}

BackupCalendar::Fields BackupCalendar::fields(WallTime time) const {
    auto calendar = calendarAt(*this, time);
    if (!calendar) return {};
    return {field(*calendar, UCAL_YEAR), field(*calendar, UCAL_MONTH) + 1, field(*calendar, UCAL_DATE),
            field(*calendar, UCAL_HOUR_OF_DAY), field(*calendar, UCAL_MINUTE)};
}

WallTime BackupCalendar::startOfHour(WallTime time) const {
    auto calendar = calendarAt(*this, time);
    if (!calendar) return time;
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    return timeOf(*calendar, time);
}

WallTime BackupCalendar::startOfDay(WallTime time) const {
    auto calendar = calendarAt(*this, time);
    if (!calendar) return time;
    const int year = field(*calendar, UCAL_YEAR), month = field(*calendar, UCAL_MONTH), day = field(*calendar, UCAL_DATE);
    calendar->clear();
    calendar->set(year, month, day, 0, 0, 0);
    return timeOf(*calendar, time);
}

WallTime BackupCalendar::startOfWeek(WallTime time) const {
    auto calendar = calendarAt(*this, startOfDay(time));
    if (!calendar) return startOfDay(time);
    const int back = (field(*calendar, UCAL_DAY_OF_WEEK) - calendar->getFirstDayOfWeek() + 7) % 7;
    return startOfDay(addingDays(startOfDay(time), -back));
}

WallTime BackupCalendar::addingDays(WallTime time, int days) const {
    auto calendar = calendarAt(*this, time);
    if (!calendar) return time;
    UErrorCode status = U_ZERO_ERROR;
    calendar->add(UCAL_DATE, days, status);
    return U_FAILURE(status) ? time : timeOf(*calendar, time);
}

namespace BackupTimeline {

std::string key(Span span, WallTime start, const BackupCalendar& calendar) {
    const auto f = calendar.fields(start);
    const std::string date = fmt::format("{:04d}-{:02d}-{:02d}", f.year, f.month, f.day);
    switch (span) {
    case Span::hour: return fmt::format("h{}T{:02d}", date, f.hour);
    case Span::day: return "d" + date;
    case Span::week: break;
    }
    return "w" + date;
}

std::pair<Span, WallTime> placement(WallTime date, WallTime now, const BackupCalendar& calendar) {
    const WallTime today = calendar.startOfDay(now);
    const WallTime cutOff = calendar.addingDays(today, -30);
    if (date >= today) return {Span::hour, calendar.startOfHour(date)};
    if (date >= cutOff) return {Span::day, calendar.startOfDay(date)};
    return {Span::week, calendar.startOfWeek(date)};
}

}  // namespace BackupTimeline

namespace BackupSchedule {

std::optional<WallTime> nextBackup(std::optional<WallTime> lastChange, std::optional<WallTime> lastBackup) {
    if (!lastChange) return std::nullopt;
    if (lastBackup && *lastBackup >= *lastChange) return std::nullopt;
    const auto after = [](WallTime t, platform::Seconds s) {
        return t + std::chrono::duration_cast<WallTime::duration>(s);
    };
    const WallTime candidate = after(*lastChange, quietPeriod);
    if (!lastBackup) return candidate;
    return std::max(candidate, after(*lastBackup, minimumGap));
}

}  // namespace BackupSchedule
}  // namespace tavrel
