#pragma once

#include "QVXCore/Backup/BackupBuild.h"
#include "QVXCore/Backup/BackupServer.h"
#include "QVXCore/Backup/DriveFiles.h"
#include "QVXCore/Cloud/CloudRetry.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The drive service's backup requests, through the cloud transport and its
// retry policy: records under "v1/drive/backups", content blobs named by
// their SHA-256 under "v1/drive/blobs".
class BackupClient {
public:
    // The setting that holds the service's base address.
    static constexpr const char* addressSetting = "backupServiceAddress";
    static constexpr const char* defaultAddress = "https://api.oskiva.com/";
    static std::string configuredAddress();

    // A 409 to a posting: the content hashes the service lacks.
    class MissingContent : public std::runtime_error {
    public:
        explicit MissingContent(std::vector<std::string> hashes)
            : std::runtime_error("The service is missing content."), hashes(std::move(hashes)) {}
        std::vector<std::string> hashes;
    };

    BackupClient(std::string address, CloudRetry::TokenSource token, std::shared_ptr<CloudHTTP> http,
                 CloudRetry::Pause pause = {});

    // Each throws CloudError (with the service's status and reason),
    // CloudTransportError, or BackupServer::DecodeError for a reply that is
    // not the record asked for.
    BackupServer::List sessions();
    BackupServer::Detail detail(const std::string& sessionID);
    // Throws MissingContent for a 409 that names missing hashes.
    BackupServer::Posted post(const Json::Value& body);
    void deleteSnapshot(const std::string& snapshotID);
    // Throws BackupManifest::DecodeError for a reply that is not a manifest.
    BackupManifest manifest(const std::string& snapshotID);

    // Uploads a file in parts; the service checks the whole against `hash`.
    void upload(const std::string& hash, const std::filesystem::path& file,
                std::int64_t partSize = DriveFiles::defaultPartSize);
    void uploadBytes(const std::string& hash, std::string_view bytes);
    // Writes the blob to `destination`, replacing it only once whole.
    void fetch(const std::string& hash, const std::filesystem::path& destination);

    // The manifest as a blob, the posting, and on a 409 the missing files
    // and the posting once more, whose failure is final.
    BackupServer::Posted backUp(const BackupBuild& build, const std::string& projectKey, const std::string& reason,
                                std::int64_t partSize = DriveFiles::defaultPartSize);

    // The hashes a 409's body names: {"missing": ["<64 hex>", ...]}; only
    // well-formed digests, each once.
    static std::vector<std::string> missingHashes(std::string_view body);
    // The reason a failing reply gives ("error" or "message"), else its first
    // 200 bytes, else "no reason given"; always UTF-8.
    static std::string errorText(std::string_view body);

private:
    CloudResponse call(const std::string& method, const std::string& path, std::string body,
                       std::vector<std::pair<std::string, std::string>> headers, double timeout,
                       const std::optional<std::filesystem::path>& destination = std::nullopt,
                       std::string* failedBody = nullptr);

    std::string address_;
    CloudRetry::TokenSource token_;
    std::shared_ptr<CloudHTTP> http_;
    CloudRetry::Pause pause_;
};

}  // namespace tavrel
