#include "QVXCore/Logic/RenameAuditLog.h"

#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <random>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;
using Ordered = nlohmann::ordered_json;

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

std::string lostLine(const fs::path& url, std::string_view why) {
    return fmt::format("The audit log \u201C{}\u201D did not get its line: {}.", url.filename().string(), why);
}

// A text member, none when absent or null; fails on another type.
bool optionalText(const nlohmann::json& object, const char* key, std::optional<std::string>& into) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    into = it->get<std::string>();
    return true;
}

std::optional<int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(n);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d != static_cast<double>(static_cast<int64_t>(d))) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Writes all of `bytes`; 0 or the error.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

enum class Created { yes, alreadyThere, failed };

// The first line becomes the whole file at once: written aside, then linked
// into place only if no file has appeared there meanwhile, so a log another
// writer created first is never replaced.
Created createWithLine(const fs::path& url, std::string_view line, std::string& problem) {
    std::error_code ignored;
    fs::create_directories(url.parent_path(), ignored);
    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path aside =
        url.parent_path() / fmt::format(".{}.{}-{:012x}.tmp", url.filename().string(), ::getpid(), random() & 0xffffffffffffULL);

    FileDescriptor file(::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        problem = reason(errno);
        return Created::failed;
    }
    int error = writeAll(file.get(), line);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (const int closed = file.close(); error == 0) error = closed;
    if (error == 0 && ::link(aside.c_str(), url.c_str()) != 0) error = errno;
    ::unlink(aside.c_str());
    if (error == EEXIST) return Created::alreadyThere;
    if (error != 0) {
        problem = reason(error);
        return Created::failed;
    }
    return Created::yes;
}

enum class Appended { yes, missing, failed };

// One append-mode write of the whole line under an exclusive lock: other
// writers, in this process or another, wait for the lock. A line that did
// not go out whole is cut off again, so it cannot glue itself to the next.
Appended appendLine(const fs::path& url, std::string_view line, std::string& problem) {
    FileDescriptor file(::open(url.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return Appended::missing;
        problem = reason(errno);
        return Appended::failed;
    }
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        problem = reason(errno);
        return Appended::failed;
    }
    struct stat before {};
    const bool sized = ::fstat(file.get(), &before) == 0 && S_ISREG(before.st_mode);
    int error = writeAll(file.get(), line);
    if (error != 0 && sized) (void)::ftruncate(file.get(), before.st_size);
    if (const int closed = file.close(); error == 0) error = closed;
    if (error != 0) {
        problem = reason(error);
        return Appended::failed;
    }
    return Appended::yes;
}

}  // namespace

// --- AuditEntry ------------------------------------------------------------

std::string AuditEntry::jsonLine() const {
    Ordered object;
    object["timestamp"] = AuditLog::isoTimestamp(timestamp);
    if (projectName) object["projectName"] = *projectName;
    object["trackNumber"] = trackNumber;
    object["before"] = before;
    object["after"] = after;
    object["verified"] = verified;
    if (note) object["note"] = *note;
    const auto compact = object.dump(-1, ' ', false, Ordered::error_handler_t::replace);
    // A slash is written "\/", as the log has always had it. Outside strings
    // JSON holds no slash, so every one here sits inside a string.
    std::string line;
    line.reserve(compact.size() + 8);
    for (char c : compact) {
        if (c == '/') line += '\\';
        line += c;
    }
    return line;
}

std::optional<AuditEntry> AuditEntry::fromJsonLine(std::string_view line) {
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;

    auto text = [&](const char* key) -> const nlohmann::json* {
        auto it = parsed.find(key);
        return it != parsed.end() && it->is_string() ? &*it : nullptr;
    };
    const auto* stamp = text("timestamp");
    const auto* before = text("before");
    const auto* after = text("after");
    auto number = parsed.find("trackNumber");
    auto verified = parsed.find("verified");
    if (!stamp || !before || !after || number == parsed.end() || verified == parsed.end() || !verified->is_boolean())
        return std::nullopt;

    AuditEntry entry;
    auto time = AuditLog::parseTimestamp(stamp->get_ref<const std::string&>());
    auto track = wholeNumber(*number);
    if (!time || !track) return std::nullopt;
    entry.timestamp = *time;
    entry.trackNumber = *track;
    entry.before = before->get<std::string>();
    entry.after = after->get<std::string>();
    entry.verified = verified->get<bool>();
    if (!optionalText(parsed, "projectName", entry.projectName) || !optionalText(parsed, "note", entry.note))
        return std::nullopt;
    return entry;
}

std::ostream& operator<<(std::ostream& out, const AuditEntry& entry) { return out << entry.jsonLine(); }

// --- AuditLog --------------------------------------------------------------

AuditLog::AuditLog(std::optional<fs::path> location)
    : url_(location ? std::move(*location) : defaultLocation()),
      queue_(std::make_unique<SerialQueue>(std::string(queueLabel))) {}

AuditLog::~AuditLog() = default;

fs::path AuditLog::defaultLocation() {
    fs::path folder = Places::projectSupport();
    if (folder.empty()) folder = Places::temporaryFolder() / "Harrowdesk";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder / fileName;
}

template <class F>
auto AuditLog::onQueue(F&& job) const -> decltype(job()) {
    // A job of this log's own queue would wait for itself.
    if (queue_->isCurrent()) return job();
    return queue_->sync(std::forward<F>(job));
}

Files::Status AuditLog::append(const AuditEntry& entry) const {
    return onQueue([&]() -> Files::Status {
        std::string line;
        try {
            line = entry.jsonLine();
        } catch (const std::exception& error) {
            return std::unexpected(lostLine(url_, error.what()));
        }
        line += '\n';

        std::string problem;
        // At most twice round: the file may appear, or vanish, between the
        // two ways of writing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            switch (appendLine(url_, line, problem)) {
                case Appended::yes: return {};
                case Appended::failed: return std::unexpected(lostLine(url_, problem));
                case Appended::missing: break;
            }
            switch (createWithLine(url_, line, problem)) {
                case Created::yes: return {};
                case Created::failed: return std::unexpected(lostLine(url_, problem));
                case Created::alreadyThere: break;
            }
        }
        return std::unexpected(lostLine(url_, "the file kept appearing and disappearing"));
    });
}

std::vector<AuditEntry> AuditLog::recent(std::size_t count) const {
    return onQueue([&] {
        std::vector<AuditEntry> entries;
        const auto text = Files::read(url_);
        if (!text || !Text::isValidUTF8(*text)) return entries;

        std::vector<std::string_view> lines;
        std::string_view rest = *text;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const auto line = rest.substr(0, end);
            if (!line.empty()) lines.push_back(line);
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        const std::size_t first = lines.size() > count ? lines.size() - count : 0;
        for (std::size_t i = first; i < lines.size(); ++i)
            if (auto entry = AuditEntry::fromJsonLine(lines[i])) entries.push_back(std::move(*entry));
        return entries;
    });
}

std::string AuditLog::isoTimestamp(platform::WallTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::optional<platform::WallTime> AuditLog::parseTimestamp(std::string_view text) {
    static const Text::Regex form(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|([+-])([0-9]{2}):([0-9]{2}))");
    if (!form.fullMatch(text)) return std::nullopt;
    const auto match = form.search(text);
    if (!match) return std::nullopt;
    auto field = [&](std::size_t i) { return std::stoi(*match->groups[i]); };

    std::tm parts{};
    parts.tm_year = field(1) - 1900;
    parts.tm_mon = field(2) - 1;
    parts.tm_mday = field(3);
    parts.tm_hour = field(4);
    parts.tm_min = field(5);
    parts.tm_sec = field(6);
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 59)
        return std::nullopt;
    std::tm normalised = parts;
    const std::time_t t = timegm(&normalised);
    // A day the month does not have comes back moved into the next month.
    if (normalised.tm_mday != parts.tm_mday || normalised.tm_mon != parts.tm_mon) return std::nullopt;

    long offset = 0;
    if (*match->groups[7] != "Z") {
        const int hours = field(9), minutes = field(10);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 60L + minutes) * 60L * (*match->groups[8] == "-" ? -1 : 1);
    }
    // The clock counts nanoseconds in 64 bits: only about 1678 to 2261 fit.
    using Clock = std::chrono::system_clock;
    constexpr auto earliest = std::chrono::ceil<std::chrono::seconds>(Clock::time_point::min().time_since_epoch());
    constexpr auto latest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::max().time_since_epoch());
    const long long seconds = static_cast<long long>(t) - offset;
    if (seconds < earliest.count() || seconds > latest.count()) return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)));
}

}  // namespace tavrel
