#include "QVXCore/Sharing/CloudShare.h"

#include <openssl/rand.h>

#include <array>
#include <fmt/format.h>

namespace tavrel {

namespace {

constexpr std::array<std::string_view, 3> designs{"midnight", "ticket", "poster"};
constexpr std::array<std::string_view, 6> colours{"ice", "ember", "mint", "violet", "silver", "paper"};

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A reader that gives up on the first value of the wrong kind.
struct Reader {
    const Json::Value& json;
    bool ok = true;

    const Json::Value* member(const char* key) const {
        auto it = json.find(key);
        return it == json.end() ? nullptr : &*it;
    }
    std::optional<std::string> text(const char* key) {
        const auto* value = member(key);
        if (!value) return std::nullopt;
        if (!value->is_string()) {
            ok = false;
            return std::nullopt;
        }
        return value->get<std::string>();
    }
    std::optional<double> number(const char* key) {
        const auto* value = member(key);
        if (!value) return std::nullopt;
        if (!value->is_number()) {
            ok = false;
            return std::nullopt;
        }
        return value->get<double>();
    }
    std::optional<std::vector<std::string>> texts(const char* key) {
        const auto* value = member(key);
        if (!value) return std::nullopt;
        if (!value->is_array()) {
            ok = false;
            return std::nullopt;
        }
        std::vector<std::string> out;
        for (const auto& item : *value) {
            if (!item.is_string()) {
                ok = false;
                return std::nullopt;
            }
            out.push_back(item.get<std::string>());
        }
        return out;
    }
    std::optional<platform::WallTime> date(const char* key) {
        auto seconds = number(key);
        if (!seconds) return std::nullopt;
        return Json::fromReferenceSeconds(*seconds);
    }
};

}  // namespace

std::string_view rawValue(ShareAccess access) {
    switch (access) {
    case ShareAccess::people: return "people";
    case ShareAccess::anyone: return "anyone";
    case ShareAccess::masterOnly: return "masterOnly";
    }
    return "people";
}

std::optional<ShareAccess> shareAccessFromRawValue(std::string_view raw) {
    if (raw == "people") return ShareAccess::people;
    if (raw == "anyone") return ShareAccess::anyone;
    if (raw == "masterOnly") return ShareAccess::masterOnly;
    return std::nullopt;
}

bool opensToAnyone(ShareAccess access, bool hasMaster) {
    switch (access) {
    case ShareAccess::people: return false;
    case ShareAccess::anyone: return true;
    case ShareAccess::masterOnly: return hasMaster;
    }
    return false;
}

ShareCard::ShareCard(std::optional<std::string> title_, std::vector<Credit> credits_, std::vector<std::string> facts_,
                     std::optional<std::int64_t> stems_, Design design_, Colour colour_)
    : title(std::move(title_)), facts(std::move(facts_)), stems(stems_), design(design_), colour(colour_) {
    for (auto& credit : credits_)
        if (!isBlank(credit.name)) credits.push_back(std::move(credit));
}

std::string_view ShareCard::rawValue(Design design) { return designs[static_cast<std::size_t>(design)]; }
std::string_view ShareCard::rawValue(Colour colour) { return colours[static_cast<std::size_t>(colour)]; }

ShareCard::Design ShareCard::designOrMidnight(std::string_view raw) {
    for (std::size_t i = 0; i < designs.size(); ++i)
        if (designs[i] == raw) return static_cast<Design>(i);
    return Design::midnight;
}

ShareCard::Colour ShareCard::colourOrIce(std::string_view raw) {
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (colours[i] == raw) return static_cast<Colour>(i);
    return Colour::ice;
}

Json::Value ShareCard::toJSON() const {
    Json::Value json = Json::Value::object();
    Json::setOptional(json, "title", title);
    Json::Value list = Json::Value::array();
    for (const auto& credit : credits) list.push_back({{"role", credit.role}, {"name", credit.name}});
    json["credits"] = list;
    json["facts"] = facts;
    Json::setOptional(json, "stems", stems);
    json["design"] = std::string(rawValue(design));
    json["colour"] = std::string(rawValue(colour));
    return json;
}

std::optional<ShareCard> ShareCard::fromJSON(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    Reader read{json};
    ShareCard card;
    card.title = read.text("title");
    if (const auto* credits = read.member("credits")) {
        if (!credits->is_array()) return std::nullopt;
        for (const auto& item : *credits) {
            if (!item.is_object()) return std::nullopt;
            Reader credit{item};
            auto role = credit.text("role");
            auto name = credit.text("name");
            if (!credit.ok || !role || !name) return std::nullopt;
            card.credits.push_back({*role, *name});
        }
    }
    card.facts = read.texts("facts").value_or(std::vector<std::string>{});
    if (const auto* stems = read.member("stems")) {
        if (!stems->is_number_integer()) return std::nullopt;
        card.stems = stems->get<std::int64_t>();
    }
    if (const auto* design = read.member("design"); design && design->is_string())
        card.design = designOrMidnight(design->get<std::string>());
    if (const auto* colour = read.member("colour"); colour && colour->is_string())
        card.colour = colourOrIce(colour->get<std::string>());
    if (!read.ok) return std::nullopt;
    return card;
}

Json::Value CloudShare::toJSON() const {
    Json::Value json = Json::Value::object();
    json["id"] = id;
    json["service"] = std::string(CloudFolders::rawValue(service));
    json["title"] = title;
    json["folder"] = folder;
    json["web"] = web;
    json["recipients"] = recipients;
    json["permissions"] = permissions;
    Json::setOptional(json, "sharedFolder", sharedFolder);
    json["made"] = Json::toReferenceSeconds(made);
    if (stopped) json["stopped"] = Json::toReferenceSeconds(*stopped);
    if (card) json["card"] = card->toJSON();
    Json::setOptional(json, "listen", listen);
    Json::setOptional(json, "download", download);
    if (access) json["access"] = std::string(rawValue(*access));
    Json::setOptional(json, "stream", stream);
    Json::setOptional(json, "mixFile", mixFile);
    Json::setOptional(json, "openLinks", openLinks);
    Json::setOptional(json, "canEdit", canEdit);
    Json::setOptional(json, "localFiles", localFiles);
    if (shortLink) json["short"] = {{"url", shortLink->url}, {"digest", shortLink->digest}};
    if (trashed) json["trashed"] = Json::toReferenceSeconds(*trashed);
    return json;
}

std::optional<CloudShare> CloudShare::fromJSON(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    Reader read{json};
    CloudShare share;
    auto id = read.text("id");
    auto service = read.text("service");
    auto title = read.text("title");
    auto folder = read.text("folder");
    auto web = read.text("web");
    auto recipients = read.texts("recipients");
    auto made = read.date("made");
    const auto* permissions = read.member("permissions");
    if (!read.ok || !id || !service || !title || !folder || !web || !recipients || !made || !permissions ||
        !permissions->is_object())
        return std::nullopt;
    auto known = CloudFolders::serviceFromRawValue(*service);
    if (!known) return std::nullopt;
    share.id = *id;
    share.service = *known;
    share.title = *title;
    share.folder = *folder;
    share.web = *web;
    share.recipients = *recipients;
    for (const auto& [key, value] : permissions->items()) {
        if (!value.is_string()) return std::nullopt;
        share.permissions[key] = value.get<std::string>();
    }
    share.made = *made;
    share.sharedFolder = read.text("sharedFolder");
    share.stopped = read.date("stopped");
    if (const auto* card = read.member("card")) {
        share.card = ShareCard::fromJSON(*card);
        if (!share.card) return std::nullopt;
    }
    share.listen = read.text("listen");
    share.download = read.text("download");
    if (auto access = read.text("access")) {
        share.access = shareAccessFromRawValue(*access);
        if (!share.access) return std::nullopt;
    }
    share.stream = read.text("stream");
    share.mixFile = read.text("mixFile");
    share.openLinks = read.texts("openLinks");
    if (const auto* canEdit = read.member("canEdit")) {
        if (!canEdit->is_boolean()) return std::nullopt;
        share.canEdit = canEdit->get<bool>();
    }
    share.localFiles = read.texts("localFiles");
    if (const auto* kept = read.member("short")) {
        if (!kept->is_object()) return std::nullopt;
        Reader inner{*kept};
        auto url = inner.text("url");
        auto digest = inner.text("digest");
        if (!inner.ok || !url || !digest) return std::nullopt;
        share.shortLink = ShortLinkKept{*url, *digest};
    }
    share.trashed = read.date("trashed");
    if (!read.ok) return std::nullopt;
    return share;
}

std::string freshUUID() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw CloudError::file("No random numbers.");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

}  // namespace tavrel
