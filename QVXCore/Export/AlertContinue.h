#pragma once

#include <cstdint>

namespace tavrel {

// Logic's "Alert Collector" window while a project opens, answered by the
// same rules as every other question a drive meets (DAWQuestion): its
// Continue is pressed only when those rules choose Continue for what the
// alert says. An alert that proposes a change, or says nothing readable, is
// left for the user.
namespace AlertContinue {

// The number of presses that took (-25204, the alert closing before it
// answers, counts as taken).
int pressWhereSafe(int32_t pid);

}  // namespace AlertContinue
}  // namespace tavrel
