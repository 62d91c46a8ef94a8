#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// The records of the backup service under "v1/drive/backups". Dates are
// seconds since 1970.
namespace BackupServer {

// A reply that is not the record asked for.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Session {
    std::string id;
    std::string project_key;
    std::string name;
    std::string daw;
    double created_at = 0;
    double updated_at = 0;
    std::int64_t snapshots = 0;
    std::optional<double> last_at;
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    std::optional<std::int64_t> stored;

    bool operator==(const Session&) const = default;
    Json::Value toJSON() const;
    static Session fromJSON(const Json::Value& json);  // throws DecodeError
};

struct Snapshot {
    std::string id;
    double created_at = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t added = 0;
    std::string reason;

    bool operator==(const Snapshot&) const = default;
    platform::WallTime date() const;
    Json::Value toJSON() const;
    static Snapshot fromJSON(const Json::Value& json);
};

struct List {
    std::vector<Session> sessions;
    bool operator==(const List&) const = default;
    static List decode(std::string_view body);
};

struct Detail {
    Session session;
    std::vector<Snapshot> snapshots;
    bool operator==(const Detail&) const = default;
    static Detail decode(std::string_view body);
};

struct Posted {
    std::string session;
    std::string snapshot;
    std::optional<bool> unchanged;
    std::optional<std::int64_t> added;

    bool operator==(const Posted&) const = default;
    bool changedNothing() const { return unchanged.value_or(false); }
    static Posted decode(std::string_view body);
};

// The body of posting a backup.
Json::Value postingBody(const std::string& projectKey, const std::string& name, std::string_view daw,
                        const std::string& manifestDigest, const std::string& reason);

// The bytes the backups would take without de-duplication, and those stored.
std::pair<std::int64_t, std::int64_t> totals(const std::vector<Snapshot>& snapshots, std::optional<std::int64_t> stored);

}  // namespace BackupServer
}  // namespace tavrel
