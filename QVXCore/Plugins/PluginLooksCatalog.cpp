#include "QVXCore/Plugins/PluginLooksCatalog.h"

#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Plugins/PluginLooks.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <set>

namespace tavrel {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> makerAliases{{
    {"universalaudiouadx", "universalaudio"},
    {"uad", "universalaudio"},
    {"valhalladspllc", "valhalladsp"},
    {"dmgaudio", "dmgaudio"},
    {"acustica", "acusticaaudio"},
    {"brainworx", "pluginalliance"},
    {"bx", "pluginalliance"},
    {"solidstatelogic", "ssl"},
    {"nativeinstrumentsgmbh", "nativeinstruments"},
    {"izotopeinc", "izotope"},
    {"soundtoysinc", "soundtoys"},
    {"arturiasa", "arturia"},
    {"xferrecordsllc", "xferrecords"},
}};

constexpr std::array<std::string_view, 27> stopWords{
    "uad", "uadx", "ua", "x64", "plug", "plugin", "plugins", "in", "the", "and", "for", "legacy", "stereo", "mono",
    "native", "collection", "bundle", "classic", "edition", "series", "s", "m", "fx", "by", "v2", "v3", "live"};

// Words that say too little alone, so the name's second word must match
// too. The last six are engineers whose names head signature series.
constexpr std::array<std::string_view, 36> genericFirstWords{
    "little", "big", "mini", "micro", "super", "pro", "studio", "vintage", "classic", "abbey", "road", "neve",
    "ssl", "api", "the", "free", "one", "smart", "pure", "oxford", "renaissance", "magma", "onekob", "oneknob",
    "precision", "brainworx", "bx", "guitar", "ozone", "drum",
    "cla", "jjp", "kramer", "eddie", "manny", "scheps"};

std::optional<std::string> stringAt(const Json::Value& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::vector<std::string> installedNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const auto piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        auto name = Text::trimmed(piece, Text::Trim::blanks);
        if (!name.empty()) names.push_back(std::move(name));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

template <class Range>
bool holds(const Range& range, std::string_view word) {
    return std::ranges::find(range, word) != std::ranges::end(range);
}

}  // namespace

std::filesystem::path PluginLooksCatalog::folder() { return PluginLooks::cacheFolder() / "catalog"; }

std::vector<PluginLooksCatalog::Entry> PluginLooksCatalog::parse(std::string_view text,
                                                                 const std::filesystem::path& folder) {
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const auto json = Json::parse(line);
        if (!json || !json->is_object()) continue;
        auto maker = stringAt(*json, "maker");
        const auto file = stringAt(*json, "file");
        if (!maker || !file) continue;
        Entry entry;
        entry.maker = std::move(*maker);
        entry.product = stringAt(*json, "product").or_else([&] { return stringAt(*json, "name"); }).value_or("");
        entry.page = stringAt(*json, "page");
        entry.file = folder / std::filesystem::path(*file);
        if (const auto installed = stringAt(*json, "installed")) entry.installed = installedNames(*installed);
        entries.push_back(std::move(entry));
    }
    return entries;
}

PluginLooksCatalog PluginLooksCatalog::load(const std::filesystem::path& folder) {
    const auto text = Files::read(folder / "catalog.jsonl", std::uintmax_t(64) << 20);
    if (!text) return {};
    return init(parse(*text, folder));
}

PluginLooksCatalog PluginLooksCatalog::init(std::vector<Entry> entries) {
    PluginLooksCatalog catalog;
    for (const auto& entry : entries) {
        catalog.byMaker[makerKey(entry.maker)].push_back(entry);
        // The first entry that lists a name keeps it.
        for (const auto& name : entry.installed) catalog.byInstalled.try_emplace(PluginCatalog::normalized(name), entry);
    }
    catalog.entries = std::move(entries);
    return catalog;
}

std::string PluginLooksCatalog::makerKey(std::string_view maker) {
    auto key = PluginCatalog::normalized(maker);
    for (const auto& [alias, target] : makerAliases)
        if (key == alias) return std::string(target);
    return key;
}

bool PluginLooksCatalog::isStopWord(std::string_view word) { return holds(stopWords, word); }
bool PluginLooksCatalog::isGenericFirstWord(std::string_view word) { return holds(genericFirstWords, word); }

std::vector<std::string> PluginLooksCatalog::tokens(std::string_view text) {
    const auto lower = Text::lowercased(text);
    std::vector<std::string> result;
    std::string run;
    const auto finish = [&] {
        if (!run.empty() && !isStopWord(run)) result.push_back(run);
        run.clear();
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
    const auto length = static_cast<int32_t>(lower.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t begin = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const auto mask = U_GET_GC_MASK(c);
        if (c >= 0 && (mask & (U_GC_L_MASK | U_GC_N_MASK)))
            run.append(lower, std::size_t(begin), std::size_t(i - begin));
        else
            finish();
    }
    finish();
    return result;
}

std::vector<std::string> PluginLooksCatalog::words(std::string_view text) {
    std::vector<std::string> result;
    const auto lower = std::string(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
    const auto length = static_cast<int32_t>(lower.size());
    std::string piece;
    const auto finish = [&] {
        auto word = PluginCatalog::normalized(piece);
        if (!word.empty() && !isStopWord(word)) result.push_back(std::move(word));
        piece.clear();
    };
    int32_t i = 0;
    while (i < length) {
        const int32_t begin = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isUWhiteSpace(c))
            finish();
        else
            piece.append(lower, std::size_t(begin), std::size_t(i - begin));
    }
    finish();
    return result;
}

std::optional<PluginLooksCatalog::Entry> PluginLooksCatalog::match(const CatalogPlugin& plugin,
                                                                   const PluginLooksCatalog& catalog) {
    if (const auto it = catalog.byInstalled.find(PluginCatalog::normalized(plugin.name));
        it != catalog.byInstalled.end())
        return it->second;

    const auto& makerText = plugin.maker ? plugin.maker : plugin.makerFromFiles;
    if (!makerText) return std::nullopt;
    const auto candidates = catalog.byMaker.find(makerKey(*makerText));
    if (candidates == catalog.byMaker.end()) return std::nullopt;

    const auto base = PluginCatalog::baseName(plugin.name);
    const auto nameTokens = tokens(base);
    const auto nameWords = words(base);
    if (nameWords.empty()) return std::nullopt;
    const std::string& first = nameWords[0];
    std::optional<std::string> second;
    if (isGenericFirstWord(first) && nameWords.size() >= 2) second = nameWords[1];

    const Entry* best = nullptr;
    double bestScore = 0;
    for (const auto& candidate : candidates->second) {
        const auto productTokenList = tokens(candidate.product);
        const std::set<std::string> productTokens(productTokenList.begin(), productTokenList.end());
        const auto productWordList = words(candidate.product);
        const std::set<std::string> productWords(productWordList.begin(), productWordList.end());
        const auto present = [&](const std::string& word) {
            return productWords.contains(word) || productTokens.contains(word);
        };
        if (!present(first) || (second && !present(*second))) continue;

        const std::set<std::string> nameTokenSet(nameTokens.begin(), nameTokens.end());
        double score = 0;
        for (const auto& token : nameTokens)
            if (productTokens.contains(token)) score += 1;
        for (const auto& token : productTokens)
            if (!nameTokenSet.contains(token)) score -= 0.1;
        if (!best || score > bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace tavrel
