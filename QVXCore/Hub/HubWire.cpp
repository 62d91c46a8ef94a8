#include "QVXCore/Hub/HubWire.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <array>
#include <cmath>

#include "QVXCore/Support/PrivateSocket.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::HubWire {

namespace {

constexpr std::size_t culpritLimit = 8;
constexpr std::size_t trackNameLimit = 96;
constexpr std::int64_t defaultSearchLimit = 200;

Json::Value failure(const Json::Value& id, std::string_view text) {
    return Json::Value{{"id", id}, {"error", std::string(text)}};
}

Json::Value success(const Json::Value& id, Json::Value result) {
    return Json::Value{{"id", id}, {"result", std::move(result)}};
}

const Json::Value noted{{"noted", true}};

Outcome handshake(Peer& peer, const Json::Value& message, const Context& context) {
    const auto proof = OskivaHub::text(message, "proof");
    const auto product = OskivaHub::text(message, "product");
    const std::string expected = OskivaHub::proof(context.token, peer.nonce);
    // An empty token (none written) proves nothing.
    if (context.token.empty() || !proof || !PrivateSocket::sameProof(expected, *proof) || !product ||
        product->empty())
        return {Json::Value{{"error", "not authorised"}}, true, false};
    HubServer::Client client;
    client.id = peer.id;
    client.product = *product;
    client.version = OskivaHub::text(message, "version").value_or("");
    client.instance = OskivaHub::text(message, "instance").value_or(peer.id);
    client.host = OskivaHub::text(message, "host");
    client.connectedAt = context.now;
    peer.client = std::move(client);
    return {Json::Value{{"ok", true}, {"hub", OskivaHub::version}, {"product", "Tavrel"}}, false, true};
}

Outcome request(HubServer::Client& client, const Json::Value& message, const Context& context) {
    const auto found = message.find("id");
    const Json::Value id = found == message.end() ? Json::Value() : *found;
    const auto op = OskivaHub::text(message, "op");
    if (!op) return {failure(id, "unknown operation")};

    if (*op == "ping") return {success(id, Json::Value{{"pong", true}})};

    if (*op == "search") {
        const auto limit = OskivaHub::integer(message, "limit").value_or(defaultSearchLimit);
        static const std::vector<OskivaHub::Entry> none;
        const auto& entries = context.catalog ? *context.catalog : none;
        Json::Value list = Json::Value::array();
        for (const auto& entry : OskivaHub::search(entries, OskivaHub::text(message, "text"),
                                                   OskivaHub::text(message, "kind"),
                                                   OskivaHub::text(message, "family"), limit))
            list.push_back(entry.jsonObject());
        return {success(id, std::move(list))};
    }

    if (*op == "session") {
        Json::Value value = context.session ? context.session() : Json::Value::object();
        if (!value.is_object()) value = Json::Value::object();
        return {success(id, std::move(value))};
    }

    if (*op == "loaded") {
        HubServer::Loaded loaded;
        loaded.path = OskivaHub::text(message, "path").value_or("");
        loaded.ok = OskivaHub::boolean(message, "ok").value_or(false);
        loaded.frames = OskivaHub::integer(message, "frames");
        loaded.sampleRate = OskivaHub::number(message, "rate");
        loaded.error = OskivaHub::text(message, "error");
        loaded.request = OskivaHub::integer(message, "request");
        loaded.at = context.now;
        client.lastLoaded = loaded;
        if (loaded.request && context.loaded) context.loaded(*loaded.request, loaded);
        return {success(id, noted), false, true};
    }

    if (*op == "state") {
        const auto params = message.find("params");
        if (params == message.end() || !params->is_object()) return {failure(id, "no params")};
        for (const auto& [key, value] : params->items())
            if (value.is_number() || value.is_boolean()) client.state[key] = *OskivaHub::number(*params, key);
        if (auto track = OskivaHub::text(message, "track")) client.track = std::move(track);
        return {success(id, noted), false, true};
    }

    if (*op == "meters") {
        auto report = meters(message, context.now);
        if (!report) return {failure(id, "no cut")};
        client.meters = std::move(report);
        return {success(id, noted), false, true};
    }

    if (*op == "offerAnswer") {
        const auto answer = OskivaHub::text(message, "answer");
        if (!answer || (*answer != "shown" && *answer != "applied" && *answer != "declined" && *answer != "undone"))
            return {failure(id, "no answer")};
        client.offerAnswer = answer;
        return {success(id, noted), false, true};
    }

    return {failure(id, "unknown operation")};
}

}  // namespace

Lines take(std::string& buffer, std::string_view chunk) {
    Lines result;
    const std::size_t searchFrom = buffer.size();
    buffer.append(chunk);
    std::size_t start = 0;
    std::size_t end = buffer.find('\n', searchFrom);
    while (end != std::string::npos) {
        result.lines.emplace_back(buffer, start, end - start);
        start = end + 1;
        end = buffer.find('\n', start);
    }
    buffer.erase(0, start);
    // The cap is on bytes held without a line feed, whatever the chunks were.
    result.overflow = buffer.size() > OskivaHub::lineLimit;
    return result;
}

std::optional<Json::Value> parseLine(std::string_view line) {
    if (line.empty()) return std::nullopt;
    auto value = Json::parse(line);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

Outcome handle(Peer& peer, const Json::Value& message, const Context& context) {
    if (!peer.client) return handshake(peer, message, context);
    return request(*peer.client, message, context);
}

Json::Value greeting(std::string_view nonce) {
    return Json::Value{{"hello", OskivaHub::version}, {"nonce", std::string(nonce)}};
}

std::optional<HubServer::Meters> meters(const Json::Value& message, platform::WallTime now) {
    const auto cut = OskivaHub::number(message, "cut");
    if (!cut) return std::nullopt;
    HubServer::Meters report;
    report.cutDb = *cut;
    report.louderLU = OskivaHub::number(message, "louder");
    report.outDbTP = OskivaHub::number(message, "outTp");
    if (const auto bands = message.find("bands"); bands != message.end() && bands->is_array()) {
        std::vector<double> values;
        bool numbers = true;
        for (const auto& band : *bands) {
            if (band.is_number()) values.push_back(band.get<double>());
            else if (band.is_boolean()) values.push_back(band.get<bool>() ? 1 : 0);
            else {
                numbers = false;
                break;
            }
        }
        if (numbers) report.bandsCutDb = std::move(values);
    }
    if (const auto blame = message.find("blame"); blame != message.end() && blame->is_array()) {
        for (const auto& pair : *blame) {
            if (report.blame.size() == culpritLimit) break;
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) continue;
            std::optional<double> share;
            if (pair[1].is_number()) share = pair[1].get<double>();
            else if (pair[1].is_boolean()) share = pair[1].get<bool>() ? 1.0 : 0.0;
            if (!share || !std::isfinite(*share) || *share < 0 || *share > 1) continue;
            report.blame.push_back({Text::prefixCharacters(pair[0].get_ref<const std::string&>(), trackNameLimit),
                                    *share});
        }
    }
    report.at = now;
    return report;
}

std::string randomUUID() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

}  // namespace tavrel::HubWire
