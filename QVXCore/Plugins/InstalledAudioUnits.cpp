#include "QVXCore/Plugins/InstalledAudioUnits.h"

#include "QVXCore/Plugins/BundleFiles.h"
#include "QVXCore/Support/Places.h"

namespace tavrel {

std::string InstalledAudioUnits::Component::text() const { return type + " " + subtype + " " + manufacturer; }

Json::Value InstalledAudioUnits::Component::toJson() const {
    return Json::Value{{"type", type}, {"subtype", subtype}, {"manufacturer", manufacturer}};
}

std::optional<InstalledAudioUnits::Component> InstalledAudioUnits::Component::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    Component component;
    for (auto [key, field] : {std::pair{"type", &component.type}, std::pair{"subtype", &component.subtype},
                              std::pair{"manufacturer", &component.manufacturer}}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    return component;
}

std::size_t InstalledAudioUnits::ComponentHash::operator()(const Component& component) const {
    std::size_t seed = 0;
    for (const auto* part : {&component.type, &component.subtype, &component.manufacturer})
        seed ^= std::hash<std::string>{}(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

const std::vector<std::filesystem::path>& InstalledAudioUnits::folders() {
    static const std::vector<std::filesystem::path> standard{"/Library/Audio/Plug-Ins/Components",
                                                             Places::inHome("Library/Audio/Plug-Ins/Components")};
    return standard;
}

InstalledAudioUnits InstalledAudioUnits::scan(const std::vector<std::filesystem::path>& folders) {
    Names names;
    for (const auto& folder : folders)
        for (const auto& entry : BundleFiles::list(folder)) {
            if (!BundleFiles::hasExtension(entry, "component")) continue;
            for (auto& declared : BundleFiles::audioComponents(entry))
                names[Component{std::move(declared.type), std::move(declared.subtype),
                                std::move(declared.manufacturer)}] = std::move(declared.name);
        }
    return InstalledAudioUnits(std::move(names));
}

std::optional<std::string> InstalledAudioUnits::name(const Component& component) const {
    const auto it = names_.find(component);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrel
