#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Json.h"

// Song files and the song drive keep dates as seconds since 1970 (UTC).
namespace tavrel::UnixTime {

inline constexpr double referenceOffset = 978307200.0;  // 1970 to 2001

inline double seconds(platform::WallTime date) { return Json::toReferenceSeconds(date) + referenceOffset; }
// Clamped to what the clock holds; NaN is 1970.
inline platform::WallTime date(double seconds) {
    if (seconds != seconds) seconds = 0;
    return Json::fromReferenceSeconds(seconds - referenceOffset);
}

}  // namespace tavrel::UnixTime
