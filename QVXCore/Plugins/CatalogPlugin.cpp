#include "QVXCore/Plugins/CatalogPlugin.h"

#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Support/FileURL.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_set>

namespace tavrel {

namespace {

constexpr std::array<std::string_view, 4> kindRaw{"effect", "instrument", "midiEffect", "other"};
constexpr std::array<std::string_view, 5> formatRaw{"logic", "audioUnit", "vst3", "vst", "clap"};
constexpr std::array<std::string_view, 5> formatLabel{"logic", "au", "vst3", "vst", "clap"};

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::string_view rawValue(CatalogPlugin::Kind kind) { return kindRaw[static_cast<std::size_t>(kind)]; }
std::string_view rawValue(CatalogPlugin::Format format) { return formatRaw[static_cast<std::size_t>(format)]; }
std::string_view label(CatalogPlugin::Format format) { return formatLabel[static_cast<std::size_t>(format)]; }

std::optional<CatalogPlugin::Kind> kindFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kindRaw.size(); ++i)
        if (kindRaw[i] == raw) return CatalogPlugin::allKinds[i];
    return std::nullopt;
}

std::optional<CatalogPlugin::Format> formatFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < formatRaw.size(); ++i)
        if (formatRaw[i] == raw) return CatalogPlugin::allFormats[i];
    return std::nullopt;
}

CatalogPlugin::CatalogPlugin(std::string name, std::optional<std::string> maker, Kind kind, std::set<Format> formats,
                             std::vector<std::string> categories, std::optional<std::string> guessedCategory)
    : name(std::move(name)),
      maker(std::move(maker)),
      kind(kind),
      formats(std::move(formats)),
      categories(std::move(categories)),
      guessedCategory(std::move(guessedCategory)) {}

std::string CatalogPlugin::key(const std::optional<std::string>& maker, std::string_view name) {
    return (maker ? PluginCatalog::normalized(*maker) : std::string()) + "|" + PluginCatalog::normalized(name);
}

std::vector<std::string> CatalogPlugin::shownCategories() const {
    if (!categories.empty()) return categories;
    if (guessedCategory) return {*guessedCategory};
    return {};
}

bool CatalogPlugin::loadsInLogic() const { return formats.contains(Format::logic) || formats.contains(Format::audioUnit); }

std::vector<std::string> CatalogPlugin::logicMenuNames() const {
    if (!formats.contains(Format::audioUnit) || variants.empty()) return {name};
    return PluginCatalog::uniqued({*preferredVariant(variants), name});
}

std::optional<std::string> CatalogPlugin::preferredVariant(const std::vector<std::string>& variants) {
    if (variants.empty()) return std::nullopt;
    for (const std::string_view suffix : {"(s)", "(0->2)", "(m->s)", "(2->2)"})
        for (const auto& variant : variants)
            if (variant.ends_with(suffix)) return variant;
    return variants.front();
}

Json::Value CatalogPlugin::toJson() const {
    Json::Value json = Json::Value::object();
    json["name"] = name;
    Json::setOptional(json, "maker", maker);
    json["kind"] = rawValue(kind);
    json["formats"] = Json::Value::array();
    for (const auto format : formats) json["formats"].push_back(rawValue(format));
    json["categories"] = categories;
    Json::setOptional(json, "guessedCategory", guessedCategory);
    json["components"] = Json::Value::array();
    for (const auto& component : components) json["components"].push_back(component.toJson());
    json["variants"] = variants;
    json["bundles"] = Json::Value::array();
    for (const auto& bundle : bundles) json["bundles"].push_back(FileURL::text(bundle));
    Json::setOptional(json, "makerFromFiles", makerFromFiles);
    return json;
}

std::optional<CatalogPlugin> CatalogPlugin::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto member = [&](const char* key) -> const Json::Value* {
        const auto it = json.find(key);
        return it == json.end() ? nullptr : &*it;
    };
    const auto texts = [](const Json::Value* value) -> std::optional<std::vector<std::string>> {
        if (!value || !value->is_array()) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& item : *value) {
            if (!item.is_string()) return std::nullopt;
            out.push_back(item.get<std::string>());
        }
        return out;
    };
    const auto optionalText = [&](const char* key, std::optional<std::string>& out) {
        const Json::Value* value = member(key);
        if (!value || value->is_null()) return true;
        if (!value->is_string()) return false;
        out = value->get<std::string>();
        return true;
    };
    CatalogPlugin plugin;
    const Json::Value* name = member("name");
    const Json::Value* kind = member("kind");
    if (!name || !name->is_string() || !kind || !kind->is_string()) return std::nullopt;
    plugin.name = name->get<std::string>();
    const auto parsedKind = kindFromRawValue(kind->get_ref<const std::string&>());
    if (!parsedKind) return std::nullopt;
    plugin.kind = *parsedKind;
    const auto formats = texts(member("formats"));
    const auto categories = texts(member("categories"));
    const auto variants = texts(member("variants"));
    const auto bundles = texts(member("bundles"));
    const Json::Value* components = member("components");
    if (!formats || !categories || !variants || !bundles || !components || !components->is_array())
        return std::nullopt;
    for (const auto& raw : *formats) {
        const auto format = formatFromRawValue(raw);
        if (!format) return std::nullopt;
        plugin.formats.insert(*format);
    }
    plugin.categories = *categories;
    plugin.variants = *variants;
    for (const auto& text : *bundles) {
        const auto path = FileURL::path(text);
        if (!path) return std::nullopt;
        plugin.bundles.push_back(*path);
    }
    for (const auto& item : *components) {
        auto component = InstalledAudioUnits::Component::fromJson(item);
        if (!component) return std::nullopt;
        plugin.components.push_back(std::move(*component));
    }
    if (!optionalText("maker", plugin.maker) || !optionalText("guessedCategory", plugin.guessedCategory) ||
        !optionalText("makerFromFiles", plugin.makerFromFiles))
        return std::nullopt;
    return plugin;
}

std::size_t CatalogPluginHash::operator()(const CatalogPlugin& plugin) const {
    const std::hash<std::string> text;
    const auto optional = [&](const std::optional<std::string>& value) { return value ? text(*value) + 1 : 0; };
    std::size_t seed = 0;
    combine(seed, text(plugin.name));
    combine(seed, optional(plugin.maker));
    combine(seed, static_cast<std::size_t>(plugin.kind));
    std::size_t formats = 0;
    for (const auto format : plugin.formats) formats |= std::size_t(1) << static_cast<unsigned>(format);
    combine(seed, formats);
    for (const auto& category : plugin.categories) combine(seed, text(category));
    combine(seed, optional(plugin.guessedCategory));
    for (const auto& component : plugin.components) combine(seed, InstalledAudioUnits::ComponentHash{}(component));
    for (const auto& variant : plugin.variants) combine(seed, text(variant));
    for (const auto& bundle : plugin.bundles) combine(seed, std::filesystem::hash_value(bundle));
    combine(seed, optional(plugin.makerFromFiles));
    return seed;
}

namespace PluginCatalog {

std::string normalized(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    std::string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lower.data());
    const auto length = static_cast<int32_t>(lower.size());
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) continue;
        const auto mask = U_GET_GC_MASK(c);
        if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) out.append(lower, static_cast<std::size_t>(start),
                                                                          static_cast<std::size_t>(at - start));
    }
    return out;
}

std::string baseName(std::string_view text) {
    static const Text::Regex suffix(R"(\s\((m|s|m->s|s->s|\d+->\d+|mono|stereo)\)$)", true);
    const auto match = suffix.search(text);
    if (!match || match->begin == 0) return std::string(text);
    return std::string(text.substr(0, match->begin));
}

std::vector<std::string> uniqued(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& text : texts)
        if (seen.insert(text).second) out.push_back(text);
    return out;
}

void sortByName(std::vector<CatalogPlugin>& plugins) {
    std::stable_sort(plugins.begin(), plugins.end(), [](const CatalogPlugin& a, const CatalogPlugin& b) {
        if (const int order = Text::compareForBrowser(a.name, b.name); order != 0) return order < 0;
        return a.maker.value_or("") < b.maker.value_or("");
    });
}

std::pair<std::optional<std::string>, std::string> splitMakerName(std::string_view text) {
    const auto colon = text.find(": ");
    if (colon == std::string_view::npos) return {std::nullopt, std::string(text)};
    std::string maker = Text::trimmed(text.substr(0, colon), Text::Trim::spacesAndTabs);
    std::string name = Text::trimmed(text.substr(colon + 2), Text::Trim::spacesAndTabs);
    return {maker.empty() ? std::nullopt : std::optional(std::move(maker)), name.empty() ? std::string(text) : name};
}

}  // namespace PluginCatalog
}  // namespace tavrel
