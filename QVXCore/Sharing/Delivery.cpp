#include "QVXCore/Sharing/Delivery.h"

#include "QVXCore/Cloud/InternetDate.h"
#include "QVXCore/Support/Text.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tavrel {

namespace {

bool isUUIDText(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string isoText(platform::WallTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", seconds);
}

// Strict reading: a present key of the wrong kind makes the record unreadable.
struct Reader {
    const Json::Value& json;
    bool ok = true;

    const Json::Value* find(const char* key) const {
        auto it = json.find(key);
        return it == json.end() || it->is_null() ? nullptr : &*it;
    }
    std::optional<std::string> text(const char* key, bool required) {
        const auto* value = find(key);
        if (!value) {
            if (required) ok = false;
            return std::nullopt;
        }
        if (!value->is_string()) {
            ok = false;
            return std::nullopt;
        }
        return value->get<std::string>();
    }
    std::optional<double> number(const char* key) {
        const auto* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_number()) {
            ok = false;
            return std::nullopt;
        }
        return value->get<double>();
    }
};

std::optional<Delivery::File> fileFromJSON(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    Reader read{json};
    auto name = read.text("name", true);
    auto kindText = read.text("kind", true);
    auto link = read.text("link", false);
    if (!read.ok) return std::nullopt;
    auto kind = deliveryFileKindFromRawValue(*kindText);
    if (!kind) return std::nullopt;
    return Delivery::File{std::move(*name), *kind, std::move(link)};
}

}  // namespace

std::string_view rawValue(Delivery::File::Kind kind) { return kind == Delivery::File::Kind::mix ? "mix" : "stem"; }

std::optional<Delivery::File::Kind> deliveryFileKindFromRawValue(std::string_view raw) {
    if (raw == "mix") return Delivery::File::Kind::mix;
    if (raw == "stem") return Delivery::File::Kind::stem;
    return std::nullopt;
}

Json::Value Delivery::toJSON(DateForm dates) const {
    Json::Value json = Json::Value::object();
    json["id"] = Text::uppercased(id);
    json["project"] = project;
    if (dates == DateForm::iso8601)
        json["at"] = isoText(at);
    else
        json["at"] = Json::toReferenceSeconds(at);
    Json::setOptional(json, "target", target);
    Json::setOptional(json, "folder", folder);
    auto list = Json::Value::array();
    for (const auto& file : files) {
        Json::Value item{{"name", file.name}, {"kind", std::string(rawValue(file.kind))}};
        Json::setOptional(item, "link", file.link);
        list.push_back(std::move(item));
    }
    json["files"] = std::move(list);
    Json::setOptional(json, "format", format);
    Json::setOptional(json, "tempo", tempo);
    Json::setOptional(json, "key", key);
    Json::setOptional(json, "loudness", loudness);
    Json::setOptional(json, "truePeak", truePeak);
    json["warnings"] = warnings;
    return json;
}

std::optional<Delivery> Delivery::fromJSON(const Json::Value& json, DateForm dates) {
    if (!json.is_object()) return std::nullopt;
    Reader read{json};
    Delivery delivery;
    auto id = read.text("id", true);
    auto project = read.text("project", true);
    delivery.target = read.text("target", false);
    delivery.folder = read.text("folder", false);
    delivery.format = read.text("format", false);
    delivery.key = read.text("key", false);
    delivery.tempo = read.number("tempo");
    delivery.loudness = read.number("loudness");
    delivery.truePeak = read.number("truePeak");
    if (!read.ok || !isUUIDText(*id)) return std::nullopt;
    delivery.id = Text::uppercased(*id);
    delivery.project = std::move(*project);

    const auto* at = read.find("at");
    if (!at) return std::nullopt;
    if (dates == DateForm::iso8601) {
        if (!at->is_string()) return std::nullopt;
        const auto text = at->get<std::string>();
        auto time = InternetDate::readWhole(text);
        if (!time) time = InternetDate::read(text);
        if (!time) return std::nullopt;
        delivery.at = *time;
    } else {
        if (!at->is_number()) return std::nullopt;
        const double seconds = at->get<double>();
        // Far beyond any real date the time point would overflow.
        if (!(seconds > -1e11 && seconds < 1e11)) return std::nullopt;
        delivery.at = Json::fromReferenceSeconds(seconds);
    }

    const auto* files = read.find("files");
    if (!files || !files->is_array()) return std::nullopt;
    for (const auto& item : *files) {
        auto file = fileFromJSON(item);
        if (!file) return std::nullopt;
        delivery.files.push_back(std::move(*file));
    }
    const auto* warnings = read.find("warnings");
    if (!warnings || !warnings->is_array()) return std::nullopt;
    for (const auto& warning : *warnings) {
        if (!warning.is_string()) return std::nullopt;
        delivery.warnings.push_back(warning.get<std::string>());
    }
    return delivery;
}

Json::Value Delivery::listToJSON(const std::vector<Delivery>& list, DateForm dates) {
    auto json = Json::Value::array();
    for (const auto& delivery : list) json.push_back(delivery.toJSON(dates));
    return json;
}

std::optional<std::vector<Delivery>> Delivery::listFromJSON(const Json::Value& json, DateForm dates) {
    if (!json.is_array()) return std::nullopt;
    std::vector<Delivery> list;
    for (const auto& item : json) {
        auto delivery = fromJSON(item, dates);
        if (!delivery) return std::nullopt;
        list.push_back(std::move(*delivery));
    }
    return list;
}

std::optional<Delivery::File::Kind> Delivery::fileKind(std::string_view path) {
    static const std::array<std::string_view, 7> audio{"wav", "aif", "aiff", "caf", "mp3", "m4a", "flac"};
    const auto slash = path.rfind('/');
    const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string extension = Text::lowercased(name.substr(dot + 1));
    if (std::ranges::find(audio, extension) == audio.end()) return std::nullopt;
    return path.starts_with("master/") ? File::Kind::mix : File::Kind::stem;
}

std::vector<Delivery> Delivery::merged(std::vector<Delivery> fresh, const std::vector<Delivery>& kept,
                                       std::size_t limit) {
    std::ranges::stable_sort(fresh, [](const Delivery& a, const Delivery& b) { return a.at > b.at; });
    for (const auto& delivery : kept) {
        if (fresh.size() >= limit) break;
        fresh.push_back(delivery);
    }
    if (fresh.size() > limit) fresh.resize(limit);
    return fresh;
}

}  // namespace tavrel
