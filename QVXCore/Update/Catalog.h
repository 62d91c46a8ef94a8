#pragma once

#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The maker's product catalogue and release records, read leniently: a bad
// optional field falls back to none, false or an empty list, a product that
// cannot be read is left out, and only a missing identity field (a product's
// slug or name, a release's version) rejects a record.
namespace tavrel::Update {

// A link is kept as its absolute URL text.
using Link = std::string;

struct CatalogRelease {
    struct Mac {
        std::string file;  // only its last path component is used
        int64_t size = 0;
        std::string sha256;
        Link url;

        // The download's file name that may be used on disk: the last path
        // component of `file`, 1 to 121 ASCII letters, digits, ".", "-" or
        // "_", beginning with a letter or digit; none otherwise.
        std::optional<std::string> safeFileName() const;
        bool operator==(const Mac&) const = default;
    };

    std::string version;
    std::optional<std::string> released;
    std::optional<std::string> minimumSystem;
    std::vector<std::string> notes;
    std::optional<Mac> mac;
    bool installer = false;
    std::optional<Link> installerPage;

    bool operator==(const CatalogRelease&) const = default;
};

struct CatalogProduct {
    enum class Kind { app, plugIn };

    std::string slug;
    std::string name;
    Kind kind = Kind::plugIn;
    std::optional<std::string> tagline;
    std::optional<std::string> bundleId;
    std::optional<std::string> pluginName;
    std::optional<std::string> price;
    std::optional<Link> page;
    std::optional<Link> buy;
    std::optional<Link> image;
    std::optional<CatalogRelease> release;

    const std::string& id() const { return slug; }
    bool operator==(const CatalogProduct&) const = default;
};

struct ProductCatalog {
    std::vector<CatalogProduct> products;
    bool operator==(const ProductCatalog&) const = default;
};

// Why a document could not be read as the wanted record.
struct ReadError {
    std::string description;
};

std::expected<ProductCatalog, ReadError> readCatalogValue(const Json::Value& document);
std::expected<ProductCatalog, ReadError> readCatalog(std::string_view text);
std::expected<CatalogRelease, ReadError> readReleaseValue(const Json::Value& document);
std::expected<CatalogRelease, ReadError> readRelease(std::string_view text);

Json::Value toJson(const ProductCatalog& catalog);
Json::Value toJson(const CatalogProduct& product);
Json::Value toJson(const CatalogRelease& release);
Json::Value toJson(const CatalogRelease::Mac& mac);

std::string_view rawText(CatalogProduct::Kind kind);

// URL pieces as libcurl's parser reads them; none for a missing piece.
struct URLParts {
    std::optional<std::string> scheme;  // as written, lower case by the parser
    std::optional<std::string> host;    // as written
};
// None when the text does not parse as a URL. Any scheme; the host may be
// empty ("https:///x").
std::optional<URLParts> parseURL(std::string_view text);

std::string lowercasedASCII(std::string_view text);

}  // namespace tavrel::Update
