#pragma once

#include "Platform/System/Clock.h"

#include <optional>
#include <string_view>

// Internet dates with fractional seconds, as Drive writes "modifiedTime".
namespace tavrel::InternetDate {

// "2024-05-01T10:20:30.123Z" or with an offset ("+02:00"): a date, a "T", the
// time with at least one digit of fraction, then "Z" or ±hh:mm; nothing
// before or after. Calendar-checked (no 31 April, 29 February only in leap
// years, no second 60). Anything else is none.
std::optional<platform::WallTime> read(std::string_view text);

// The same without a fraction, as Dropbox writes "server_modified":
// "2015-05-12T15:50:38Z". A fraction makes it none.
std::optional<platform::WallTime> readWhole(std::string_view text);

}  // namespace tavrel::InternetDate
