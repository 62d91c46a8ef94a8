#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/CloudRetry.h"
#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Cloud/OAuthPKCE.h"
#include "QVXCore/Cloud/SecretStore.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

struct CloudShare;
enum class ShareAccess;

// Where Google lives. The defaults are Google's published hosts; the
// settings "googleAccountsURL", "googleOAuthURL", "googleOpenIDURL",
// "googleDriveAPIURL", "googleDriveUploadURL" and "googleScopePrefix" replace
// them; tests point them at 127.0.0.1.
struct GoogleDriveEndpoints {
    std::string accounts = "https://accounts.google.com/";       // "o/oauth2/v2/auth"
    std::string oauth = "https://oauth2.googleapis.com/";        // "token", "revoke", "tokeninfo"
    std::string openID = "https://openidconnect.googleapis.com/";  // "v1/userinfo"
    std::string driveAPI = "https://www.googleapis.com/";        // "drive/v3/files"
    std::string upload = "https://www.googleapis.com/";          // "upload/drive/v3/files"
    std::string scopePrefix = "https://www.googleapis.com/auth/";
    static GoogleDriveEndpoints fromSettings();
};

// What a Drive holds, as far as the listings can tell.
struct DriveInventory {
    std::vector<std::string> scopes;  // of the current token, without the scope prefix
    int total = 0;
    int folders = 0;
    int audio = 0;
    int googleDocs = 0;
    int pages = 0;
    int projects = 0;
    int listedZips = 0;
    int listedAudio = 0;
    std::map<std::string, int> endings;  // ".logicx" … ".zip"; absent when none

    bool operator==(const DriveInventory&) const = default;
};

// The connection to one Google Drive account: sign-in with PKCE, tokens in
// the secret store, renewal, authorised requests, folders under the app
// folder, resumable uploads and listings. Synchronous; one client is shared
// by every thread that talks to the account.
class GoogleDriveClient {
public:
    using Endpoints = GoogleDriveEndpoints;
    using Now = std::function<platform::WallTime()>;
    using Pause = std::function<void(double seconds)>;
    using Progress = std::function<void(std::int64_t bytes)>;
    using Form = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::string_view tokenKey = "googledrive";
    static constexpr double requestTimeout = 60;
    static constexpr double defaultLifetime = 3600;
    static constexpr std::int64_t uploadChunkSize = 33554432;  // 32 MiB
    static constexpr std::string_view folderType = "application/vnd.google-apps.folder";
    static constexpr std::string_view appFolderName = "Tavrel";

    // The settings "googleClientID" and "googleClientSecret", else the
    // installed application's own values (a secret such an application
    // cannot keep).
    static std::string clientIDFromSettings();
    static std::string clientSecretFromSettings();

    // One entry of a folder listing.
    struct Item {
        std::string id, name, mimeType;
        std::int64_t size = 0;
        bool sizeListed = false;  // the listing gave "size"
        bool operator==(const Item&) const = default;
    };

    // Folder identifiers found or made during one batch of work, by path key
    // ("/" the app folder, "/Mixes", "/Mixes/Song A").
    class Folders {
    public:
        std::optional<std::string> find(const std::string& key) const;
        void keep(const std::string& key, const std::string& id);

    private:
        mutable std::mutex lock_;
        std::map<std::string, std::string> ids_;
    };

    // `now` and `pause` default to the injected clock.
    GoogleDriveClient(std::string clientID, std::string clientSecret, std::shared_ptr<CloudHTTP> http,
                      std::shared_ptr<SecretStore> store, Endpoints endpoints = {}, Now now = {}, Pause pause = {});

    const Endpoints& endpoints() const { return endpoints_; }
    CloudHTTP& http() const { return *http_; }
    void pause(double seconds) const { pause_(seconds); }

    void setChosenRoot(std::optional<std::string> root);
    std::optional<std::string> chosenRoot() const;

    // --- sign-in and tokens
    std::vector<std::string> scopes() const;  // the full-Drive scope, "openid", "email"
    std::string driveScope() const;
    std::optional<CloudTokens> loadTokens() const;
    void saveTokens(const CloudTokens& tokens) const;
    bool isConnected() const { return loadTokens().has_value(); }
    bool hasFullDriveAccess() const;
    std::string authorizeURL(const std::string& challenge, const std::string& redirectURI,
                             const std::string& state) const;
    void exchangeCode(const std::string& code, const std::string& verifier, const std::string& redirectURI);
    // The token endpoint's object on a 200; CloudError::signInFailed otherwise.
    Json::Value tokenRequest(const Form& form) const;
    // A valid access token; renews at 300 s left or when forced. One renewal
    // runs at a time: the others take its result.
    std::string refresh(bool force);
    // A GET with the retry policy, 2xx only; an object, else an empty one.
    Json::Value authorizedRequest(const std::string& url, std::stop_token stop = {});
    void signOut() noexcept;
    // `error.message`, else "no reason given".
    static std::string errorText(std::string_view body);

    // --- requests
    static CloudRetry::Builder jsonRequest(std::string url, std::string method,
                                           std::optional<Json::Value> body = std::nullopt);
    CloudRetry::Builder mediaRequest(const std::string& fileID) const;
    CloudRetry::Builder deleteRequest(const std::string& fileID) const;
    // Every entry of a folder, over all its pages, in Drive's order.
    std::vector<Item> children(const std::string& folderID, std::stop_token stop = {});

    // --- folders and sharing
    std::string appFolderID(Folders& cache);
    std::string folderID(const std::vector<std::string>& chain, Folders& cache);
    std::string folderIDForPath(const std::string& remotePath, Folders& cache);
    void prepareFolders(const std::vector<std::string>& remotePaths, Folders& cache);
    std::string createFolder(const std::string& name, const std::string& parentID);
    void shareWithAnyone(const std::string& fileID);
    void deleteFile(const std::string& fileID);
    std::optional<std::string> webLink(const std::string& remotePath, Folders& cache);
    std::string accessToken() { return refresh(false); }
    // Shares of a delivery folder (QVXCore/Sharing). Failures after a
    // permission was made are ShareFailure with the record so far.
    CloudShare share(const std::string& folder, const std::string& title, const std::vector<std::string>& recipients,
                     Folders& folders, ShareAccess access, bool canEdit, const std::optional<std::string>& mixFile,
                     const std::optional<std::string>& message, platform::WallTime made);
    CloudShare addPeople(const std::vector<std::string>& addresses, const CloudShare& share, bool canEdit,
                         const std::optional<std::string>& message);
    void stopSharing(const CloudShare& share);
    // The bytes from..to (inclusive) of a file and its total length when the
    // answer's "content-range" tells it.
    struct Range;
    Range audioRange(const std::string& fileID, std::int64_t from, std::int64_t to);
    CloudRequest rangeRequest(const std::string& token, const std::string& fileID, std::int64_t from, std::int64_t to) const;
    static std::optional<std::int64_t> contentRangeTotal(const std::optional<std::string>& header);

    // "'…'" with backslashes doubled, then apostrophes escaped.
    static std::string quoted(std::string_view text);
    // Components of a remote path, empty ones left out, a first "Tavrel" dropped.
    static std::vector<std::string> chainOf(std::string_view remotePath);

    // --- resumable upload
    CloudRequest uploadSessionRequest(const std::string& token, std::int64_t size, const std::string& name,
                                      const std::string& parentID) const;
    static CloudRequest uploadChunkRequest(const std::string& token, const std::string& address,
                                           const std::string& range, std::string piece);
    // The new file's identifier (empty when the answer has none).
    std::string upload(const std::filesystem::path& file, const std::string& name, const std::string& parentID,
                       const Progress& progress, std::stop_token stop = {});
    std::string uploadToPath(const std::filesystem::path& file, const std::string& remotePath, Folders& cache,
                             const Progress& progress, std::stop_token stop = {});

    // --- listings across all drives
    std::vector<CloudProject> listFiles(int pages);
    static std::vector<CloudProject> projectsInPage(const Json::Value& page);
    static std::optional<CloudProject> projectFromFile(const Json::Value& file);
    std::vector<CloudFile> listMedia(int pages);
    static std::optional<CloudFile> mediaFromFile(const Json::Value& file);
    DriveInventory inventory(int pages);
    static const std::vector<std::string>& inventoryEndings();

    // --- folder listings, fetching and streaming
    // The pseudo-folder of the files shared with the user.
    static constexpr std::string_view sharedWithMe = "shared-with-me";
    // A folder's rows in entry order, every page; "root" has "Shared with me" first.
    std::vector<CloudEntry> listFolder(const std::string& folderID);
    // The rows of one listing answer: the service's own documents left out.
    static std::vector<CloudEntry> entriesInPage(const Json::Value& page, const std::string& parent);
    // Downloads the file into `folder` under a free, cleaned name; a zip is
    // unpacked there (CloudFile::unpackZip). Gives what was placed.
    std::filesystem::path fetch(const CloudFile& file, const std::filesystem::path& folder);

    struct StreamAddress {
        std::string url;
        std::map<std::string, std::string> headers;  // "Authorization" only
    };
    // The content address of a file and the header a player sends with it.
    StreamAddress streamAddress(const std::string& fileID);

    struct Range {
        std::string bytes;
        std::optional<std::int64_t> total;  // the file's whole length, when the answer says
    };
    // Bytes `first` to `last` (inclusive) of the file's content. An answer
    // that ignores the range is cut to it; a range past the end gives none.
    Range readRange(const CloudFile& file, std::int64_t first, std::int64_t last, std::stop_token stop = {});

private:
    std::string clientID_;
    std::string clientSecret_;
    std::shared_ptr<CloudHTTP> http_;
    std::shared_ptr<SecretStore> store_;
    Endpoints endpoints_;
    Now now_;
    Pause pause_;
    mutable std::mutex lock_;  // around the token record only
    std::mutex renewal_;       // one renewal at a time, across its request
    mutable std::mutex rootLock_;
    std::optional<std::string> chosenRoot_;

    std::string filesURL(std::string_view suffix, const std::map<std::string, std::string>& query) const;
    Json::Value sendJSON(const std::string& url, const std::string& method,
                         const std::optional<Json::Value>& body = std::nullopt, std::stop_token stop = {});
};

}  // namespace tavrel
