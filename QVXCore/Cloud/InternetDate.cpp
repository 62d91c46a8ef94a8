#include "QVXCore/Cloud/InternetDate.h"

#include <chrono>
#include <cstdint>

namespace tavrel::InternetDate {

namespace {

struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool digits(std::size_t count, int& out) {
        if (text.size() - at < count) return false;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        at += count;
        out = value;
        return true;
    }
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
};

std::optional<platform::WallTime> parse(std::string_view text, bool fraction);

}  // namespace

std::optional<platform::WallTime> read(std::string_view text) { return parse(text, true); }
std::optional<platform::WallTime> readWhole(std::string_view text) { return parse(text, false); }

namespace {

std::optional<platform::WallTime> parse(std::string_view text, bool fraction) {
    Cursor cursor{text};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!cursor.digits(4, year) || !cursor.literal('-') || !cursor.digits(2, month) || !cursor.literal('-') ||
        !cursor.digits(2, day) || !cursor.literal('T') || !cursor.digits(2, hour) || !cursor.literal(':') ||
        !cursor.digits(2, minute) || !cursor.literal(':') || !cursor.digits(2, second))
        return std::nullopt;
    if (fraction != cursor.literal('.')) return std::nullopt;
    // The fraction: at least one digit; nanoseconds are as fine as it goes.
    std::int64_t fractionNanos = 0;
    std::size_t fractionDigits = 0;
    while (cursor.at < text.size() && text[cursor.at] >= '0' && text[cursor.at] <= '9') {
        if (fractionDigits < 9) fractionNanos = fractionNanos * 10 + (text[cursor.at] - '0');
        ++fractionDigits;
        ++cursor.at;
    }
    if (fraction && fractionDigits == 0) return std::nullopt;
    for (std::size_t i = fractionDigits; i < 9; ++i) fractionNanos *= 10;

    int offsetMinutes = 0;
    if (cursor.literal('Z')) {
        offsetMinutes = 0;
    } else if (cursor.at < text.size() && (text[cursor.at] == '+' || text[cursor.at] == '-')) {
        const int sign = text[cursor.at] == '-' ? -1 : 1;
        ++cursor.at;
        int offsetHours = 0, offsetRest = 0;
        if (!cursor.digits(2, offsetHours) || !cursor.literal(':') || !cursor.digits(2, offsetRest) ||
            offsetHours > 23 || offsetRest > 59)
            return std::nullopt;
        offsetMinutes = sign * (offsetHours * 60 + offsetRest);
    } else {
        return std::nullopt;
    }
    if (cursor.at != text.size()) return std::nullopt;

    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::chrono::sys_seconds local = std::chrono::sys_days(date) + std::chrono::hours(hour) +
                                           std::chrono::minutes(minute) + std::chrono::seconds(second) -
                                           std::chrono::minutes(offsetMinutes);
    // The clock reaches only some centuries either side of 1970.
    using namespace std::chrono;
    const auto latest = floor<seconds>(platform::WallTime::max()) - seconds(1);
    const auto earliest = ceil<seconds>(platform::WallTime::min()) + seconds(1);
    if (local.time_since_epoch() > latest.time_since_epoch() || local.time_since_epoch() < earliest.time_since_epoch())
        return std::nullopt;
    return time_point_cast<platform::WallTime::duration>(local) +
           duration_cast<platform::WallTime::duration>(nanoseconds(fractionNanos));
}

}  // namespace

}  // namespace tavrel::InternetDate
