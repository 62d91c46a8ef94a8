#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"

#include <QUuid>

#include <fmt/format.h>

namespace tavrel::app {

EmptyPlan EmptyPlan::make(DAWKind daw, std::vector<EmptyTracks::Candidate> candidates,
                          std::map<int, std::string> details, std::optional<std::string> blocker) {
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), daw, std::move(candidates),
            std::move(details), std::move(blocker)};
}

LiveBridgeState LiveBridgeState::differentSet(int liveTracks, int pageTracks) {
    return {Kind::differentSet,
            fmt::format("The set open in Live is not the saved file on this page ({} tracks there, {} here). Open "
                        "this set in Live, save it, and read it again.",
                        liveTracks, pageTracks)};
}

std::string_view rawValue(SessionPart part) { return part == SessionPart::tracks ? "tracks" : "keyTempo"; }

std::optional<SessionPart> sessionPartFromRawValue(std::string_view raw) {
    if (raw == "tracks") return SessionPart::tracks;
    if (raw == "keyTempo") return SessionPart::keyTempo;
    return std::nullopt;
}

void to_json(Json::Value& json, SessionPart part) { json = std::string(rawValue(part)); }

void from_json(const Json::Value& json, SessionPart& part) {
    if (!json.is_string()) throw nlohmann::json::type_error::create(302, "a session part is a string", &json);
    auto parsed = sessionPartFromRawValue(json.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::type_error::create(302, "not a session part", &json);
    part = *parsed;
}

}  // namespace tavrel::app
