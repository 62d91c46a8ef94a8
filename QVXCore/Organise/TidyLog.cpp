#include "QVXCore/Organise/TidyLog.h"

#include <mutex>
#include <string>
#include <syslog.h>

namespace tavrel::TidyLog {
namespace {

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}
Writer& writer() {
    static Writer current;
    return current;
}

}  // namespace

void write(std::string_view line) {
    Writer current;
    {
        std::lock_guard guard(lock());
        current = writer();
    }
    if (current) {
        current(line);
        return;
    }
    const std::string text(line);
    syslog(LOG_NOTICE, "%s", text.c_str());
}

void setWriter(Writer w) {
    std::lock_guard guard(lock());
    writer() = std::move(w);
}

}  // namespace tavrel::TidyLog
