#include "QVXCore/Update/Catalog.h"

#include <curl/curl.h>

#include <memory>

namespace tavrel::Update {

namespace {

using Json::Value;

std::optional<std::string> stringAt(const Value& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The scheme exactly as written: the text before the first ":", when it is
// a well-formed scheme.
std::optional<std::string> writtenScheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return std::nullopt;
    }
    return std::string(text.substr(0, colon));
}

// "page", "buy", "image": https with a host that is present and not empty.
std::optional<Link> httpsLinkWithHost(const Value& object, const char* key) {
    auto text = stringAt(object, key);
    if (!text || writtenScheme(*text) != "https") return std::nullopt;
    auto parts = parseURL(*text);
    if (!parts || !parts->host || parts->host->empty()) return std::nullopt;
    return text;
}

// "installerPage": https; the host is the offer rule's business.
std::optional<Link> httpsLink(const Value& object, const char* key) {
    auto text = stringAt(object, key);
    if (!text || writtenScheme(*text) != "https" || !parseURL(*text)) return std::nullopt;
    return text;
}

std::optional<CatalogRelease::Mac> readMac(const Value& object) {
    if (!object.is_object()) return std::nullopt;
    auto file = stringAt(object, "file");
    auto sha = stringAt(object, "sha256");
    auto url = stringAt(object, "url");
    auto size = object.find("size");
    if (!file || !sha || !url || size == object.end()) return std::nullopt;
    if (!size->is_number_integer()) return std::nullopt;
    // An unsigned beyond the signed range does not fit.
    if (size->is_number_unsigned() && size->get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
    if (!parseURL(*url)) return std::nullopt;
    return CatalogRelease::Mac{*file, size->get<int64_t>(), *sha, *url};
}

std::optional<CatalogRelease> releaseFrom(const Value& object) {
    if (!object.is_object()) return std::nullopt;
    auto version = stringAt(object, "version");
    if (!version) return std::nullopt;
    CatalogRelease release;
    release.version = *version;
    release.released = stringAt(object, "released");
    release.minimumSystem = stringAt(object, "minimumSystem");
    if (auto notes = object.find("notes"); notes != object.end() && notes->is_array()) {
        std::vector<std::string> lines;
        bool allText = true;
        for (const auto& line : *notes) {
            if (!line.is_string()) {
                allText = false;
                break;
            }
            lines.push_back(line.get<std::string>());
        }
        if (allText) release.notes = std::move(lines);
    }
    if (auto mac = object.find("mac"); mac != object.end()) release.mac = readMac(*mac);
    if (auto installer = object.find("installer"); installer != object.end() && installer->is_boolean())
        release.installer = installer->get<bool>();
    release.installerPage = httpsLink(object, "installerPage");
    return release;
}

std::optional<CatalogProduct> productFrom(const Value& object) {
    if (!object.is_object()) return std::nullopt;
    auto slug = stringAt(object, "slug");
    auto name = stringAt(object, "name");
    if (!slug || !name) return std::nullopt;
    CatalogProduct product;
    product.slug = *slug;
    product.name = *name;
    product.kind = stringAt(object, "kind") == "app" ? CatalogProduct::Kind::app : CatalogProduct::Kind::plugIn;
    product.tagline = stringAt(object, "tagline");
    product.bundleId = stringAt(object, "bundleId");
    product.pluginName = stringAt(object, "pluginName");
    product.price = stringAt(object, "price");
    product.page = httpsLinkWithHost(object, "page");
    product.buy = httpsLinkWithHost(object, "buy");
    product.image = httpsLinkWithHost(object, "image");
    if (auto release = object.find("release"); release != object.end()) product.release = releaseFrom(*release);
    return product;
}

std::expected<Value, ReadError> parsed(std::string_view text) {
    auto value = Json::parse(text);
    if (!value) return std::unexpected(ReadError{"the document is not JSON"});
    return *value;
}

}  // namespace

std::optional<URLParts> parseURL(std::string_view text) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return std::nullopt;
    const std::string owned(text);
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_NO_AUTHORITY) !=
        CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    };
    URLParts parts{part(CURLUPART_SCHEME), part(CURLUPART_HOST)};
    // "https:///x" has an empty host, whatever the parser makes of the path.
    if (auto at = text.find("://"); at != std::string_view::npos && text.substr(at + 3).starts_with('/'))
        parts.host = std::string();
    return parts;
}

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::optional<std::string> CatalogRelease::Mac::safeFileName() const {
    std::string_view name = file;
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // ASCII only, so bytes are scalars; any other byte refuses the name.
    if (name.empty() || name.size() > 121) return std::nullopt;
    auto alnum = [](unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alnum(name.front())) return std::nullopt;
    for (unsigned char c : name)
        if (!(alnum(c) || c == '.' || c == '-' || c == '_')) return std::nullopt;
    return std::string(name);
}

std::expected<ProductCatalog, ReadError> readCatalogValue(const Value& document) {
    if (!document.is_object()) return std::unexpected(ReadError{"the catalogue is not a JSON object"});
    ProductCatalog catalog;
    if (auto products = document.find("products"); products != document.end() && products->is_array())
        for (const auto& element : *products)
            if (auto product = productFrom(element)) catalog.products.push_back(std::move(*product));
    return catalog;
}

std::expected<ProductCatalog, ReadError> readCatalog(std::string_view text) {
    auto value = parsed(text);
    if (!value) return std::unexpected(value.error());
    return readCatalogValue(*value);
}

std::expected<CatalogRelease, ReadError> readReleaseValue(const Value& document) {
    if (!document.is_object()) return std::unexpected(ReadError{"the release is not a JSON object"});
    auto release = releaseFrom(document);
    if (!release) return std::unexpected(ReadError{"the release has no version"});
    return *release;
}

std::expected<CatalogRelease, ReadError> readRelease(std::string_view text) {
    auto value = parsed(text);
    if (!value) return std::unexpected(value.error());
    return readReleaseValue(*value);
}

std::string_view rawText(CatalogProduct::Kind kind) { return kind == CatalogProduct::Kind::app ? "app" : "plug-in"; }

Value toJson(const CatalogRelease::Mac& mac) {
    return Value{{"file", mac.file}, {"size", mac.size}, {"sha256", mac.sha256}, {"url", mac.url}};
}

Value toJson(const CatalogRelease& release) {
    Value out{{"version", release.version}, {"notes", release.notes}, {"installer", release.installer}};
    Json::setOptional(out, "released", release.released);
    Json::setOptional(out, "minimumSystem", release.minimumSystem);
    if (release.mac) out["mac"] = toJson(*release.mac);
    Json::setOptional(out, "installerPage", release.installerPage);
    return out;
}

Value toJson(const CatalogProduct& product) {
    Value out{{"slug", product.slug}, {"name", product.name}, {"kind", rawText(product.kind)}};
    Json::setOptional(out, "tagline", product.tagline);
    Json::setOptional(out, "bundleId", product.bundleId);
    Json::setOptional(out, "pluginName", product.pluginName);
    Json::setOptional(out, "price", product.price);
    Json::setOptional(out, "page", product.page);
    Json::setOptional(out, "buy", product.buy);
    Json::setOptional(out, "image", product.image);
    if (product.release) out["release"] = toJson(*product.release);
    return out;
}

Value toJson(const ProductCatalog& catalog) {
    Value products = Value::array();
    for (const auto& product : catalog.products) products.push_back(toJson(product));
    return Value{{"products", std::move(products)}};
}

}  // namespace tavrel::Update
