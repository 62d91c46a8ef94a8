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

std::string quotedPlain(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
            else
                out += c;
        }
    }
    return out + "\"";
}

std::string plainForm(const RenameOutcome::Result& result) {
    using Kind = RenameOutcome::Result::Kind;
    switch (result.kind) {
    case Kind::refused: return "refused(" + quotedPlain(result.text) + ")";
    case Kind::failedVerification:
        return "failedVerification(expected: " + quotedPlain(result.expected) + ", actual: " +
               quotedPlain(result.actual) + ")";
    case Kind::collateralChange: return "collateralChange(" + quotedPlain(result.text) + ")";
    case Kind::renamed: return "renamed";
    }
    return {};
}

}  // namespace tavrel::app
