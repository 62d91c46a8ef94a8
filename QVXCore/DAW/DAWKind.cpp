#include "QVXCore/DAW/DAWKind.h"

#include "QVXCore/Support/Text.h"

#include <string>

namespace tavrel {

std::string_view rawValue(DAWKind kind) {
    switch (kind) {
        case DAWKind::logic: return "logic";
        case DAWKind::ableton: return "ableton";
        case DAWKind::proTools: return "proTools";
    }
    return "logic";
}

std::optional<DAWKind> dawKindFromRawValue(std::string_view raw) {
    for (DAWKind kind : allDAWKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::string_view bundleIdentifier(DAWKind kind) {
    switch (kind) {
        case DAWKind::logic: return "com.apple.logic10";
        case DAWKind::ableton: return "com.ableton.live";
        case DAWKind::proTools: return "com.avid.ProTools";
    }
    return "";
}

std::optional<DAWKind> dawKindFromBundleID(std::string_view bundleID) {
    if (bundleID.starts_with(bundleIdentifier(DAWKind::ableton))) return DAWKind::ableton;
    if (bundleID == bundleIdentifier(DAWKind::logic)) return DAWKind::logic;
    if (bundleID == bundleIdentifier(DAWKind::proTools)) return DAWKind::proTools;
    return std::nullopt;
}

std::optional<DAWKind> dawKindFromFile(const std::filesystem::path& file) {
    std::string text = file.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::string extension = std::filesystem::path(text).extension().string();
    if (extension.size() < 2) return std::nullopt;
    const std::string lower = Text::lowercased(std::string_view(extension).substr(1));
    if (lower == "logicx") return DAWKind::logic;
    if (lower == "als") return DAWKind::ableton;
    if (lower == "ptx") return DAWKind::proTools;
    return std::nullopt;
}

std::string_view displayWord(DAWKind kind) {
    switch (kind) {
        case DAWKind::logic: return "Logic";
        case DAWKind::ableton: return "Live";
        case DAWKind::proTools: return "Pro Tools";
    }
    return "";
}

void to_json(Json::Value& json, DAWKind kind) { json = std::string(rawValue(kind)); }

void from_json(const Json::Value& json, DAWKind& kind) {
    if (json.is_string()) {
        if (auto known = dawKindFromRawValue(json.get_ref<const std::string&>())) {
            kind = *known;
            return;
        }
    }
    throw nlohmann::json::type_error::create(302, "not a DAW kind: " + json.dump(), &json);
}

}  // namespace tavrel
