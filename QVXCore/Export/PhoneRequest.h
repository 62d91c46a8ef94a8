#pragma once

#include "QVXCore/Export/ExportSchedule.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The phone companion's schedule requests, read into a schedule or into one
// sentence the phone shows as it is.
namespace PhoneRequest {

// Where the phone asked the files to go.
struct Destination {
    enum class Kind { cloud, automatic, none };  // automatic: whichever is connected, Dropbox first
    Kind kind = Kind::automatic;
    CloudDestination service = CloudDestination::dropbox;  // for cloud

    bool operator==(const Destination&) const = default;
    static Destination cloudService(CloudDestination s) { return {Kind::cloud, s}; }
    static Destination automatic() { return {Kind::automatic, CloudDestination::dropbox}; }
    static Destination local() { return {Kind::none, CloudDestination::dropbox}; }
};

struct Problem {
    std::string message;
    bool operator==(const Problem&) const = default;
};

using Exists = std::function<bool(const std::filesystem::path&)>;

// A null pointer stands for a missing key.
std::optional<DeliveryTarget> target(const Json::Value* value);
std::optional<ExportSchedule::Repeat> repeatRule(const Json::Value* value);
std::expected<std::vector<std::filesystem::path>, Problem> projects(const Json::Value* value, const Exists& exists);
std::optional<Destination> destination(const Json::Value* value);
std::expected<std::optional<CloudDestination>, Problem> resolve(const Destination& destination, bool dropboxConnected,
                                                                bool googleDriveConnected);
std::optional<ExportRun::Output> output(const Json::Value* value);
std::optional<ExportLength> length(const Json::Value* value);

// The schedule a "save schedule" message asks for; a replaced schedule keeps
// its id, enabled switch and last run.
std::expected<ExportSchedule, Problem> schedule(const Json::Value& message,
                                                const std::optional<ExportSchedule>& replaced, const Exists& exists,
                                                bool dropboxConnected, bool googleDriveConnected);

// An internet date-time ("2025-03-01T21:00:00Z", "…+01:00"); no fractional
// seconds, a zone required.
std::optional<platform::WallTime> internetDate(std::string_view text);

}  // namespace PhoneRequest
}  // namespace tavrel
