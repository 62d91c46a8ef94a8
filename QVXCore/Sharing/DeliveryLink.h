#pragma once

#include "QVXCore/Sharing/CloudShare.h"

#include <array>
#include <tuple>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// The card link: the maker's page "/d" with the whole share in the fragment.
namespace DeliveryLink {

struct Payload {
    std::int64_t v = 1;
    std::string s, u;
    std::optional<std::string> t;
    std::optional<std::vector<std::vector<std::string>>> c;
    std::optional<std::vector<std::string>> f;
    std::optional<std::string> d, p, l, w;
    std::optional<std::int64_t> n;
    std::optional<std::string> a;
    bool operator==(const Payload&) const = default;

    static Payload of(const CloudShare& share);
    // Sorted keys, compact, every "/" inside a text written "\/"; empty when
    // it cannot be written (text that is not UTF-8).
    std::string text() const;
    // None on a missing "v", "s" or "u" or a value of the wrong kind.
    static std::optional<Payload> read(std::string_view bytes);
};

struct Door {
    CloudFolders::Service service = CloudFolders::Service::dropbox;
    std::string folder;
    std::optional<std::string> listen, download, stream;
    std::optional<ShareCard> card;
    bool operator==(const Door&) const = default;
};

// "https://<maker's site>/d"; the host is the setting "shortLinkHost".
const std::string& page();
std::string cardLink(const CloudShare& share);
// The JSON bytes the share's card link carries.
std::string payloadData(const CloudShare& share);
std::optional<Door> door(std::string_view url);
std::optional<std::pair<CloudFolders::Service, std::string>> folder(std::string_view url);
std::optional<std::tuple<CloudFolders::Service, std::string, std::optional<ShareCard>>> folderAndCard(std::string_view url);

// The text as a link only when it is "https" on one of the service's web
// hosts (settings "dropboxWebHost", "googleDriveWebHost").
std::optional<std::string> serviceURL(const std::optional<std::string>& text, CloudFolders::Service service);
const std::string& dropboxWebHost();
const std::string& driveWebHost();

}  // namespace DeliveryLink

std::string base64URL(std::string_view bytes);
std::optional<std::string> base64URLDecoded(std::string_view text);

// Sealed short links of a share's card payload.
namespace ShortLink {

using Key = std::array<unsigned char, 16>;

struct Sealed {
    std::string box, key, digest;
};

// Fills the bytes; false when the source failed. Tests replace it.
using RandomSource = std::function<bool(unsigned char* bytes, std::size_t count)>;
void setRandomSourceForTests(RandomSource source);  // nullptr: OpenSSL's
// A fresh key; none when the random source failed.
std::optional<Key> freshKey();

// AES-128-GCM with a fresh 12-byte nonce; throws CloudError::file when the
// cipher or the random source fails.
Sealed seal(const CloudShare& share, const Key& key);
std::string digest(const CloudShare& share);
std::optional<std::string> url(std::string_view code, std::string_view keyText);
std::optional<std::string> open(std::string_view boxText, std::string_view keyText);

// The signed-in account session, as far as short links need it.
struct AccountSession {
    std::string email;
    std::string provider;
    std::optional<std::string> token;
};
// The account service's base, the setting "accountServiceURL" or the maker's.
std::string accountBase();
// Seals the share and posts the box (never the key) to "v1/links". Any
// failure gives none: no session or token, a failed random source, a
// transport error, an answer other than 200 with a text "id".
std::optional<ShortLinkKept> make(const CloudShare& share, const std::optional<AccountSession>& session,
                                  CloudHTTP& http, const std::string& base);

// The short link while its digest matches the share, else the card link.
std::string link(const CloudShare& share);
// The short link while current, else the card link without card or media links.
std::string qrLink(const CloudShare& share);

}  // namespace ShortLink

// The code of the share's kept short link: the third path component when
// the second is "d".
std::optional<std::string> shortLinkCode(const CloudShare& share);

namespace ShareRecipients {
struct Parsed {
    std::vector<std::string> valid;
    std::vector<std::string> invalid;
    bool operator==(const Parsed&) const = default;
};
Parsed parse(std::string_view text);
bool isAddress(std::string_view text);
}  // namespace ShareRecipients

}  // namespace tavrel
