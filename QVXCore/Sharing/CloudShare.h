#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Projects/CloudService.h"
#include "QVXCore/Support/Json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// How a share is opened. Stored as the raw value.
enum class ShareAccess { people, anyone, masterOnly };
std::string_view rawValue(ShareAccess access);
std::optional<ShareAccess> shareAccessFromRawValue(std::string_view raw);
bool opensToAnyone(ShareAccess access, bool hasMaster);

// The delivery card shown for a share.
struct ShareCard {
    enum class Design { midnight, ticket, poster };
    enum class Colour { ice, ember, mint, violet, silver, paper };
    struct Credit {
        std::string role;
        std::string name;
        bool operator==(const Credit&) const = default;
    };

    std::optional<std::string> title;
    std::vector<Credit> credits;
    std::vector<std::string> facts;
    std::optional<std::int64_t> stems;
    Design design = Design::midnight;
    Colour colour = Colour::ice;

    ShareCard() = default;
    // Drops every credit whose name is blank after trimming spaces and tabs.
    ShareCard(std::optional<std::string> title, std::vector<Credit> credits, std::vector<std::string> facts,
              std::optional<std::int64_t> stems, Design design, Colour colour);
    bool operator==(const ShareCard&) const = default;

    static std::string_view rawValue(Design design);
    static std::string_view rawValue(Colour colour);
    // Unknown texts fall back to midnight and ice.
    static Design designOrMidnight(std::string_view raw);
    static Colour colourOrIce(std::string_view raw);

    Json::Value toJSON() const;
    // Lenient about design and colour; none on a wrong kind of value.
    static std::optional<ShareCard> fromJSON(const Json::Value& json);
};

// The short link a share keeps and the digest of the payload it sealed.
struct ShortLinkKept {
    std::string url;
    std::string digest;
    bool operator==(const ShortLinkKept&) const = default;
};

// The one record of a folder opened to other people: the only memory of
// what was opened at the service, so it must be stored before it is dropped.
struct CloudShare {
    std::string id;  // upper-case hyphenated UUID
    CloudFolders::Service service = CloudFolders::Service::dropbox;
    std::string title;
    std::string folder;
    std::string web;
    std::vector<std::string> recipients;
    std::map<std::string, std::string> permissions;
    std::optional<std::string> sharedFolder;
    platform::WallTime made{};
    std::optional<platform::WallTime> stopped;
    std::optional<ShareCard> card;
    std::optional<std::string> listen;
    std::optional<std::string> download;
    std::optional<ShareAccess> access;
    std::optional<std::string> stream;
    std::optional<std::string> mixFile;
    std::optional<std::vector<std::string>> openLinks;
    std::optional<bool> canEdit;
    std::optional<std::vector<std::string>> localFiles;
    std::optional<ShortLinkKept> shortLink;  // "short"
    std::optional<platform::WallTime> trashed;

    bool operator==(const CloudShare&) const = default;
    bool isLive() const { return !stopped.has_value(); }

    Json::Value toJSON() const;
    // None when a required key is missing, a value has the wrong kind, or
    // "service" or "access" is unknown.
    static std::optional<CloudShare> fromJSON(const Json::Value& json);
};

// A fresh random UUID in upper-case hyphenated text.
std::string freshUUID();

// A share operation that failed after it had opened something at the
// service. The sentence is the operation's own; `partial()` is the record of
// what was opened so far (shared folder, open links, permissions), so the
// caller can keep it and take it back later.
class ShareFailure : public CloudError {
public:
    ShareFailure(const CloudError& error, CloudShare partial) : CloudError(error), partial_(std::move(partial)) {}
    const CloudShare& partial() const { return partial_; }

private:
    CloudShare partial_;
};

}  // namespace tavrel
