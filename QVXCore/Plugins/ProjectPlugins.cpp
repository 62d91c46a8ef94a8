#include "QVXCore/Plugins/ProjectPlugins.h"

#include "QVXCore/Plugins/BundleFiles.h"
#include "QVXCore/Support/Files.h"

#include <algorithm>
#include <unordered_map>

namespace tavrel::ProjectPlugins {

namespace fs = std::filesystem;

namespace {

bool printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

std::string reversed(std::string_view bytes) { return std::string(bytes.rbegin(), bytes.rend()); }

struct Hit {
    std::size_t at;
    Use use;
};

// The reference whose reversed type code sits at p, or none.
std::optional<Use> referenceAt(std::string_view data, std::size_t p, std::string_view type) {
    const auto byte = [&](std::ptrdiff_t offset) {
        return static_cast<unsigned char>(data[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + offset)]);
    };
    // Logic 10.4 writes 0 where later versions write 2 before the name.
    if (byte(-18) != 2 && byte(-18) != 0) return std::nullopt;
    if (byte(-17) != 2) return std::nullopt;
    if (byte(-16) == 0 || !printable(byte(-16))) return std::nullopt;
    std::ptrdiff_t end = -4;
    for (std::ptrdiff_t offset = -15; offset <= -5; ++offset)
        if (byte(offset) == 0) {
            end = offset;
            break;
        }
    for (std::ptrdiff_t offset = -16; offset < end; ++offset)
        if (!printable(byte(offset))) return std::nullopt;
    for (std::ptrdiff_t offset : {-4, -3, -2, -1, 4, 5, 6, 7})
        if (!printable(byte(offset))) return std::nullopt;
    Use use;
    use.name.assign(data.substr(p - 16, static_cast<std::size_t>(end + 16)));
    use.type = std::string(type);
    use.subtype = reversed(data.substr(p + 4, 4));
    use.manufacturer = reversed(data.substr(p - 4, 4));
    use.markedMissing = byte(-20) == 0xFF && byte(-19) == 0x3F && byte(10) == 0xFF && byte(11) == 0xFF;
    return use;
}

}  // namespace

std::vector<Use> usesInData(std::string_view data) {
    std::vector<Hit> hits;
    const std::size_t n = data.size();
    if (n < 33) return {};
    for (const auto& code : typeCodes) {
        for (std::size_t p = 20; p + 12 <= n;) {
            if (data.substr(p, 4) != code.searched) {
                ++p;
                continue;
            }
            if (auto use = referenceAt(data, p, code.type)) hits.push_back(Hit{p, std::move(*use)});
            p += 4;
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at < b.at; });
    std::vector<Use> uses;
    uses.reserve(hits.size());
    for (auto& hit : hits) uses.push_back(std::move(hit.use));
    return uses;
}

std::vector<Use> usesInProject(const fs::path& bundle) {
    std::vector<std::string> names;
    for (const auto& entry : BundleFiles::list(bundle / "Alternatives")) {
        std::string name = entry.filename().string();
        if (!name.starts_with('.')) names.push_back(std::move(name));
    }
    if (names.empty()) return {};
    std::sort(names.begin(), names.end());
    const auto bytes = Files::read(bundle / "Alternatives" / names.front() / "ProjectData");
    if (!bytes) return {};
    return usesInData(*bytes);
}

std::vector<Plugin> summarize(const std::vector<Use>& uses, const InstalledAudioUnits* installed) {
    struct Group {
        std::string name;
        InstalledAudioUnits::Component component;
        int64_t count = 0;
        bool marked = false;
    };
    std::vector<Group> groups;
    std::unordered_map<InstalledAudioUnits::Component, std::size_t, InstalledAudioUnits::ComponentHash> where;
    for (const auto& use : uses) {
        InstalledAudioUnits::Component component{use.type, use.subtype, use.manufacturer};
        auto [it, fresh] = where.try_emplace(component, groups.size());
        if (fresh) groups.push_back(Group{use.name, std::move(component)});
        Group& group = groups[it->second];
        ++group.count;
        group.marked = group.marked || use.markedMissing;
    }
    // An empty table says the folders gave nothing, not that nothing is installed.
    const InstalledAudioUnits* known = installed && installed->count() > 0 ? installed : nullptr;
    std::vector<Plugin> missing, present;
    for (auto& group : groups) {
        Plugin plugin{group.name, group.component, group.count, false, std::nullopt};
        if (installed) plugin.installedName = installed->name(group.component);
        if (group.component.manufacturer == "appl")
            plugin.missing = false;
        else if (known)
            plugin.missing = !known->contains(group.component);
        else
            plugin.missing = group.marked;
        (plugin.missing ? missing : present).push_back(std::move(plugin));
    }
    missing.insert(missing.end(), std::make_move_iterator(present.begin()), std::make_move_iterator(present.end()));
    return missing;
}

}  // namespace tavrel::ProjectPlugins
