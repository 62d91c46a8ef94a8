#include "QVXCore/Export/ExportHistory.h"

#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Hub/HubWire.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/FileURL.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>

namespace tavrel::ExportHistory {

namespace fs = std::filesystem;

namespace {

std::string isoDate(platform::WallTime time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm utc{};
    gmtime_r(&t, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// Only "yyyy-MM-ddTHH:mm:ssZ", a real moment of the calendar.
std::optional<platform::WallTime> parseDate(const std::string& text) {
    if (text.size() != 20) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        switch (i) {
        case 4:
        case 7:
            if (c != '-') return std::nullopt;
            break;
        case 10:
            if (c != 'T') return std::nullopt;
            break;
        case 13:
        case 16:
            if (c != ':') return std::nullopt;
            break;
        case 19:
            if (c != 'Z') return std::nullopt;
            break;
        default:
            if (!digit) return std::nullopt;
        }
    }
    const auto number = [&](std::size_t at, std::size_t count) { return std::stoi(text.substr(at, count)); };
    std::tm tm{};
    tm.tm_year = number(0, 4) - 1900;
    tm.tm_mon = number(5, 2) - 1;
    tm.tm_mday = number(8, 2);
    tm.tm_hour = number(11, 2);
    tm.tm_min = number(14, 2);
    tm.tm_sec = number(17, 2);
    std::tm checked = tm;
    const std::time_t t = timegm(&checked);
    // A day or time out of range comes back changed.
    if (checked.tm_mday != tm.tm_mday || checked.tm_mon != tm.tm_mon || checked.tm_hour != tm.tm_hour ||
        checked.tm_min != tm.tm_min || checked.tm_sec != tm.tm_sec)
        return std::nullopt;
    // A moment the clock cannot hold (beyond about 1678 to 2262) is not one.
    const auto most = std::chrono::duration_cast<std::chrono::seconds>(platform::WallTime::duration::max()).count();
    if (t >= most || t <= -most) return std::nullopt;
    return platform::WallTime{} + std::chrono::seconds(t);
}

template <typename T>
bool read(const Json::Value& object, const char* key, T& out) {
    const auto found = object.find(key);
    if (found == object.end()) return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, long long>) {
        if (!found->is_number_integer()) return false;
    } else {
        if (!found->is_string()) return false;
    }
    out = found->template get<T>();
    return true;
}

std::optional<Project> projectFromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    Project project;
    if (!read(json, "name", project.name) || !read(json, "exported", project.exported) ||
        !read(json, "notes", project.notes) || !read(json, "files", project.files))
        return std::nullopt;
    if (const auto folder = json.find("folder"); folder != json.end()) {
        if (!folder->is_string()) return std::nullopt;
        project.folder = FileURL::path(folder->get<std::string>());
        if (!project.folder) return std::nullopt;
    }
    return project;
}

std::optional<Entry> entryFromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    Entry entry;
    std::string date;
    if (!read(json, "id", entry.id) || !read(json, "date", date) || !read(json, "daw", entry.daw) ||
        !read(json, "stopped", entry.stopped))
        return std::nullopt;
    const auto moment = parseDate(date);
    if (!moment) return std::nullopt;
    entry.date = *moment;
    const auto projects = json.find("projects");
    if (projects == json.end() || !projects->is_array()) return std::nullopt;
    for (const auto& item : *projects) {
        auto project = projectFromJson(item);
        if (!project) return std::nullopt;
        entry.projects.push_back(std::move(*project));
    }
    return entry;
}

}  // namespace

Entry::Entry(platform::WallTime date, std::string daw, std::vector<Project> projects, bool stopped, std::string id)
    : date(date), daw(std::move(daw)), projects(std::move(projects)), stopped(stopped), id(std::move(id)) {}

Project Project::fromOutcome(const ExportRun::SessionOutcome& outcome) {
    Project project;
    project.name = outcome.name;
    project.exported = !outcome.stoppedAt;
    project.notes = static_cast<long long>(outcome.warnings.size());
    const auto stems = outcome.stemsFolder ? StemVerifier::audioFiles(*outcome.stemsFolder).size() : 0;
    project.files = static_cast<long long>(stems + outcome.masterFiles.size() + outcome.mixFiles.size());
    project.folder = outcome.stemsFolder ? outcome.stemsFolder : outcome.masterFolder;
    return project;
}

std::optional<fs::path> Project::deliveryReport() const {
    if (!folder) return std::nullopt;
    if (auto html = DeliveryNotes::reportsFolder(DeliveryNotes::htmlReportName, *folder)) return html;
    return DeliveryNotes::reportsFolder(DeliveryNotes::reportName, *folder);
}

Entry Entry::fromRun(const std::vector<ExportRun::SessionOutcome>& sessions, const std::vector<fs::path>& notAttempted,
                     std::string daw, platform::WallTime date) {
    Entry entry;
    entry.id = HubWire::randomUUID();
    entry.date = date;
    entry.daw = std::move(daw);
    for (const auto& session : sessions) entry.projects.push_back(Project::fromOutcome(session));
    entry.stopped = !notAttempted.empty();
    return entry;
}

std::string Entry::summary() const {
    std::vector<std::string> parts;
    long long exported = 0, notes = 0;
    for (const auto& project : projects) {
        exported += project.exported ? 1 : 0;
        notes += project.notes;
    }
    if (projects.size() == 1) {
        parts.push_back(projects.front().name);
        parts.push_back(projects.front().exported ? "exported" : "not exported");
    } else {
        parts.push_back(fmt::format("{} projects", projects.size()));
        parts.push_back(fmt::format("{} exported", exported));
    }
    if (notes > 0) parts.push_back(fmt::format("{} note{}", notes, notes == 1 ? "" : "s"));
    if (stopped) parts.push_back("stopped");
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : " \u00B7 ") + part;
    return text;
}

void History::add(Entry entry) {
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > limit) entries.resize(limit);
}

std::string encode(const History& history) {
    Json::Value list = Json::Value::array();
    for (const auto& entry : history.entries) {
        Json::Value projects = Json::Value::array();
        for (const auto& project : entry.projects) {
            Json::Value object{{"name", project.name},
                               {"exported", project.exported},
                               {"notes", project.notes},
                               {"files", project.files}};
            if (project.folder) object["folder"] = FileURL::text(*project.folder);
            projects.push_back(std::move(object));
        }
        list.push_back(Json::Value{{"id", entry.id},
                                   {"date", isoDate(entry.date)},
                                   {"daw", entry.daw},
                                   {"projects", std::move(projects)},
                                   {"stopped", entry.stopped}});
    }
    return Json::dump(Json::Value{{"entries", std::move(list)}});
}

std::optional<History> decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    const auto entries = json->find("entries");
    if (entries == json->end() || !entries->is_array()) return std::nullopt;
    History history;
    for (const auto& item : *entries) {
        auto entry = entryFromJson(item);
        if (!entry) return std::nullopt;
        history.entries.push_back(std::move(*entry));
    }
    return history;
}

History load(const fs::path& file) {
    const auto bytes = Files::read(file);
    if (!bytes) return {};
    return decode(*bytes).value_or(History{});
}

Files::Status save(const fs::path& file, const History& history) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        const auto bytes = Files::read(file);
        if (!bytes || !decode(*bytes)) {
            // Kept once: an earlier unreadable copy is not replaced.
            fs::path aside = file;
            aside += unreadableSuffix;
            if (!fs::exists(fs::symlink_status(aside, error))) {
                if (auto moved = Files::moveNoReplace(file, aside); !moved) return moved;
            }
        }
    }
    return Files::writeAtomically(file, encode(history));
}

fs::path defaultFile() { return Places::projectSupport() / fileName; }

History loadDefault() {
    if (SettingsStore::checkMode()) return {};
    return load(defaultFile());
}

Files::Status saveDefault(const History& history) {
    if (SettingsStore::checkMode()) return {};
    return save(defaultFile(), history);
}

}  // namespace tavrel::ExportHistory
