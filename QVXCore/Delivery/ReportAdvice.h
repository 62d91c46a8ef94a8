#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::ReportAdvice {

// One plain sentence on what to do about a failed check, chosen from the
// check's name; none for a passed check or a name no rule knows.
std::optional<std::string> advice(std::string_view checkName, bool passed);

}  // namespace tavrel::ReportAdvice
