#include "QVXCore/Backup/BackupClient.h"

#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <random>
#include <set>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr double recordTimeout = 30;
constexpr double transferTimeout = 300;

bool isDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Only digests go into paths: nothing a reply says can steer a request elsewhere.
std::string checkedDigest(const std::string& hash) {
    if (!isDigest(hash)) throw CloudError::file("That is not a content hash: " + hash.substr(0, 80));
    return hash;
}

std::string pathPiece(const std::string& id) {
    std::string out;
    for (const unsigned char c : id) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out.push_back(static_cast<char>(c));
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

std::string BackupClient::configuredAddress() {
    if (auto value = settingValue(addressSetting); value && value->is_string() && !value->get<std::string>().empty())
        return value->get<std::string>();
    return defaultAddress;
}

BackupClient::BackupClient(std::string address, CloudRetry::TokenSource token, std::shared_ptr<CloudHTTP> http,
                           CloudRetry::Pause pause)
    : address_(std::move(address)), token_(std::move(token)), http_(std::move(http)), pause_(std::move(pause)) {
    if (!address_.ends_with("/")) address_ += "/";
    if (!pause_) pause_ = [](double seconds) { platform::clock().sleep(platform::Seconds(seconds)); };
}

std::string BackupClient::errorText(std::string_view body) {
    if (auto json = Json::parse(body); json && json->is_object()) {
        for (const char* key : {"error", "message"})
            if (auto text = Json::get<std::string>(*json, key); text && !text->empty()) return Text::prefixCharacters(*text, 200);
    }
    const std::string start(body.substr(0, 200));
    if (!start.empty() && Text::isValidUTF8(start)) return start;
    return "no reason given";
}

std::vector<std::string> BackupClient::missingHashes(std::string_view body) {
    std::vector<std::string> out;
    auto json = Json::parse(body);
    if (!json || !json->is_object()) return out;
    auto list = json->find("missing");
    if (list == json->end() || !list->is_array()) return out;
    std::set<std::string> seen;
    for (const auto& item : *list)
        if (item.is_string() && isDigest(item.get<std::string>()) && seen.insert(item.get<std::string>()).second)
            out.push_back(item.get<std::string>());
    return out;
}

CloudResponse BackupClient::call(const std::string& method, const std::string& path, std::string body,
                                 std::vector<std::pair<std::string, std::string>> headers, double timeout,
                                 const std::optional<fs::path>& destination, std::string* failedBody) {
    CloudRetry::Policy policy;
    policy.token = token_;
    policy.http = http_.get();
    policy.destination = destination;
    policy.pause = pause_;
    policy.errorText = [failedBody](std::string_view reply) {
        if (failedBody) *failedBody = std::string(reply);
        return errorText(reply);
    };
    const std::string url = address_ + path;
    policy.build = [&](const std::string& token) {
        CloudRequest request;
        request.url = url;
        request.method = method;
        request.timeout = platform::Seconds(timeout);
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        for (const auto& header : headers) request.headers.push_back(header);
        request.body = body;
        return request;
    };
    return CloudRetry::send(policy);
}

BackupServer::List BackupClient::sessions() {
    return BackupServer::List::decode(call("GET", "v1/drive/backups", {}, {}, recordTimeout).body);
}

BackupServer::Detail BackupClient::detail(const std::string& sessionID) {
    return BackupServer::Detail::decode(call("GET", "v1/drive/backups/" + pathPiece(sessionID), {}, {}, recordTimeout).body);
}

BackupServer::Posted BackupClient::post(const Json::Value& body) {
    std::string failed;
    try {
        return BackupServer::Posted::decode(call("POST", "v1/drive/backups", Json::dump(body),
                                                 {{"Content-Type", "application/json"}}, recordTimeout, std::nullopt,
                                                 &failed)
                                                .body);
    } catch (const CloudError& error) {
        if (error.kind() == CloudError::Case::server && error.status() == 409) {
            if (auto hashes = missingHashes(failed); !hashes.empty()) throw MissingContent(std::move(hashes));
        }
        throw;
    }
}

void BackupClient::deleteSnapshot(const std::string& snapshotID) {
    call("DELETE", "v1/drive/backups/snapshots/" + pathPiece(snapshotID), {}, {}, recordTimeout);
}

BackupManifest BackupClient::manifest(const std::string& snapshotID) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path file = Places::temporaryFolder() / fmt::format(".oskiva-manifest-{:016x}.json", random());
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } remove{file};
    call("GET", "v1/drive/backups/snapshots/" + pathPiece(snapshotID) + "/manifest", {}, {}, recordTimeout, file);
    auto bytes = Files::read(file, BackupBuild::maxManifestBytes);
    if (!bytes) throw BackupManifest::DecodeError("The manifest is too large or could not be read.");
    return BackupManifest::decode(*bytes);
}

void BackupClient::uploadBytes(const std::string& hash, std::string_view bytes) {
    const std::string path = "v1/drive/blobs/" + checkedDigest(hash);
    const auto total = static_cast<std::int64_t>(bytes.size());
    if (total == 0) {
        call("PUT", path, {}, {{"Content-Type", "application/octet-stream"}, {"Content-Range", "bytes */0"}}, transferTimeout);
        return;
    }
    for (const auto& part : DriveFiles::parts(total, DriveFiles::defaultPartSize)) {
        call("PUT", path, std::string(bytes.substr(static_cast<std::size_t>(part.offset), static_cast<std::size_t>(part.length))),
             {{"Content-Type", "application/octet-stream"},
              {"Content-Range", fmt::format("bytes {}-{}/{}", part.offset, part.offset + part.length - 1, total)}},
             transferTimeout);
    }
}

void BackupClient::upload(const std::string& hash, const fs::path& file, std::int64_t partSize) {
    const std::string path = "v1/drive/blobs/" + checkedDigest(hash);
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) throw CloudError::file("Couldn't read " + file.filename().string() + ".");
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0) throw CloudError::file("Couldn't read " + file.filename().string() + ".");
    const auto total = static_cast<std::int64_t>(end);
    if (total == 0) {
        call("PUT", path, {}, {{"Content-Type", "application/octet-stream"}, {"Content-Range", "bytes */0"}}, transferTimeout);
        return;
    }
    for (const auto& part : DriveFiles::parts(total, partSize)) {
        std::string chunk(static_cast<std::size_t>(part.length), '\0');
        std::size_t got = 0;
        while (got < chunk.size()) {
            const ssize_t n = ::pread(fd.get(), chunk.data() + got, chunk.size() - got, part.offset + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw CloudError::file("Couldn't read " + file.filename().string() + ".");
            got += static_cast<std::size_t>(n);
        }
        call("PUT", path, std::move(chunk),
             {{"Content-Type", "application/octet-stream"},
              {"Content-Range", fmt::format("bytes {}-{}/{}", part.offset, part.offset + part.length - 1, total)}},
             transferTimeout);
    }
}

void BackupClient::fetch(const std::string& hash, const fs::path& destination) {
    call("GET", "v1/drive/blobs/" + checkedDigest(hash), {}, {}, transferTimeout, destination);
}

BackupServer::Posted BackupClient::backUp(const BackupBuild& build, const std::string& projectKey,
                                          const std::string& reason, std::int64_t partSize) {
    uploadBytes(build.hash, build.json);
    const Json::Value body =
        BackupServer::postingBody(projectKey, build.root.name(), rawValue(build.root.daw), build.hash, reason);
    try {
        return post(body);
    } catch (const MissingContent& missing) {
        for (const auto& hash : missing.hashes) {
            if (hash == build.hash) {
                uploadBytes(hash, build.json);
                continue;
            }
            // The first file of that content; a hash the build does not hold is
            // left for the second posting to refuse.
            for (const auto& file : build.manifest.files) {
                if (file.h != hash) continue;
                upload(hash, build.fileURL(file.p), partSize);
                break;
            }
        }
    }
    try {
        return post(body);
    } catch (const MissingContent& missing) {
        throw CloudError::server(409, fmt::format("The service still lacks {} files.", missing.hashes.size()));
    }
}

}  // namespace tavrel
