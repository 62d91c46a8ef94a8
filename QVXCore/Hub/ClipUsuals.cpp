#include "QVXCore/Hub/ClipUsuals.h"

#include <cmath>

#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/PrivateSocket.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr double tolerance = 0.000001;
constexpr double confidenceFloor = 0.6;

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

const std::map<std::string, double>& ClipUsuals::defaults() {
    static const std::map<std::string, double> table{
        {"drive", 0},    {"ceiling", 0},  {"knee", 0},       {"output", 0},   {"mix", 100},   {"quality", 1},
        {"truepeak", 1}, {"stereo", 0},   {"match", 0},      {"delta", 0},    {"bypass", 0},  {"bands", 1},
        {"xover1", 150}, {"xover2", 3000}, {"b1drive", 0},   {"b2drive", 0},  {"b3drive", 0}, {"b1knee", 0},
        {"b2knee", 0},   {"b3knee", 0},   {"solo", 0},       {"headroom", 3}};
    return table;
}

const std::set<std::string>& ClipUsuals::transient() {
    static const std::set<std::string> names{"delta", "bypass", "solo"};
    return names;
}

fs::path ClipUsuals::file(const fs::path& folder) { return folder / "clip-usuals.json"; }

ClipUsuals ClipUsuals::load(const fs::path& folder) {
    const auto bytes = Files::read(file(folder));
    if (!bytes) return {};
    return decode(*bytes);
}

ClipUsuals ClipUsuals::decode(std::string_view bytes) {
    const auto object = Json::parse(bytes);
    if (!object || !object->is_object()) return {};
    ClipUsuals usuals;
    const auto byRole = object->find("byRole");
    if (byRole == object->end() || !byRole->is_object()) return {};
    for (const auto& [role, value] : byRole->items()) {
        if (!value.is_object()) return {};
        const auto params = value.find("params");
        const auto track = value.find("track");
        const auto savedAt = value.find("savedAt");
        if (params == value.end() || !params->is_object() || track == value.end() || !track->is_string() ||
            savedAt == value.end() || !savedAt->is_string())
            return {};
        Usual usual;
        for (const auto& [name, number] : params->items()) {
            if (!number.is_number()) return {};
            usual.params[name] = number.get<double>();
        }
        usual.track = track->get<std::string>();
        const auto date = OskivaHub::readISODate(savedAt->get<std::string>());
        if (!date) return {};
        usual.savedAt = *date;
        usuals.byRole[role] = std::move(usual);
    }
    return usuals;
}

std::string ClipUsuals::encode() const {
    Json::Value roles = Json::Value::object();
    for (const auto& [role, usual] : byRole) {
        Json::Value params = Json::Value::object();
        for (const auto& [name, value] : usual.params) params[name] = value;
        roles[role] = Json::Value{{"params", params}, {"track", usual.track}, {"savedAt", OskivaHub::isoDate(usual.savedAt)}};
    }
    return Json::dump(Json::Value{{"byRole", roles}}, true);
}

bool ClipUsuals::save(const fs::path& folder) const {
    std::error_code error;
    if (!fs::exists(folder, error)) (void)PrivateSocket::makePrivateFolder(folder);
    for (const auto& [role, usual] : byRole)
        for (const auto& [name, value] : usual.params)
            if (!std::isfinite(value)) return false;
    return Files::writeAtomically(file(folder), encode()).has_value();
}

bool ClipUsuals::isDefault(const std::map<std::string, double>& params) {
    if (params.empty()) return false;
    for (const auto& [name, standard] : defaults()) {
        const auto it = params.find(name);
        const double value = it == params.end() ? standard : it->second;
        if (!(std::fabs(value - standard) < tolerance)) return false;
    }
    return true;
}

std::map<std::string, double> ClipUsuals::usualParams(const std::map<std::string, double>& state) {
    std::map<std::string, double> kept;
    for (const auto& [name, value] : state)
        if (defaults().contains(name) && !transient().contains(name)) kept.emplace(name, value);
    return kept;
}

std::optional<TrackRole> ClipUsuals::role(const std::optional<std::string>& track) {
    if (!track || blank(*track)) return std::nullopt;
    const auto classification = TrackClassifier::classify(*track);
    if (classification.confidence < confidenceFloor) return std::nullopt;
    const auto raw = classification.role.rawValue();
    if (raw == "unknown" || raw == "folder") return std::nullopt;
    return classification.role;
}

}  // namespace tavrel
