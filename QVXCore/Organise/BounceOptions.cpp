#include "QVXCore/Organise/BounceOptions.h"

#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/Support/Settings.h"

#include <algorithm>

namespace tavrel {

namespace {

using Options = BounceOptions;

constexpr std::array<std::string_view, 2> destinationRaw{"New Track", "Selected Track"};
constexpr std::array<std::string_view, 3> filesRaw{"One File", "One File per Track", "One File per Region"};
constexpr std::array<std::string_view, 3> sourceRaw{"Leave", "Mute", "Delete"};
constexpr std::array<std::string_view, 6> boxRaw{"Include Instrument Multi-Outputs", "Bypass Effect Plug-ins",
                                                 "Bounce Second Loop Pass",          "Include Audio Tail in File",
                                                 "Include Audio Tail in Region",     "Include Volume/Pan Automation"};

template <class E, std::size_t N>
std::optional<E> fromTable(const std::array<std::string_view, N>& table, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == raw) return static_cast<E>(i);
    return std::nullopt;
}

template <class E, std::size_t N>
std::array<E, N> casesOf() {
    std::array<E, N> cases{};
    for (std::size_t i = 0; i < N; ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// The "boxes" array: title, value, title, value... None when it is not
// made of such pairs.
std::optional<std::map<Options::Box, bool>> readBoxes(const Json::Value& json) {
    if (!json.is_array() || json.size() % 2 != 0) return std::nullopt;
    std::map<Options::Box, bool> boxes;
    for (std::size_t i = 0; i < json.size(); i += 2) {
        if (!json[i].is_string() || !json[i + 1].is_boolean()) return std::nullopt;
        const auto box = Options::boxFromRawValue(json[i].get_ref<const std::string&>());
        if (!box) return std::nullopt;
        boxes[*box] = json[i + 1].get<bool>();
    }
    return boxes;
}

template <class E>
std::optional<E> readTitle(const Json::Value& json, const char* key,
                           std::optional<E> (*fromRaw)(std::string_view)) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return fromRaw(it->get_ref<const std::string&>());
}

}  // namespace

std::map<Options::Box, bool> BounceOptions::defaultBoxes() {
    return {{Box::tailInFile, true}, {Box::volumePanAutomation, true}};
}

bool BounceOptions::isOn(Box box) const {
    const auto it = boxes.find(box);
    return it != boxes.end() && it->second;
}

void BounceOptions::setOn(Box box, bool on) { boxes[box] = on; }

BounceSpec BounceOptions::bounceSpec() const {
    BounceSpec spec(!isOn(Box::bypassEffects), isOn(Box::volumePanAutomation), normalize);
    spec.regions = *this;
    return spec;
}

std::string_view BounceOptions::rawValue(Destination value) { return destinationRaw[static_cast<std::size_t>(value)]; }
std::string_view BounceOptions::rawValue(Files value) { return filesRaw[static_cast<std::size_t>(value)]; }
std::string_view BounceOptions::rawValue(Source value) { return sourceRaw[static_cast<std::size_t>(value)]; }
std::string_view BounceOptions::rawValue(Box value) { return boxRaw[static_cast<std::size_t>(value)]; }

std::optional<Options::Destination> BounceOptions::destinationFromRawValue(std::string_view raw) {
    return fromTable<Destination>(destinationRaw, raw);
}
std::optional<Options::Files> BounceOptions::filesFromRawValue(std::string_view raw) {
    return fromTable<Files>(filesRaw, raw);
}
std::optional<Options::Source> BounceOptions::sourceFromRawValue(std::string_view raw) {
    return fromTable<Source>(sourceRaw, raw);
}
std::optional<Options::Box> BounceOptions::boxFromRawValue(std::string_view raw) { return fromTable<Box>(boxRaw, raw); }

const std::array<Options::Destination, 2>& BounceOptions::allDestinations() {
    static const auto cases = casesOf<Destination, 2>();
    return cases;
}
const std::array<Options::Files, 3>& BounceOptions::allFiles() {
    static const auto cases = casesOf<Files, 3>();
    return cases;
}
const std::array<Options::Source, 3>& BounceOptions::allSources() {
    static const auto cases = casesOf<Source, 3>();
    return cases;
}
const std::array<Options::Box, 6>& BounceOptions::allBoxes() {
    static const auto cases = casesOf<Box, 6>();
    return cases;
}

Json::Value BounceOptions::toJson() const {
    Json::Value json = Json::Value::object();
    json["destination"] = std::string(rawValue(destination));
    json["files"] = std::string(rawValue(files));
    json["source"] = std::string(rawValue(source));
    Json::Value pairs = Json::Value::array();
    for (const auto& [box, on] : boxes) {
        pairs.push_back(std::string(rawValue(box)));
        pairs.push_back(on);
    }
    json["boxes"] = std::move(pairs);
    json["normalize"] = std::string(normalize.rawValue());
    return json;
}

BounceOptions BounceOptions::fromJson(const Json::Value& json) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "bounce options are an object", &json);
    BounceOptions options;
    options.destination = readTitle<Destination>(json, "destination", destinationFromRawValue).value_or(Destination::newTrack);
    options.files = readTitle<Files>(json, "files", filesFromRawValue).value_or(Files::one);
    options.source = readTitle<Source>(json, "source", sourceFromRawValue).value_or(Source::mute);
    const auto boxes = json.find("boxes");
    options.boxes = (boxes == json.end() ? std::nullopt : readBoxes(*boxes)).value_or(defaultBoxes());
    options.normalize = readTitle<DeliverySpec::Normalize>(json, "normalize", DeliverySpec::Normalize::fromRawValue)
                            .value_or(DeliverySpec::Normalize::off);
    return options;
}

std::string BounceOptions::encoded() const { return Json::dump(toJson()); }

std::optional<BounceOptions> BounceOptions::decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    return fromJson(*json);
}

BounceOptions BounceOptions::stored(const SettingsStore& settings) {
    const auto value = settings.value(std::string(settingsKey));
    if (!value || !value->is_object()) return {};
    return fromJson(*value);
}

tavrel::Files::Status BounceOptions::store(SettingsStore& settings) const {
    return settings.setValue(std::string(settingsKey), toJson());
}

void to_json(Json::Value& json, const BounceOptions& options) { json = options.toJson(); }
void from_json(const Json::Value& json, BounceOptions& options) { options = BounceOptions::fromJson(json); }

}  // namespace tavrel
