#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class SerialQueue;

// One line of the rename audit log.
struct AuditEntry {
    platform::WallTime timestamp;            // written in UTC, whole seconds
    std::optional<std::string> projectName;  // key left out when absent
    int64_t trackNumber = 0;
    std::string before;
    std::string after;                       // "(unchanged)" when nothing new was written
    bool verified = false;                   // the change was reported as made
    std::optional<std::string> note;         // key left out when absent

    // The text writers put in `after` when the change left no new name.
    static constexpr std::string_view unchanged = "(unchanged)";

    // One compact JSON object, keys in field order, "/" written as "\/", no
    // line feed.
    std::string jsonLine() const;
    // None for bad JSON, a missing or mistyped required key, or a timestamp
    // that is not an internet date-time with whole seconds. Unknown keys are
    // ignored.
    static std::optional<AuditEntry> fromJsonLine(std::string_view line);

    bool operator==(const AuditEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AuditEntry& entry);

// The append-only audit log of renames and other session changes: one JSON
// object per line in "renames.jsonl". Each instance serialises its own reads
// and writes on its queue "qvx.auditlog"; every line goes out in one
// append-mode write under an exclusive file lock, so writers in other
// instances or processes never split or interleave a line either.
class AuditLog {
public:
    static constexpr std::string_view fileName = "renames.jsonl";
    static constexpr std::string_view queueLabel = "qvx.auditlog";

    // Without a location, "renames.jsonl" in the project's support folder,
    // which is created (a failure is ignored).
    explicit AuditLog(std::optional<std::filesystem::path> location = std::nullopt);
    ~AuditLog();
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    static std::filesystem::path defaultLocation();
    const std::filesystem::path& url() const { return url_; }

    // Writes the entry as one line and returns once it is written or lost.
    // A lost line is reported with a sentence; it never affects the file's
    // other lines, and an existing log is never replaced.
    Files::Status append(const AuditEntry& entry) const;

    // The last entries of the file, at most `count`, oldest first. Lines that
    // do not decode are skipped; a missing or non-UTF-8 file reads as none.
    std::vector<AuditEntry> recent(std::size_t count) const;

    // "2026-12-16T10:48:00Z" (fractions of a second dropped).
    static std::string isoTimestamp(platform::WallTime time);
    // An internet date-time with whole seconds and "Z" or an offset such as
    // "+01:00"; none for anything else (fractions of a second included).
    static std::optional<platform::WallTime> parseTimestamp(std::string_view text);

private:
    template <class F>
    auto onQueue(F&& job) const -> decltype(job());

    std::filesystem::path url_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tavrel
