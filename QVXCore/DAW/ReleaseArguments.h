#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::ReleaseArguments {

// The exit status of a refused command line.
inline constexpr int refusedStatus = 64;

// The "--" flags a release build admits: "--render-icon" alone.
const std::set<std::string, std::less<>>& allowed();

// The first argument after the program's path (element 0) that begins with
// "--" and is not allowed; none when there is none. Single-dash options,
// values and paths never trip it.
std::optional<std::string> firstRefused(const std::vector<std::string>& arguments);

// Writes "<argument> is not available in this build." and a line break to
// `err` in one write and gives the exit status to end with.
int refuse(std::string_view argument, std::ostream& err);

}  // namespace tavrel::ReleaseArguments
