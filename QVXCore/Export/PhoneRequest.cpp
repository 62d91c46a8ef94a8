#include "QVXCore/Export/PhoneRequest.h"

#include "QVXCore/Sharing/CloudShare.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace tavrel::PhoneRequest {

namespace {

const Json::Value* member(const Json::Value& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* text(const Json::Value* value) { return value ? value->get_ptr<const std::string*>() : nullptr; }

std::optional<int> smallInteger(const Json::Value* value, int low, int high) {
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(high) || static_cast<int>(n) < low) return std::nullopt;
        return static_cast<int>(n);
    }
    const auto n = value->get<std::int64_t>();
    if (n < low || n > high) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

constexpr std::array<std::pair<DeliveryTarget::Case, const char*>, 7> spacedForms{{
    {DeliveryTarget::mixEngineer, "mix engineer"},
    {DeliveryTarget::mastering, "mastering"},
    {DeliveryTarget::stemMastering, "stem mastering"},
    {DeliveryTarget::sync, "sync"},
    {DeliveryTarget::release, "release"},
    {DeliveryTarget::trackouts, "trackouts"},
    {DeliveryTarget::collaborator, "collaborator"},
}};

}  // namespace

std::optional<platform::WallTime> internetDate(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS then Z or ±HH:MM.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    const auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    int offsetMinutes = 0;
    const auto zone = s.substr(19);
    if (zone == "Z" || zone == "z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const auto h = digits(zone, 1, 2), m = digits(zone, 4, 2);
        if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
        offsetMinutes = (*h * 60 + *m) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) return std::nullopt;
    const auto instant = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second} - minutes{offsetMinutes};
    // Only what the clock can hold (about 1678 to 2262); beyond, the
    // conversion to its ticks would overflow.
    constexpr auto earliest = duration_cast<seconds>(platform::WallTime::duration::min()) + seconds{1};
    constexpr auto latest = duration_cast<seconds>(platform::WallTime::duration::max()) - seconds{1};
    if (instant.time_since_epoch() < earliest || instant.time_since_epoch() > latest) return std::nullopt;
    return platform::WallTime{duration_cast<platform::WallTime::duration>(instant.time_since_epoch())};
}

std::optional<DeliveryTarget> target(const Json::Value* value) {
    const auto* word = text(value);
    if (!word) return std::nullopt;
    for (const auto& [target, spaced] : spacedForms)
        if (*word == DeliveryTarget(target).rawValue() || *word == spaced) return DeliveryTarget(target);
    return std::nullopt;
}

std::optional<ExportSchedule::Repeat> repeatRule(const Json::Value* value) {
    using Repeat = ExportSchedule::Repeat;
    if (!value || !value->is_object()) return std::nullopt;
    const auto* kind = text(member(*value, "kind"));
    if (!kind) return std::nullopt;
    if (*kind == "once") {
        const auto* at = text(member(*value, "at"));
        const auto date = at ? internetDate(*at) : std::nullopt;
        if (!date) return std::nullopt;
        return Repeat{Repeat::Once{*date}};
    }
    const auto hour = smallInteger(member(*value, "hour"), 0, 23);
    const auto minute = smallInteger(member(*value, "minute"), 0, 59);
    if (!hour || !minute) return std::nullopt;
    if (*kind == "daily") return Repeat{Repeat::Daily{*hour, *minute}};
    if (*kind != "weekly") return std::nullopt;
    const auto* days = member(*value, "days");
    if (!days || !days->is_array() || days->empty()) return std::nullopt;
    Repeat::Weekly weekly{{}, *hour, *minute};
    for (const auto& day : *days) {
        const auto number = smallInteger(&day, 1, 7);
        if (!number) return std::nullopt;
        weekly.weekdays.insert(*number);
    }
    return Repeat{weekly};
}

std::expected<std::vector<std::filesystem::path>, Problem> projects(const Json::Value* value, const Exists& exists) {
    const Problem none{"Pick at least one project."};
    if (!value || !value->is_array() || value->empty()) return std::unexpected(none);
    for (const auto& path : *value)
        if (!path.is_string()) return std::unexpected(none);
    if (value->size() > 50) return std::unexpected(Problem{"At most 50 projects in one schedule."});
    std::vector<std::filesystem::path> taken;
    for (const auto& element : *value) {
        std::string raw = element.get<std::string>();
        // A bundle's path may end in "/"; its name is the last component.
        while (raw.size() > 1 && raw.back() == '/') raw.pop_back();
        const std::filesystem::path path(raw);
        const std::string name = path.stem().string();
        const auto ext = Text::lowercased(path.extension().string());
        if (ext != ".logicx" && ext != ".ptx")
            return std::unexpected(Problem{name + " can't run on a schedule (Logic and Pro Tools only)."});
        // Only absolute paths name a file on this computer.
        if (!path.is_absolute() || raw.find('\0') != std::string::npos || !exists || !exists(path))
            return std::unexpected(Problem{name + " isn't on this Mac any more."});
        if (std::find(taken.begin(), taken.end(), path) == taken.end()) taken.push_back(path);
    }
    return taken;
}

std::optional<Destination> destination(const Json::Value* value) {
    if (!value) return Destination::automatic();
    const auto* word = text(value);
    if (!word) return std::nullopt;
    if (*word == "none") return Destination::local();
    if (const auto service = cloudDestinationFromRawValue(*word)) return Destination::cloudService(*service);
    return std::nullopt;
}

std::expected<std::optional<CloudDestination>, Problem> resolve(const Destination& destination, bool dropboxConnected,
                                                                bool googleDriveConnected) {
    switch (destination.kind) {
    case Destination::Kind::automatic:
        if (dropboxConnected) return CloudDestination::dropbox;
        if (googleDriveConnected) return CloudDestination::googleDrive;
        return std::nullopt;
    case Destination::Kind::none: return std::nullopt;
    case Destination::Kind::cloud: break;
    }
    const bool connected =
        destination.service == CloudDestination::dropbox ? dropboxConnected : googleDriveConnected;
    if (connected) return destination.service;
    return std::unexpected(Problem{std::string(title(destination.service)) + " isn't connected on the Mac."});
}

std::optional<ExportRun::Output> output(const Json::Value* value) {
    const auto* word = text(value);
    return word ? ExportRun::outputFromRawValue(*word) : std::nullopt;
}

std::optional<ExportLength> length(const Json::Value* value) {
    const auto* word = text(value);
    return word ? exportLengthFromRawValue(*word) : std::nullopt;
}

std::expected<ExportSchedule, Problem> schedule(const Json::Value& message,
                                                const std::optional<ExportSchedule>& replaced, const Exists& exists,
                                                bool dropboxConnected, bool googleDriveConnected) {
    const auto fail = [](const char* sentence) { return std::unexpected(Problem{sentence}); };
    const auto* rawName = text(member(message, "name"));
    const std::string name = rawName ? Text::trimmed(*rawName, Text::Trim::whiteSpace) : std::string();
    if (name.empty()) return fail("Give the schedule a name.");
    if (Text::characterCount(name) > 80) return fail("That name is too long.");
    const auto who = target(member(message, "target"));
    if (!who) return fail("Who is it for?");
    auto when = repeatRule(member(message, "when"));
    if (!when) return fail("When should it run?");
    auto paths = projects(member(message, "projects"), exists);
    if (!paths) return std::unexpected(paths.error());
    const auto where = destination(member(message, "sendTo"));
    if (!where) return fail("Send it where?");
    const auto service = resolve(*where, dropboxConnected, googleDriveConnected);
    if (!service) return std::unexpected(service.error());
    return ExportSchedule{replaced ? replaced->id : freshUUID(),
                          name,
                          std::move(*paths),
                          *who,
                          std::move(*when),
                          replaced ? replaced->enabled : true,
                          replaced ? replaced->lastRun : std::nullopt,
                          *service,
                          output(member(message, "output")),
                          length(member(message, "length"))};
}

}  // namespace tavrel::PhoneRequest
