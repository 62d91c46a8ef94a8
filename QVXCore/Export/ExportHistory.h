#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::ExportRun {
struct SessionOutcome;
}

// The past export runs, newest first, kept in "export-history.json" in the
// project's support folder.
namespace tavrel::ExportHistory {

inline constexpr std::size_t limit = 200;
inline constexpr std::string_view fileName = "export-history.json";
// Where a file that could not be read is kept before it is saved over.
inline constexpr std::string_view unreadableSuffix = ".unreadable";

struct Project {
    std::string name;
    bool exported = false;  // went through every step
    std::optional<std::filesystem::path> folder;  // where its files went
    long long notes = 0;  // warnings noted for it
    long long files = 0;  // files it produced

    Project() = default;
    Project(std::string name, bool exported, std::optional<std::filesystem::path> folder, long long notes = 0,
            long long files = 0)
        : name(std::move(name)), exported(exported), folder(std::move(folder)), notes(notes), files(files) {}

    bool operator==(const Project&) const = default;

    static Project fromOutcome(const ExportRun::SessionOutcome& outcome);
    // The HTML report for the folder, else the Markdown one; none without.
    std::optional<std::filesystem::path> deliveryReport() const;
};

struct Entry {
    platform::WallTime date;
    std::string daw;  // "Logic", "Live", "Pro Tools"
    std::vector<Project> projects;  // in run order
    bool stopped = false;           // some planned projects were not attempted
    std::string id;                 // upper-case UUID

    Entry() = default;
    Entry(platform::WallTime date, std::string daw, std::vector<Project> projects, bool stopped = false,
          std::string id = {});

    bool operator==(const Entry&) const = default;

    static Entry fromRun(const std::vector<ExportRun::SessionOutcome>& sessions,
                         const std::vector<std::filesystem::path>& notAttempted, std::string daw,
                         platform::WallTime date);
    // "Song · exported · 2 notes · stopped".
    std::string summary() const;
};

struct History {
    std::vector<Entry> entries;  // newest first

    // At the front; the oldest beyond the limit go.
    void add(Entry entry);
    bool operator==(const History&) const = default;
};

// Compact JSON; ISO 8601 dates in UTC without fractions.
std::string encode(const History& history);
// None when anything required is missing or of the wrong kind.
std::optional<History> decode(std::string_view bytes);

// Empty on any failure.
History load(const std::filesystem::path& file);
// Atomic; a file there that cannot be read is first moved aside once to
// "<name>.unreadable", so one bad entry never costs the whole history.
Files::Status save(const std::filesystem::path& file, const History& history);

// Places::projectSupport()/"export-history.json".
std::filesystem::path defaultFile();
// The history the application keeps: empty and never read in check mode.
History loadDefault();
// Never written in check mode.
Files::Status saveDefault(const History& history);

}  // namespace tavrel::ExportHistory
