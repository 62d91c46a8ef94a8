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
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct CloudShare;
enum class ShareAccess;

// Where Dropbox lives. The defaults are Dropbox's; the settings
// "dropboxAuthorizeURL", "dropboxAPIURL", "dropboxContentURL" (and
// "dropboxAppKey") replace them; tests point them at 127.0.0.1.
struct DropboxEndpoints {
    std::string authorize = "https://www.dropbox.com/oauth2/authorize";
    std::string api = "https://api.dropboxapi.com/";          // "oauth2/token" and "2/…"
    std::string content = "https://content.dropboxapi.com/";  // "2/…"
    static DropboxEndpoints fromSettings();
};

// The application's one client of a Dropbox account: sign-in with PKCE,
// tokens in the secret store, renewal, the authorised send with the retry
// policy, RPC and content calls, uploads, downloads and shared links.
// Synchronous; one client is shared by every thread that talks to the account.
class DropboxClient {
public:
    using Endpoints = DropboxEndpoints;
    static std::string appKeyFromSettings();

    using Now = std::function<platform::WallTime()>;
    using Pause = std::function<void(double seconds)>;
    using Progress = std::function<void(std::int64_t bytesSent)>;

    static constexpr std::string_view tokenKey = "dropbox";
    static constexpr std::string_view secretService = "com.oskiva.tavrel.cloud";
    static constexpr std::int64_t pieceSize = 33554432;  // 32 MiB
    static constexpr double requestTimeout = 60;
    static constexpr double defaultLifetime = 14400;

    // `now` and `pause` default to the injected clock.
    DropboxClient(std::string appKey, std::shared_ptr<CloudHTTP> http, std::shared_ptr<SecretStore> store,
                  Endpoints endpoints = {}, Now now = {}, Pause pause = {});

    std::optional<CloudTokens> loadTokens() const;
    void saveTokens(const CloudTokens& tokens) const;
    bool isConnected() const { return loadTokens().has_value(); }

    std::string authorizeURL(const std::string& challenge, const std::string& redirectURI,
                             const std::string& state) const;
    void exchangeCode(const std::string& code, const std::string& verifier, const std::string& redirectURI);
    Json::Value tokenRequest(const std::vector<std::pair<std::string, std::string>>& form) const;
    // A valid access token; renews at 300 s left or when forced. One renewal
    // runs at a time: the others take its result.
    std::string refresh(bool force);
    void signOut() noexcept;

    // The retry policy with this client's tokens. `stop` ends it at its next wait.
    CloudResponse send(const std::optional<std::filesystem::path>& destination, const CloudRetry::Builder& build,
                       std::stop_token stop = {});

    CloudRequest rpcRequest(const std::string& token, std::string_view endpoint,
                            const std::optional<Json::Value>& arguments) const;
    CloudRequest contentRequest(const std::string& token, std::string_view endpoint, const std::string& argument,
                                std::string body) const;
    CloudRequest downloadRequest(const std::string& token, bool zip, const std::string& argument) const;

    // One RPC call; a body that is not JSON gives an empty object.
    Json::Value rpc(std::string_view endpoint, const std::optional<Json::Value>& arguments = std::nullopt,
                    std::stop_token stop = {});
    Json::Value content(std::string_view endpoint, const Json::Value& argument, std::string body,
                        std::stop_token stop = {});
    // The "name"s of the first page of a folder's entries.
    std::vector<std::string> listNames(const std::string& path);
    void download(const std::string& path, const std::filesystem::path& destination, bool zip,
                  std::stop_token stop = {});

    // The upload engine: one "files/upload" up to 32 MiB, else an upload
    // session of 32 MiB pieces. Gives the stored "path_display".
    std::optional<std::string> sendFile(const std::filesystem::path& file, const Json::Value& commit,
                                        const Progress& progress, std::stop_token stop = {});
    // Uploads to `remotePath` (under "/Tavrel", re-rooted to chosenRoot),
    // replacing a file there.
    void uploadFile(const std::filesystem::path& file, const std::string& remotePath, const Progress& progress,
                    std::stop_token stop = {});
    std::string sharedLink(const std::string& remotePath);

    // The Dropbox-API-Arg text: sorted keys, "/" unescaped, every UTF-16 unit
    // above 127 as \uXXXX; empty when the object cannot be written.
    static std::string apiArg(const Json::Value& argument);
    // "error_summary", else the first 200 bytes as UTF-8, else "no reason given".
    static std::string errorText(std::string_view body);

    // --- links and shares (QVXCore/Sharing)
    // A link for members only; the folder's web page when Dropbox gives none.
    std::string memberLink(const std::string& path);
    // A public link; an existing one is made public. "Dropbox gave no link".
    std::string openLink(const std::string& path);
    static std::optional<std::string> downloadLink(const std::string& link);
    static std::optional<std::string> rawLink(const std::string& link);
    // The shared folder id, waiting out an async share job (30 polls, 1 s).
    std::string shareFolder(const std::string& path);
    // Failures after something was opened are ShareFailure with the record so far.
    CloudShare share(const std::string& folder, const std::string& title, const std::vector<std::string>& recipients,
                     ShareAccess access, bool canEdit, const std::optional<std::string>& mixFile,
                     const std::optional<std::string>& message, platform::WallTime made);
    CloudShare addPeople(const std::vector<std::string>& addresses, const CloudShare& share, bool canEdit,
                         const std::optional<std::string>& message);
    void stopSharing(const CloudShare& share);
    // Logic, Live and Pro Tools projects anywhere in the account, newest
    // first; at most `pages` pages a query (below 1 counts as 1).
    std::vector<CloudProject> findProjects(int pages);
    static std::optional<CloudProject> projectFromMatch(const Json::Value& match);
    // A direct link to play the file without signing in: by its path, else
    // its folder and name. "Dropbox gave no link to play." when none comes.
    std::string temporaryLink(const CloudFile& file);

    void setChosenRoot(std::optional<std::string> root);
    std::optional<std::string> chosenRoot() const;

    // --- listings, search and fetching
    // Where search results open: "<webHost>/home" and the folder.
    static constexpr std::string_view webHost = "https://www.dropbox.com";
    // Every row of a folder ("" for the top), over all its pages, in entry order.
    std::vector<CloudEntry> listFolder(const std::string& path);
    // The rows of one listing answer; "deleted" rows and rows without a
    // name or path are left out.
    static std::vector<CloudEntry> entriesInPage(const Json::Value& page, const std::string& parent);
    // Zips and audio anywhere in the account: one search per extension, at
    // most `pages` answer pages each (below 2: one), each file once, newest first.
    std::vector<CloudFile> searchFiles(int pages);
    // The zip and audio files of one search answer, in answer order.
    static std::vector<CloudFile> filesInSearchPage(const Json::Value& page);
    // Downloads the file into `folder` under a free, cleaned name; a zip is
    // unpacked there (CloudFile::unpackZip). Gives what was placed.
    std::filesystem::path fetch(const CloudFile& file, const std::filesystem::path& folder);
    // A link to the file's content that works for a while.
    std::string temporaryLink(const std::string& path);

private:
    std::string appKey_;
    std::shared_ptr<CloudHTTP> http_;
    std::shared_ptr<SecretStore> store_;
    Endpoints endpoints_;
    Now now_;
    Pause pause_;
    mutable std::mutex lock_;         // around the token record only
    std::mutex renewal_;              // one renewal at a time, across its request
    mutable std::mutex rootLock_;
    std::optional<std::string> chosenRoot_;
};

}  // namespace tavrel
