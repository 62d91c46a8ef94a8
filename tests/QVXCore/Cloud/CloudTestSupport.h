#pragma once

#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Support/Json.h"
#include "TestSupport/LoopbackHTTPServer.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <set>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavrel {
// Failures print their sentence.
inline void PrintTo(const CloudError& error, std::ostream* out) { *out << error.what(); }
}  // namespace tavrel

namespace tavrel::test {

// A transport in memory: each request goes to `answer`; what was sent is
// kept (bodies only up to 64 bytes, so uploads of many MiB stay cheap).
class ScriptedCloudHTTP final : public CloudHTTP {
public:
    struct Sent {
        std::string url, method, argument, authorization, contentType, bodyStart;
        std::size_t bodySize = 0;
        std::string endpoint() const;  // the path after "/2/" or the last path
    };
    std::function<CloudResponse(const CloudRequest&)> answer;

    CloudResponse send(const CloudRequest& request) override;
    CloudResponse download(const CloudRequest& request, const std::filesystem::path& destination) override;
    std::vector<Sent> sent() const;

private:
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
};

// Tells whoever waits how many reads it has answered.
class WatchedStore final : public SecretStore {
public:
    std::optional<std::string> read(const std::string& key) override {
        auto value = inner_.read(key);
        std::lock_guard lock(mutex);
        ++reads;
        changed.notify_all();
        return value;
    }
    void write(const std::string& bytes, const std::string& key) override { inner_.write(bytes, key); }
    void remove(const std::string& key) override { inner_.remove(key); }
    std::mutex mutex;
    std::condition_variable changed;
    int reads = 0;

private:
    MemorySecretStore inner_;
};

// The CloudError a call raises; a sentence saying so when it raises none.
template <class Call>
CloudError failureOf(Call&& call) {
    try {
        call();
    } catch (const CloudError& error) {
        return error;
    }
    return CloudError::file("(no failure)");
}

CloudResponse jsonAnswer(const Json::Value& body, std::int64_t status = 200);

// One member of a zip made for a test; paths are written as given.
struct ZipEntry {
    enum Type { file, folder, link };
    std::string path;
    std::string contents = {};
    Type type = file;
    std::string target = {};  // a link's
};
std::string zipBytes(const std::vector<ZipEntry>& entries);
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Dropbox as far as the client needs it, on 127.0.0.1: tokens (refresh
// tokens rotate) and revoke, the account, list_folder (the folders a path's
// files lie in), uploads and upload sessions that check offsets, downloads,
// zips of folders, temporary links, shared links (made, listed, made public,
// revoked), shared folders with an async share job and members, and
// filename search in pages. Faults queued with `inject` answer the next
// matching requests first.
class DropboxStandIn {
public:
    struct Fault {
        std::string pathPart;  // requests whose path contains this
        LoopbackHTTPServer::Answer answer;
    };

    DropboxStandIn();
    DropboxEndpoints endpoints() const;
    void inject(Fault fault);
    std::vector<LoopbackHTTPServer::Seen> seen() const { return server_->seen(); }

    // What the account holds.
    std::map<std::string, std::string> files;
    std::set<std::string> linked;  // paths that already have a shared link
    bool refuseRevoke = false;
    std::string currentAccess = "access-1";
    std::string currentRefresh = "refresh-1";
    int tokenRequests = 0;
    // Sharing: a share job answers "in_progress" this many times first (none
    // when 0: the id comes at once).
    int shareJobPolls = 0;
    std::map<std::string, std::string> sharedFolders;                 // path -> shared folder id
    std::map<std::string, std::vector<std::string>> folderMembers;    // id -> addresses
    std::set<std::string> publicLinks;                                // links opened to anyone
    std::vector<std::string> revokedLinks;
    std::vector<std::string> unshared;                                // shared folder ids
    // Search: matches a page at most; a folder whose name has the query
    // counts as a match too (packages are folders).
    std::size_t searchPageSize = 1000;
    // Called while a download is answered, with the path asked for.
    std::function<void(const std::string& path)> whileDownloading;

private:
    LoopbackHTTPServer::Answer handle(const LoopbackHTTPServer::Seen& seen);
    mutable std::mutex mutex_;
    std::deque<Fault> faults_;
    std::map<std::string, std::string> sessions_;
    std::map<std::string, std::pair<std::string, int>> jobs_;  // job -> path, polls left
    int nextToken_ = 2;
    std::unique_ptr<LoopbackHTTPServer> server_;
};

}  // namespace tavrel::test
