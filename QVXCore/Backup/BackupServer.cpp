#include "QVXCore/Backup/BackupServer.h"

#include <fmt/format.h>

#include <limits>

namespace tavrel::BackupServer {

namespace {

const Json::Value& required(const Json::Value& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw DecodeError(fmt::format("The reply has no \"{}\".", key));
    return *it;
}

const Json::Value* optional(const Json::Value& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const Json::Value& value, const char* key) {
    if (!value.is_string()) throw DecodeError(fmt::format("\"{}\" is not text.", key));
    return value.get<std::string>();
}

double number(const Json::Value& value, const char* key) {
    if (!value.is_number()) throw DecodeError(fmt::format("\"{}\" is not a number.", key));
    return value.get<double>();
}

std::int64_t integer(const Json::Value& value, const char* key) {
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())))
        throw DecodeError(fmt::format("\"{}\" is not a whole number.", key));
    return value.get<std::int64_t>();
}

bool boolean(const Json::Value& value, const char* key) {
    if (!value.is_boolean()) throw DecodeError(fmt::format("\"{}\" is not true or false.", key));
    return value.get<bool>();
}

Json::Value object(std::string_view body) {
    auto parsed = Json::parse(body);
    if (!parsed || !parsed->is_object()) throw DecodeError("The reply is not a JSON object.");
    return std::move(*parsed);
}

void requireObject(const Json::Value& json) {
    if (!json.is_object()) throw DecodeError("A record is not a JSON object.");
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

}  // namespace

Json::Value Session::toJSON() const {
    Json::Value json = {{"id", id},         {"project_key", project_key}, {"name", name},   {"daw", daw},
                        {"created_at", created_at}, {"updated_at", updated_at}, {"snapshots", snapshots},
                        {"bytes", bytes},   {"files", files}};
    Json::setOptional(json, "last_at", last_at);
    Json::setOptional(json, "stored", stored);
    return json;
}

Session Session::fromJSON(const Json::Value& json) {
    requireObject(json);
    Session s;
    s.id = text(required(json, "id"), "id");
    s.project_key = text(required(json, "project_key"), "project_key");
    s.name = text(required(json, "name"), "name");
    s.daw = text(required(json, "daw"), "daw");
    s.created_at = number(required(json, "created_at"), "created_at");
    s.updated_at = number(required(json, "updated_at"), "updated_at");
    s.snapshots = integer(required(json, "snapshots"), "snapshots");
    if (auto v = optional(json, "last_at")) s.last_at = number(*v, "last_at");
    s.bytes = integer(required(json, "bytes"), "bytes");
    s.files = integer(required(json, "files"), "files");
    if (auto v = optional(json, "stored")) s.stored = integer(*v, "stored");
    return s;
}

platform::WallTime Snapshot::date() const {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(platform::Seconds(created_at));
}

Json::Value Snapshot::toJSON() const {
    return {{"id", id}, {"created_at", created_at}, {"files", files}, {"bytes", bytes}, {"added", added}, {"reason", reason}};
}

Snapshot Snapshot::fromJSON(const Json::Value& json) {
    requireObject(json);
    Snapshot s;
    s.id = text(required(json, "id"), "id");
    s.created_at = number(required(json, "created_at"), "created_at");
    s.files = integer(required(json, "files"), "files");
    s.bytes = integer(required(json, "bytes"), "bytes");
    s.added = integer(required(json, "added"), "added");
    s.reason = text(required(json, "reason"), "reason");
    return s;
}

List List::decode(std::string_view body) {
    const Json::Value json = object(body);
    const Json::Value& sessions = required(json, "sessions");
    if (!sessions.is_array()) throw DecodeError("\"sessions\" is not a list.");
    List list;
    for (const auto& item : sessions) list.sessions.push_back(Session::fromJSON(item));
    return list;
}

Detail Detail::decode(std::string_view body) {
    const Json::Value json = object(body);
    Detail detail;
    detail.session = Session::fromJSON(required(json, "session"));
    const Json::Value& snapshots = required(json, "snapshots");
    if (!snapshots.is_array()) throw DecodeError("\"snapshots\" is not a list.");
    for (const auto& item : snapshots) detail.snapshots.push_back(Snapshot::fromJSON(item));
    return detail;
}

Posted Posted::decode(std::string_view body) {
    const Json::Value json = object(body);
    Posted posted;
    posted.session = text(required(json, "session"), "session");
    posted.snapshot = text(required(json, "snapshot"), "snapshot");
    if (auto v = optional(json, "unchanged")) posted.unchanged = boolean(*v, "unchanged");
    if (auto v = optional(json, "added")) posted.added = integer(*v, "added");
    return posted;
}

Json::Value postingBody(const std::string& projectKey, const std::string& name, std::string_view daw,
                        const std::string& manifestDigest, const std::string& reason) {
    return {{"project_key", projectKey}, {"name", name}, {"daw", std::string(daw)}, {"manifest", manifestDigest},
            {"reason", reason}};
}

std::pair<std::int64_t, std::int64_t> totals(const std::vector<Snapshot>& snapshots, std::optional<std::int64_t> stored) {
    std::int64_t bytes = 0, added = 0;
    for (const auto& snapshot : snapshots) {
        bytes = saturatingAdd(bytes, snapshot.bytes);
        added = saturatingAdd(added, snapshot.added);
    }
    return {bytes, stored.value_or(added)};
}

}  // namespace tavrel::BackupServer
