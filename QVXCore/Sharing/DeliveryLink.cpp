#include "QVXCore/Sharing/DeliveryLink.h"

#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Sharing/LinkParts.h"
#include "QVXCore/Support/Settings.h"

namespace tavrel {

namespace {

std::string settingOr(const char* key, std::string fallback) {
    if (auto setting = settingValue(key); setting && setting->is_string() && !setting->get<std::string>().empty())
        return setting->get<std::string>();
    return fallback;
}

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64URL(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += alphabet[(v >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

std::optional<std::string> base64URLDecoded(std::string_view text) {
    std::string padded(text);
    for (char& c : padded) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (padded.size() % 4 != 0) padded += '=';
    std::string out;
    for (std::size_t i = 0; i < padded.size(); i += 4) {
        unsigned v = 0;
        int pads = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = padded[i + j];
            unsigned digit = 0;
            if (c == '=') {
                // Only at the end, at most two.
                if (i + 4 != padded.size() || j < 2) return std::nullopt;
                ++pads;
            } else {
                if (pads) return std::nullopt;
                auto at = alphabet.find(c);
                if (at == std::string_view::npos) return std::nullopt;
                digit = static_cast<unsigned>(at);
            }
            v = (v << 6) | digit;
        }
        out += static_cast<char>((v >> 16) & 0xff);
        if (pads < 2) out += static_cast<char>((v >> 8) & 0xff);
        if (pads < 1) out += static_cast<char>(v & 0xff);
    }
    return out;
}

namespace DeliveryLink {

const std::string& dropboxWebHost() {
    static const std::string host = settingOr("dropboxWebHost", "www.dropbox.com");
    return host;
}

const std::string& driveWebHost() {
    static const std::string host = settingOr("googleDriveWebHost", "drive.google.com");
    return host;
}

const std::string& page() {
    static const std::string value = "https://" + settingOr("shortLinkHost", "tavrel.oskiva.com") + "/d";
    return value;
}

Payload Payload::of(const CloudShare& share) {
    Payload payload;
    payload.s = std::string(CloudFolders::rawValue(share.service));
    payload.u = share.web;
    if (share.card) {
        const ShareCard& card = *share.card;
        payload.t = card.title;
        if (!card.credits.empty()) {
            payload.c.emplace();
            for (const auto& credit : card.credits) payload.c->push_back({credit.role, credit.name});
        }
        if (!card.facts.empty()) payload.f = card.facts;
        payload.d = std::string(ShareCard::rawValue(card.design));
        payload.p = std::string(ShareCard::rawValue(card.colour));
        payload.n = card.stems;
    }
    payload.l = share.listen;
    payload.w = share.download;
    payload.a = share.stream;
    return payload;
}

std::string Payload::text() const {
    Json::Value json = Json::Value::object();
    json["v"] = v;
    json["s"] = s;
    json["u"] = u;
    Json::setOptional(json, "t", t);
    Json::setOptional(json, "c", c);
    Json::setOptional(json, "f", f);
    Json::setOptional(json, "d", d);
    Json::setOptional(json, "p", p);
    Json::setOptional(json, "l", l);
    Json::setOptional(json, "w", w);
    Json::setOptional(json, "n", n);
    Json::setOptional(json, "a", a);
    std::string compact;
    try {
        compact = json.dump();  // keys come out sorted
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    // Keys are single letters, so every "/" stands inside a text.
    std::string out;
    out.reserve(compact.size() + 16);
    for (char c : compact) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

std::optional<Payload> Payload::read(std::string_view bytes) {
    auto json = Json::parse(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    const auto member = [&](const char* key) -> const Json::Value* {
        auto it = json->find(key);
        return it == json->end() || it->is_null() ? nullptr : &*it;
    };
    bool ok = true;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto* value = member(key);
        if (!value) return std::nullopt;
        if (!value->is_string()) ok = false;
        return ok ? std::optional(value->get<std::string>()) : std::nullopt;
    };
    const auto texts = [&](const Json::Value& list) -> std::optional<std::vector<std::string>> {
        if (!list.is_array()) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& item : list) {
            if (!item.is_string()) return std::nullopt;
            out.push_back(item.get<std::string>());
        }
        return out;
    };
    Payload payload;
    const auto* v = member("v");
    if (!v || !v->is_number_integer()) return std::nullopt;
    payload.v = v->get<std::int64_t>();
    auto s = text("s");
    auto u = text("u");
    if (!ok || !s || !u) return std::nullopt;
    payload.s = *s;
    payload.u = *u;
    payload.t = text("t");
    if (const auto* c = member("c")) {
        if (!c->is_array()) return std::nullopt;
        payload.c.emplace();
        for (const auto& item : *c) {
            auto pair = texts(item);
            if (!pair) return std::nullopt;
            payload.c->push_back(*pair);
        }
    }
    if (const auto* f = member("f")) {
        payload.f = texts(*f);
        if (!payload.f) return std::nullopt;
    }
    payload.d = text("d");
    payload.p = text("p");
    payload.l = text("l");
    payload.w = text("w");
    payload.a = text("a");
    if (const auto* n = member("n")) {
        if (!n->is_number_integer()) return std::nullopt;
        payload.n = n->get<std::int64_t>();
    }
    if (!ok) return std::nullopt;
    return payload;
}

std::string cardLink(const CloudShare& share) { return page() + "#" + base64URL(Payload::of(share).text()); }

std::string payloadData(const CloudShare& share) {
    auto parts = LinkParts::split(cardLink(share));
    if (!parts || !parts->fragment) return {};
    return base64URLDecoded(*parts->fragment).value_or(std::string{});
}

std::optional<std::string> serviceURL(const std::optional<std::string>& text, CloudFolders::Service service) {
    if (!text) return std::nullopt;
    auto parts = LinkParts::split(*text);
    if (!parts || parts->scheme != "https" || parts->host.empty()) return std::nullopt;
    if (service == CloudFolders::Service::googleDrive) {
        if (parts->host != driveWebHost()) return std::nullopt;
    } else {
        const std::string& www = dropboxWebHost();
        const std::string bare = www.starts_with("www.") ? www.substr(4) : www;
        if (parts->host != www && parts->host != bare && parts->host != "www." + bare) return std::nullopt;
    }
    return *text;
}

std::optional<Door> door(std::string_view url) {
    auto parts = LinkParts::split(url);
    static const auto pageParts = LinkParts::split(page());
    if (!parts || !pageParts || parts->host != pageParts->host) return std::nullopt;
    const auto trimmed = [](std::string path) {
        if (!path.empty() && path.back() == '/') path.pop_back();
        return path;
    };
    if (trimmed(parts->path) != trimmed(pageParts->path) || !parts->fragment) return std::nullopt;
    auto bytes = base64URLDecoded(*parts->fragment);
    if (!bytes) return std::nullopt;
    auto payload = Payload::read(*bytes);
    if (!payload) return std::nullopt;
    auto service = CloudFolders::serviceFromRawValue(payload->s);
    if (!service) return std::nullopt;
    Door result;
    result.service = *service;
    auto folderLink = serviceURL(payload->u, *service);
    if (!folderLink) return std::nullopt;
    result.folder = *folderLink;
    for (auto [from, to] : {std::pair{&payload->l, &result.listen}, std::pair{&payload->w, &result.download},
                            std::pair{&payload->a, &result.stream}}) {
        if (!*from) continue;
        *to = serviceURL(*from, *service);
        if (!*to) return std::nullopt;
    }
    if (payload->t || payload->c || payload->f) {
        std::vector<ShareCard::Credit> credits;
        if (payload->c)
            for (const auto& item : *payload->c)
                if (item.size() == 2) credits.push_back({item[0], item[1]});
        result.card = ShareCard(payload->t, std::move(credits), payload->f.value_or(std::vector<std::string>{}),
                                payload->n, ShareCard::designOrMidnight(payload->d.value_or("")),
                                ShareCard::colourOrIce(payload->p.value_or("")));
    }
    return result;
}

std::optional<std::pair<CloudFolders::Service, std::string>> folder(std::string_view url) {
    auto found = door(url);
    if (!found) return std::nullopt;
    return std::pair{found->service, found->folder};
}

std::optional<std::tuple<CloudFolders::Service, std::string, std::optional<ShareCard>>> folderAndCard(std::string_view url) {
    auto found = door(url);
    if (!found) return std::nullopt;
    return std::tuple{found->service, found->folder, found->card};
}

}  // namespace DeliveryLink

std::optional<std::string> shortLinkCode(const CloudShare& share) {
    if (!share.shortLink) return std::nullopt;
    auto parts = LinkParts::split(share.shortLink->url);
    if (!parts) return std::nullopt;
    std::vector<std::string> components{"/"};
    std::string_view path = parts->path;
    std::size_t at = 0;
    while (at < path.size()) {
        auto next = path.find('/', at);
        if (next == std::string_view::npos) next = path.size();
        if (next > at) components.emplace_back(path.substr(at, next - at));
        at = next + 1;
    }
    if (components.size() < 3 || components[1] != "d") return std::nullopt;
    return components[2];
}

}  // namespace tavrel
