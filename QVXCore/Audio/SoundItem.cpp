#include "QVXCore/Audio/SoundItem.h"

#include "QVXCore/Support/Text.h"

#include <array>
#include <functional>

namespace tavrel {

namespace {

constexpr std::array<std::string_view, 4> kindRawValues = {"one_shot", "loop", "midi", "preset"};

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// The keys of an item, in the order they are written.
Json::Value field(const SoundItem& item, std::string_view key) {
    if (key == "path") return item.path;
    if (key == "name") return item.name;
    if (key == "fileExtension") return item.fileExtension;
    if (key == "pack") return item.pack;
    if (key == "kind") return std::string(rawValue(item.kind));
    if (key == "role") return std::string(TrackRole(item.role).rawValue());
    if (key == "tempo") return item.tempo ? Json::Value(*item.tempo) : Json::Value();
    if (key == "key") return item.key ? Json::Value(*item.key) : Json::Value();
    if (key == "duration") return item.duration ? Json::Value(*item.duration) : Json::Value();
    if (key == "roleHeard") return item.roleHeard ? Json::Value(*item.roleHeard) : Json::Value();
    if (key == "heardConfidence") return item.heardConfidence ? Json::Value(*item.heardConfidence) : Json::Value();
    if (key == "bytes") return item.bytes;
    return Json::toReferenceSeconds(item.modified);
}

constexpr std::array<std::string_view, 13> itemKeys = {
    "path", "name", "fileExtension", "pack", "kind", "role", "tempo", "key",
    "duration", "roleHeard", "heardConfidence", "bytes", "modified"};

}  // namespace

std::string_view rawValue(SoundKind kind) { return kindRawValues[static_cast<std::size_t>(kind)]; }

std::optional<SoundKind> soundKindFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kindRawValues.size(); ++i)
        if (kindRawValues[i] == raw) return static_cast<SoundKind>(i);
    return std::nullopt;
}

const std::vector<SoundKind>& allSoundKinds() {
    static const std::vector<SoundKind> kinds = {SoundKind::oneShot, SoundKind::loop, SoundKind::midi,
                                                 SoundKind::preset};
    return kinds;
}

void to_json(Json::Value& json, SoundKind kind) { json = std::string(rawValue(kind)); }

void from_json(const Json::Value& json, SoundKind& kind) {
    auto found = soundKindFromRawValue(json.get<std::string>());
    if (!found) throw Json::Value::type_error::create(302, "not a sound kind: " + json.get<std::string>(), &json);
    kind = *found;
}

SoundItem::SoundItem(std::string path_, std::string name_, std::string fileExtension_, std::string pack_,
                     SoundKind kind_, TrackRole role_, std::optional<int> tempo_, std::optional<std::string> key_,
                     std::optional<double> duration_, int64_t bytes_, platform::WallTime modified_)
    : path(std::move(path_)), name(std::move(name_)), fileExtension(std::move(fileExtension_)),
      pack(std::move(pack_)), kind(kind_), role(role_), tempo(tempo_), key(std::move(key_)), duration(duration_),
      bytes(bytes_), modified(modified_) {}

std::optional<MusicalKey> SoundItem::musicalKey() const {
    if (!key) return std::nullopt;
    return MusicalKey::parse(*key);
}

void to_json(Json::Value& json, const SoundItem& item) {
    json = Json::Value::object();
    for (auto key : itemKeys) {
        Json::Value value = field(item, key);
        if (!value.is_null()) json[std::string(key)] = std::move(value);
    }
}

void from_json(const Json::Value& json, SoundItem& item) {
    if (!json.is_object()) throw Json::Value::type_error::create(302, "a sound item is an object", &json);
    item.path = json.at("path").get<std::string>();
    item.name = json.at("name").get<std::string>();
    item.fileExtension = json.at("fileExtension").get<std::string>();
    item.pack = json.at("pack").get<std::string>();
    item.kind = json.at("kind").get<SoundKind>();
    item.role = json.at("role").get<TrackRole>();
    item.tempo = Json::optionalMember<int>(json, "tempo");
    item.key = Json::optionalMember<std::string>(json, "key");
    item.duration = Json::optionalMember<double>(json, "duration");
    item.roleHeard = Json::optionalMember<bool>(json, "roleHeard");
    item.heardConfidence = Json::optionalMember<double>(json, "heardConfidence");
    item.bytes = json.at("bytes").get<int64_t>();
    item.modified = Json::fromReferenceSeconds(json.at("modified").get<double>());
}

std::string encodeItem(const SoundItem& item) {
    std::string text = "{";
    bool first = true;
    for (auto key : itemKeys) {
        Json::Value value = field(item, key);
        if (value.is_null()) continue;
        if (!first) text += ',';
        first = false;
        text += Json::dump(Json::Value(std::string(key)));
        text += ':';
        text += Json::dump(value);
    }
    return text + "}";
}

namespace SoundLibraryIndexer {

const std::set<std::string>& audioExtensions() {
    static const std::set<std::string> extensions = {"wav", "wave", "aif", "aiff", "aifc",
                                                     "caf", "mp3",  "m4a", "flac"};
    return extensions;
}

const std::set<std::string>& midiExtensions() {
    static const std::set<std::string> extensions = {"mid", "midi"};
    return extensions;
}

const std::map<std::string, std::string>& presetFormats() {
    static const std::map<std::string, std::string> formats = {
        {"fxp", "VST preset"},        {"fxb", "VST bank"},
        {"vstpreset", "VST3 preset"}, {"aupreset", "Audio Unit preset"},
        {"serumpreset", "Serum 2"},   {"vital", "Vital"},
        {"h2p", "u-he"},              {"nmsv", "Massive"},
        {"nksf", "NKS"},              {"nki", "Kontakt"},
        {"phaseplant", "Phase Plant"}, {"patch", "Logic patch"},
        {"pst", "Logic plug-in setting"}, {"cst", "Logic channel strip"},
        {"adg", "Ableton rack"},      {"adv", "Ableton preset"},
    };
    return formats;
}

const std::set<std::string>& packageExtensions() {
    static const std::set<std::string> extensions = {"logicx", "band",      "app",    "component", "vst",
                                                     "vst3",   "bundle",    "framework", "plugin"};
    return extensions;
}

SoundKind audioKind(std::string_view name, const std::vector<std::string>& folders, std::optional<int> tempo,
                    std::optional<double> duration) {
    std::vector<std::string> texts;
    for (const auto& folder : folders) texts.push_back(Text::lowercased(folder));
    texts.push_back(Text::lowercased(name));
    const auto anyContains = [&](std::initializer_list<std::string_view> words) {
        for (const auto& text : texts)
            for (auto word : words)
                if (text.find(word) != std::string::npos) return true;
        return false;
    };
    if (anyContains({"one shot", "oneshot", "one-shot", "one_shot"})) return SoundKind::oneShot;
    if (anyContains({"loop"})) return SoundKind::loop;
    if (tempo && duration && *duration >= 1.5) return SoundKind::loop;
    return SoundKind::oneShot;
}

}  // namespace SoundLibraryIndexer

}  // namespace tavrel

std::size_t std::hash<tavrel::SoundItem>::operator()(const tavrel::SoundItem& item) const noexcept {
    std::size_t seed = 0;
    using std::hash;
    tavrel::combine(seed, hash<std::string>()(item.path));
    tavrel::combine(seed, hash<std::string>()(item.name));
    tavrel::combine(seed, hash<std::string>()(item.fileExtension));
    tavrel::combine(seed, hash<std::string>()(item.pack));
    tavrel::combine(seed, static_cast<std::size_t>(item.kind));
    tavrel::combine(seed, item.role.index());
    tavrel::combine(seed, hash<std::optional<int>>()(item.tempo));
    tavrel::combine(seed, hash<std::optional<std::string>>()(item.key));
    tavrel::combine(seed, hash<std::optional<double>>()(item.duration));
    tavrel::combine(seed, hash<std::optional<bool>>()(item.roleHeard));
    tavrel::combine(seed, hash<std::optional<double>>()(item.heardConfidence));
    tavrel::combine(seed, hash<int64_t>()(item.bytes));
    tavrel::combine(seed, hash<int64_t>()(item.modified.time_since_epoch().count()));
    return seed;
}
