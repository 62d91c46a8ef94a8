#pragma once

#include "Platform/System/Clock.h"

#include <string>

namespace tavrel::DeliveryDate {

// The date and time as the reports print it: the user's locale (ICU's
// default) with the medium date style and the short time style, in the
// default time zone. Empty when ICU cannot format it.
std::string text(platform::WallTime time);

}  // namespace tavrel::DeliveryDate
