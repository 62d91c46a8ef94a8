#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavrel {

// Lines the tidy leaves in the system log (syslog(3)); tests read them
// through a writer of their own.
namespace TidyLog {

using Writer = std::function<void(std::string_view line)>;

void write(std::string_view line);
// Replaces syslog for the process; an empty writer puts syslog back.
void setWriter(Writer writer);

}  // namespace TidyLog
}  // namespace tavrel
