#include "QVXCore/Plugins/BundleFiles.h"
#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json5.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>

namespace tavrel::PluginCatalog {

namespace fs = std::filesystem;

namespace {
// Far above any real module information or tag file.
constexpr std::uintmax_t smallFileLimit = 16u << 20;
}  // namespace

Roots Roots::standard() {
    const fs::path system = "/Library/Audio/Plug-Ins";
    const fs::path user = Places::inHome("Library/Audio/Plug-Ins");
    return Roots{{system / "Components", user / "Components"},
                 {system / "VST3", user / "VST3"},
                 {system / "VST", user / "VST"},
                 {system / "CLAP", user / "CLAP"},
                 Places::inHome("Music/Audio Music Apps/Databases/Tags")};
}

std::vector<UnitEntry> readComponents(const std::vector<fs::path>& folders) {
    std::vector<UnitEntry> entries;
    for (const auto& folder : folders)
        for (const auto& bundle : BundleFiles::list(folder)) {
            if (!BundleFiles::hasExtension(bundle, "component")) continue;
            for (auto& declared : BundleFiles::audioComponents(bundle))
                entries.push_back(UnitEntry{{std::move(declared.type), std::move(declared.subtype),
                                             std::move(declared.manufacturer)},
                                            std::move(declared.name),
                                            bundle});
        }
    return entries;
}

std::optional<ModuleInfo> moduleInfo(std::string_view bytes) {
    const auto json = Json5::parse(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    const auto text = [](const Json::Value* object, const char* key) -> std::optional<std::string> {
        if (!object) return std::nullopt;
        const auto it = object->find(key);
        if (it == object->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const Json::Value* factory = nullptr;
    if (const auto it = json->find("Factory Info"); it != json->end() && it->is_object()) factory = &*it;
    const Json::Value* audio = nullptr;
    if (const auto it = json->find("Classes");
        it != json->end() && it->is_array() && std::all_of(it->begin(), it->end(), [](const Json::Value& item) {
            return item.is_object();
        })) {
        for (const auto& item : *it)
            if (text(&item, "Category") == "Audio Module Class") {
                audio = &item;
                break;
            }
    }
    std::vector<std::string> subCategories;
    if (audio)
        if (const auto it = audio->find("Sub Categories"); it != audio->end() && it->is_array() &&
                                                             std::all_of(it->begin(), it->end(), [](const Json::Value& v) {
                                                                 return v.is_string();
                                                             }))
            for (const auto& item : *it) subCategories.push_back(item.get<std::string>());
    const auto has = [&](std::string_view word) {
        return std::find(subCategories.begin(), subCategories.end(), word) != subCategories.end();
    };
    ModuleInfo info;
    if (has("Instrument"))
        info.kind = CatalogPlugin::Kind::instrument;
    else if (has("Fx"))
        info.kind = CatalogPlugin::Kind::effect;
    // An audio class's own vendor, even an empty one, hides the factory's.
    if (audio && audio->contains("Vendor") && (*audio)["Vendor"].is_string())
        info.vendor = text(audio, "Vendor");
    else
        info.vendor = text(factory, "Vendor");
    if (info.vendor && info.vendor->empty()) info.vendor.reset();
    info.name = text(audio, "Name");
    return info;
}

std::optional<ModuleInfo> readModuleInfo(const fs::path& bundle) {
    const auto bytes = Files::read(bundle / "Contents" / "Resources" / "moduleinfo.json", smallFileLimit);
    if (!bytes) return std::nullopt;
    return moduleInfo(*bytes);
}

std::vector<BundleEntry> readBundles(const Roots& roots) {
    std::vector<BundleEntry> entries;
    const std::array passes{std::tuple{&roots.vst3, "vst3", CatalogPlugin::Format::vst3},
                            std::tuple{&roots.vst, "vst", CatalogPlugin::Format::vst},
                            std::tuple{&roots.clap, "clap", CatalogPlugin::Format::clap}};
    for (const auto& [folders, extension, format] : passes)
        for (const auto& folder : *folders)
            for (const auto& bundle : BundleFiles::list(folder)) {
                if (!BundleFiles::hasExtension(bundle, extension)) continue;
                BundleEntry entry{bundle.stem().string(), format, std::nullopt, std::nullopt, bundle, std::nullopt};
                if (format == CatalogPlugin::Format::vst3)
                    if (const auto info = readModuleInfo(bundle)) {
                        entry.maker = info->vendor;
                        entry.kind = info->kind;
                        if (info->name && !info->name->empty()) entry.name = *info->name;
                    }
                if (!entry.maker) entry.plistMaker = makerFromBundle(bundle);
                entries.push_back(std::move(entry));
            }
    return entries;
}

// --- Logic's tag database ---

std::optional<InstalledAudioUnits::Component> tagComponent(std::string_view fileName) {
    std::string rest(fileName);
    for (std::size_t at; (at = rest.find(".tagset")) != std::string::npos;) rest.erase(at, 7);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t dash = std::min(rest.find('-', start), rest.size());
        if (dash > start) pieces.push_back(rest.substr(start, dash - start));
        start = dash + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    std::array<std::string, 3> codes;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& piece = pieces[i];
        if (piece.size() != 8 || !std::all_of(piece.begin(), piece.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        std::uint32_t value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value, 16);
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = static_cast<unsigned char>((value >> shift) & 0xFF);
            if (byte < 32 || byte > 126) return std::nullopt;
            codes[i] += static_cast<char>(byte);
        }
    }
    return InstalledAudioUnits::Component{codes[0], codes[1], codes[2]};
}

std::optional<std::vector<std::string>> tagsInFile(std::string_view bytes) {
    const auto root = Plist::Value::read(bytes);
    if (!root || !root->dictionary()) return std::nullopt;
    const Plist::Value* tags = root->find("tags");
    if (!tags || !tags->dictionary()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& [key, value] : *tags->dictionary())
        if (key.find_first_not_of(" \t") != std::string::npos) texts.push_back(key);
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

TagTable readTags(const fs::path& folder) {
    TagTable table;
    for (const auto& file : BundleFiles::list(folder)) {
        const std::string name = file.filename().string();
        if (!name.ends_with(".tagset")) continue;
        const auto component = tagComponent(name);
        if (!component) continue;
        const auto bytes = Files::read(file, smallFileLimit);
        if (!bytes) continue;
        auto tags = tagsInFile(*bytes);
        if (!tags || tags->empty()) continue;
        table[*component] = std::move(*tags);
    }
    return table;
}

// --- Makers from bundle files ---

std::optional<std::string> makerFromCopyright(std::string_view text) {
    static const Text::Regex pattern(
        R"((?:©|\([Cc]\)|[Cc]opyright)\s*(?:©|\([Cc]\))?\s*(?:\d{4}(?:\s*[-–]\s*\d{4})?\s*,?\s*)?(?:by\s+)?([A-Za-z][A-Za-z0-9 .&'-]*))");
    const auto match = pattern.search(text);
    if (!match || match->groups.size() < 2 || !match->groups[1] || match->groups[1]->empty()) return std::nullopt;
    std::string captured = *match->groups[1];
    if (const auto stop = captured.find(". "); stop != std::string::npos) captured.resize(stop);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= captured.size()) {
        const std::size_t space = std::min(captured.find(' ', start), captured.size());
        std::string word = captured.substr(start, space - start);
        start = space + 1;
        const auto first = word.find_first_not_of('.');
        if (first == std::string::npos) continue;
        word = word.substr(first, word.find_last_not_of('.') - first + 1);
        if (!word.empty()) words.push_back(std::move(word));
    }
    static constexpr std::array<std::string_view, 14> companyWords{
        "inc", "llc", "gmbh", "ltd", "limited", "corporation", "corp", "co", "sa", "ag", "bv", "srl", "sl", "all"};
    std::string joined;
    for (const auto& word : words) {
        const std::string lower = Text::lowercased(word);
        if (std::find(companyWords.begin(), companyWords.end(), lower) != companyWords.end()) break;
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    const auto first = joined.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    joined = joined.substr(first, joined.find_last_not_of(" \t") - first + 1);
    const std::string lower = Text::lowercased(joined);
    if (joined.size() < 2 || lower == "copyright" || lower == "rights") return std::nullopt;
    return joined;
}

std::optional<std::string> makerFromIdentifier(std::string_view identifier, std::string_view bundleName) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= identifier.size()) {
        const std::size_t dot = std::min(identifier.find('.', start), identifier.size());
        if (dot > start) pieces.push_back(identifier.substr(start, dot - start));
        start = dot + 1;
    }
    static constexpr std::array<std::string_view, 21> domainWords{
        "com", "net", "org", "io", "co", "de", "fr", "jp", "uk", "it", "nl",
        "se",  "ch",  "at",  "dk", "fi", "no", "es", "ca", "au", "audio"};
    static constexpr std::array<std::string_view, 11> genericWords{"vst",     "vst3",    "clap",        "audiounit",
                                                                   "plugin",  "plugins", "yourcompany", "mycompany",
                                                                   "company", "juce",    "steinberg"};
    std::size_t first = 0;
    while (first < pieces.size() &&
           std::find(domainWords.begin(), domainWords.end(), Text::lowercased(pieces[first])) != domainWords.end())
        ++first;
    if (pieces.size() - first < 2) return std::nullopt;
    const std::string_view candidate = pieces[first];
    if (std::find(genericWords.begin(), genericWords.end(), Text::lowercased(candidate)) != genericWords.end())
        return std::nullopt;
    if (normalized(candidate) == normalized(bundleName)) return std::nullopt;
    return std::string(candidate);
}

std::optional<std::string> makerFromBundle(const fs::path& bundle) {
    const auto info = BundleFiles::infoDictionary(bundle);
    if (!info) return std::nullopt;
    for (const char* key : {"NSHumanReadableCopyright", "CFBundleGetInfoString"})
        if (const auto text = info->text(key))
            if (auto maker = makerFromCopyright(*text)) return maker;
    const auto identifier = info->text("CFBundleIdentifier");
    if (!identifier) return std::nullopt;
    return makerFromIdentifier(*identifier, bundle.stem().string());
}

}  // namespace tavrel::PluginCatalog
