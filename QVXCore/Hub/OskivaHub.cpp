#include "QVXCore/Hub/OskivaHub.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "QVXCore/Audio/SoundItem.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/PrivateSocket.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::OskivaHub {

namespace fs = std::filesystem;

namespace {

const char* const pitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

const Json::Value* member(const Json::Value& message, std::string_view key) {
    if (!message.is_object()) return nullptr;
    const auto it = message.find(key);
    return it == message.end() ? nullptr : &*it;
}

bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

Entry decodeEntry(const Json::Value& object) {
    Entry entry;
    entry.name = object.at("name").get<std::string>();
    entry.path = object.at("path").get<std::string>();
    entry.kind = object.at("kind").get<std::string>();
    entry.role = object.at("role").get<std::string>();
    entry.family = object.at("family").get<std::string>();
    if (const auto it = object.find("key"); it != object.end()) entry.key = it->get<std::string>();
    if (const auto it = object.find("tempo"); it != object.end()) {
        entry.tempo = integerValue(*it);
        if (!entry.tempo) throw std::invalid_argument("tempo");
    }
    if (const auto it = object.find("seconds"); it != object.end()) {
        if (!it->is_number()) throw std::invalid_argument("seconds");
        entry.seconds = it->get<double>();
    }
    return entry;
}

}  // namespace

fs::path directory() {
    if (const char* value = std::getenv("TAVREL_HUB_DIR"); value && *value) return fs::path(value);
    return Places::productSupport() / "hub";
}

fs::path socketPath(const fs::path& folder) { return folder / "hub.sock"; }
fs::path tokenPath(const fs::path& folder) { return folder / "hub.token"; }
fs::path catalogURL(const fs::path& folder) { return folder / "catalog.json"; }
std::string proof(std::string_view token, std::string_view nonce) { return PrivateSocket::proof(token, nonce); }

// MARK: Values

std::optional<double> number(const Json::Value& message, std::string_view key) {
    const auto* value = member(message, key);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) return value->get<double>();
    return std::nullopt;
}

std::optional<std::int64_t> integerValue(const Json::Value& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double n = value.get<double>();
        if (!std::isfinite(n) || std::trunc(n) != n || n < -9223372036854775808.0 || n >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const Json::Value& message, std::string_view key) {
    const auto* value = member(message, key);
    return value ? integerValue(*value) : std::nullopt;
}

std::optional<std::string> text(const Json::Value& message, std::string_view key) {
    const auto* value = member(message, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> boolean(const Json::Value& message, std::string_view key) {
    const auto* value = member(message, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::string isoDate(platform::WallTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", seconds);
}

std::optional<platform::WallTime> readISODate(std::string_view text) {
    // 2025-03-01T18:04:09Z
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second))
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::int64_t seconds = std::int64_t(std::chrono::sys_days(date).time_since_epoch().count()) * 86'400 +
                                 hour * 3'600 + minute * 60 + second;
    // Beyond what the clock's nanoseconds hold (about 1678 to 2262).
    constexpr std::int64_t reach = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    if (seconds > reach || seconds < -reach) return std::nullopt;
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::seconds(seconds)));
}

// MARK: Catalogue

Json::Value Entry::jsonObject() const {
    Json::Value object{{"name", name}, {"path", path}, {"kind", kind}, {"role", role}, {"family", family}};
    Json::setOptional(object, "key", key);
    Json::setOptional(object, "tempo", tempo);
    Json::setOptional(object, "seconds", seconds);
    return object;
}

std::vector<Entry> entries(const std::vector<SoundItem>& sounds) {
    std::vector<Entry> result;
    for (const auto& sound : sounds) {
        if (sound.kind != SoundKind::oneShot && sound.kind != SoundKind::loop) continue;
        Entry entry;
        entry.name = sound.name;
        entry.path = sound.path;
        entry.kind = sound.kind == SoundKind::oneShot ? "one_shot" : "loop";
        entry.role = std::string(sound.role.rawValue());
        entry.family = std::string(sound.role.family().rawValue());
        if (sound.tempo) entry.tempo = *sound.tempo;
        entry.seconds = sound.duration;
        if (sound.key) {
            if (const auto key = MusicalKey::parse(*sound.key))
                entry.key = fmt::format("{} {}", pitchNames[key->pitchClass % 12], key->minor ? "minor" : "major");
        }
        result.push_back(std::move(entry));
    }
    return result;
}

bool writeCatalog(const std::vector<Entry>& list, const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) (void)PrivateSocket::makePrivateFolder(folder);
    Json::Value array = Json::Value::array();
    for (const auto& entry : list) array.push_back(entry.jsonObject());
    const Json::Value object{{"version", version},
                             {"writtenBy", "Tavrel"},
                             {"writtenAt", isoDate(platform::clock().now())},
                             {"entries", std::move(array)}};
    return Files::writeAtomically(catalogURL(folder), Json::dump(object)).has_value();
}

std::optional<Catalog> decodeCatalog(std::string_view bytes) {
    const auto object = Json::parse(bytes);
    if (!object || !object->is_object()) return std::nullopt;
    try {
        Catalog catalog;
        const auto catalogVersion = integerValue(object->at("version"));
        if (!catalogVersion) return std::nullopt;
        catalog.version = *catalogVersion;
        catalog.writtenBy = object->at("writtenBy").get<std::string>();
        const auto written = readISODate(object->at("writtenAt").get<std::string>());
        if (!written) return std::nullopt;
        catalog.writtenAt = *written;
        const auto& list = object->at("entries");
        if (!list.is_array()) return std::nullopt;
        for (const auto& item : list) {
            if (!item.is_object()) return std::nullopt;
            catalog.entries.push_back(decodeEntry(item));
        }
        return catalog;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Catalog> readCatalog(const fs::path& folder) {
    const auto bytes = Files::read(catalogURL(folder));
    if (!bytes) return std::nullopt;
    return decodeCatalog(*bytes);
}

std::vector<Entry> search(const std::vector<Entry>& list, const std::optional<std::string>& textToFind,
                          const std::optional<std::string>& kind, const std::optional<std::string>& family,
                          std::int64_t limit) {
    std::vector<Entry> result;
    if (limit < 1) return result;
    std::vector<std::string> words;
    const std::string lowered = Text::lowercased(textToFind.value_or(""));
    std::size_t start = 0;
    while (start <= lowered.size()) {
        const std::size_t end = std::min(lowered.find(' ', start), lowered.size());
        if (end > start) words.push_back(lowered.substr(start, end - start));
        start = end + 1;
    }
    for (const auto& entry : list) {
        if (static_cast<std::int64_t>(result.size()) >= limit) break;
        if (matches(entry, kind, family, words)) result.push_back(entry);
    }
    return result;
}

bool matches(const Entry& entry, const std::optional<std::string>& kind, const std::optional<std::string>& family,
             const std::vector<std::string>& words) {
    if (kind && !kind->empty() && entry.kind != *kind) return false;
    if (family && !family->empty() && entry.family != *family) return false;
    if (words.empty()) return true;
    const std::string haystack = Text::lowercased(entry.name + " " + entry.role);
    for (const auto& word : words)
        if (haystack.find(word) == std::string::npos) return false;
    return true;
}

}  // namespace tavrel::OskivaHub
