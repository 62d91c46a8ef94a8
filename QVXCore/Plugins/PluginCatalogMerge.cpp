#include "QVXCore/Plugins/PluginCatalog.h"

#include <algorithm>
#include <unordered_map>

namespace tavrel::PluginCatalog {

namespace {

std::optional<CatalogPlugin::Kind> unitKind(std::string_view type) {
    if (type == "aufx" || type == "aumf") return CatalogPlugin::Kind::effect;
    if (type == "aumu") return CatalogPlugin::Kind::instrument;
    if (type == "aumi") return CatalogPlugin::Kind::midiEffect;
    if (type == "augn") return CatalogPlugin::Kind::other;
    return std::nullopt;
}

template <class T>
void appendMissing(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The working state of one merge: records by key, keys in first-stored order,
// and where a bundle of a given normalised name belongs.
class Table {
public:
    void add(CatalogPlugin record) {
        std::string key = record.id();
        if (!records_.contains(key)) order_.push_back(key);
        records_.insert_or_assign(std::move(key), std::move(record));
    }

    // A bundle's new record whose key is already held joins that record.
    void addFolding(CatalogPlugin record) {
        if (CatalogPlugin* held = find(record.id())) {
            fold(*held, record);
            return;
        }
        add(std::move(record));
    }

    CatalogPlugin* find(const std::string& key) {
        const auto it = records_.find(key);
        return it == records_.end() ? nullptr : &it->second;
    }

    const std::vector<std::string>& order() const { return order_; }
    std::unordered_map<std::string, std::string>& names() { return names_; }

    // A record stored under `key` whose maker changed moves to its new key,
    // so no two records share an id; when that key is taken the two are one
    // plug-in and fold together.
    void rekey(const std::string& key) {
        CatalogPlugin* record = find(key);
        if (!record) return;
        const std::string fresh = record->id();
        if (fresh == key) return;
        if (CatalogPlugin* target = find(fresh)) {
            fold(*target, *record);
            order_.erase(std::find(order_.begin(), order_.end(), key));
        } else {
            records_.emplace(fresh, std::move(*record));
            *std::find(order_.begin(), order_.end(), key) = fresh;
        }
        records_.erase(key);
        for (auto& [name, where] : names_)
            if (where == key) where = fresh;
    }

    std::vector<CatalogPlugin> inOrder() && {
        std::vector<CatalogPlugin> list;
        list.reserve(order_.size());
        for (const auto& key : order_) list.push_back(std::move(records_.at(key)));
        return list;
    }

private:
    static void fold(CatalogPlugin& into, const CatalogPlugin& from) {
        into.formats.insert(from.formats.begin(), from.formats.end());
        for (const auto& bundle : from.bundles) appendMissing(into.bundles, bundle);
        for (std::size_t i = 0; i < from.components.size(); ++i)
            if (std::find(into.components.begin(), into.components.end(), from.components[i]) ==
                into.components.end()) {
                into.components.push_back(from.components[i]);
                into.variants.push_back(i < from.variants.size() ? from.variants[i] : from.name);
            }
        for (const auto& category : from.categories) appendMissing(into.categories, category);
        if (from.kind == CatalogPlugin::Kind::instrument) into.kind = CatalogPlugin::Kind::instrument;
        if (!into.maker && !into.makerFromFiles) into.makerFromFiles = from.makerFromFiles;
    }

    std::unordered_map<std::string, CatalogPlugin> records_;
    std::vector<std::string> order_;
    std::unordered_map<std::string, std::string> names_;
};

}  // namespace

std::vector<CatalogPlugin> merge(const std::vector<UnitEntry>& units, const std::vector<BundleEntry>& bundles,
                                 const TagTable& tags, const std::vector<CatalogPlugin>& stock) {
    Table table;
    for (const auto& record : stock) table.add(record);

    for (const auto& unit : units) {
        const auto kind = unitKind(unit.component.type);
        if (!kind) continue;
        const auto [maker, listed] = splitMakerName(unit.fullName);
        const std::string name = baseName(listed);
        CatalogPlugin record;
        if (const CatalogPlugin* found = table.find(CatalogPlugin::key(maker, name)))
            record = *found;
        else
            record = CatalogPlugin(name, maker, *kind, {});
        if (*kind == CatalogPlugin::Kind::instrument) record.kind = CatalogPlugin::Kind::instrument;
        record.formats.insert(CatalogPlugin::Format::audioUnit);
        if (std::find(record.components.begin(), record.components.end(), unit.component) == record.components.end()) {
            record.components.push_back(unit.component);
            record.variants.push_back(listed);
        }
        appendMissing(record.bundles, unit.bundle);
        if (const auto it = tags.find(unit.component); it != tags.end())
            for (const auto& tag : it->second) appendMissing(record.categories, tag);
        table.add(std::move(record));
    }

    auto& names = table.names();
    for (const auto& key : table.order()) {
        const CatalogPlugin& record = *table.find(key);
        if (record.formats.contains(CatalogPlugin::Format::logic)) continue;
        names.try_emplace(normalized(record.name), key);
        if (record.maker) names[normalized(*record.maker + " " + record.name)] = key;
    }

    for (const auto& entry : bundles) {
        const auto [nameMaker, listed] = splitMakerName(entry.name);
        const std::string base = baseName(listed);
        const std::string whole = normalized(entry.name);
        auto it = names.find(whole);
        if (it == names.end()) it = names.find(normalized(base));
        CatalogPlugin* found = nullptr;
        std::string key;
        if (it != names.end()) {
            key = it->second;
            found = table.find(key);
            if (found && found->maker && entry.maker && normalized(*found->maker) != normalized(*entry.maker) &&
                !whole.starts_with(normalized(*found->maker)))
                found = nullptr;
        }
        if (found) {
            found->formats.insert(entry.format);
            appendMissing(found->bundles, entry.bundle);
            if (!found->maker) {
                found->maker = entry.maker ? entry.maker : nameMaker;
                if (!found->maker && !found->makerFromFiles) found->makerFromFiles = entry.plistMaker;
                if (found->maker) table.rekey(key);
            }
            continue;
        }
        CatalogPlugin record(base, entry.maker ? entry.maker : nameMaker,
                             entry.kind.value_or(looksLikeInstrument(base) ? CatalogPlugin::Kind::instrument
                                                                           : CatalogPlugin::Kind::effect),
                             {entry.format});
        record.bundles.push_back(entry.bundle);
        if (!record.maker) record.makerFromFiles = entry.plistMaker;
        const std::string newKey = record.id();
        table.addFolding(std::move(record));
        names[whole] = newKey;
        names[normalized(base)] = newKey;
    }

    auto list = std::move(table).inOrder();
    for (auto& record : list)
        if (record.categories.empty()) record.guessedCategory = guessCategory(record.name, record.kind);
    sortByName(list);
    return list;
}

std::vector<CatalogPlugin> scan(const Roots& roots, bool includeStock) {
    const auto units = readComponents(roots.components);
    const auto bundles = readBundles(roots);
    const TagTable tags = roots.tags ? readTags(*roots.tags) : TagTable{};
    return merge(units, bundles, tags, includeStock ? LogicStock::plugins() : std::vector<CatalogPlugin>{});
}

}  // namespace tavrel::PluginCatalog
