#pragma once

#include "CloudTestSupport.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/Json.h"
#include "TestSupport/LoopbackHTTPServer.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// Google Drive as far as the client needs it, on 127.0.0.1: token, revoke,
// userinfo and tokeninfo; a files collection over a small identifier tree
// that understands the queries the client sends, with pages, permissions,
// grants to people and their removal, DELETE and ranged content; and an upload host with resumable sessions. Faults queued with
// `inject` answer the next matching requests first.
class DriveStandIn {
public:
    struct Entry {
        std::string name;
        std::string mimeType = "application/octet-stream";
        std::vector<std::string> parents = {"root"};
        bool trashed = false;
        std::map<std::string, std::string> appProperties = {};
        std::string content = {};
        std::string modifiedTime = "2024-05-01T10:20:30.000Z";
        bool webLink = true;
        std::optional<std::string> listedSize = {};  // "size" as listed, when not the content's
        bool sharedWithMe = false;
    };
    struct Fault {
        std::string pathPart;  // requests whose path contains this
        LoopbackHTTPServer::Answer answer;
        std::string method = {};  // any method when empty
    };

    DriveStandIn();
    GoogleDriveEndpoints endpoints() const;
    void inject(Fault fault);
    std::vector<LoopbackHTTPServer::Seen> seen() const { return server_->seen(); }
    // The requests to the files collection and the upload host (no sign-in).
    std::vector<LoopbackHTTPServer::Seen> driveRequests() const;

    std::string add(Entry entry);  // its new identifier
    Entry entry(const std::string& id) const;
    std::vector<std::string> idsNamed(const std::string& name) const;

    // What the account is.
    std::string currentAccess = "access-1";
    std::string currentRefresh = "refresh-1";
    std::string grantedScope;  // filled from the endpoints when empty
    std::string email = "ann@example.com";
    int pageSize = 1000;  // entries a page at most, whatever is asked
    int tokenRequests = 0;
    std::vector<std::string> revoked;
    std::vector<std::string> shared;  // identifiers opened to anyone
    // Grants to people: entry id -> permission id -> the permission as asked
    // ("emailAddress", "role", and "emailMessage" when one came).
    std::map<std::string, std::map<std::string, Json::Value>> grants;
    std::vector<std::string> removedPermissions;  // "<entry id>/<permission id>"
    // Upload faults: the next piece is lost whole, or only its first half kept.
    int losePieces = 0;
    int halvePieces = 0;
    int finishedStatus = 200;

private:
    using Answer = LoopbackHTTPServer::Answer;
    Answer handle(const LoopbackHTTPServer::Seen& seen);
    Answer files(const LoopbackHTTPServer::Seen& seen);
    Answer uploads(const LoopbackHTTPServer::Seen& seen);
    Json::Value resource(const std::string& id) const;

    struct Session {
        std::string name;
        std::vector<std::string> parents;
        std::int64_t size = 0;
        std::string held;
    };
    mutable std::mutex mutex_;
    std::deque<Fault> faults_;
    std::map<std::string, Entry> entries_;
    std::vector<std::string> order_;  // identifiers in the order made
    std::map<std::string, Session> sessions_;
    int grantsMade_ = 0;
    int nextID_ = 1;
    int nextToken_ = 2;
    std::unique_ptr<LoopbackHTTPServer> server_;
};

inline platform::WallTime atSeconds(double seconds) {
    return platform::WallTime{} +
           std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::duration<double>(seconds));
}

// A client on the scripted transport, its clock and its waits in the open.
struct ScriptedDrive {
    static inline const platform::WallTime start = atSeconds(1'800'000'000);
    static GoogleDriveEndpoints endpoints() {
        return {"https://accounts.example/", "https://oauth.example/", "https://openid.example/",
                "https://drive.example/",    "https://upload.example/", "https://auth.example/scopes/"};
    }

    std::shared_ptr<ScriptedCloudHTTP> http = std::make_shared<ScriptedCloudHTTP>();
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    platform::WallTime clock = start;
    std::vector<double> pauses;
    GoogleDriveClient client{"drive-client",  "drive-secret", http, store, endpoints(), [this] { return clock; },
                             [this](double seconds) { pauses.push_back(seconds); }};

    void connect(double secondsLeft = 3600, std::optional<std::string> granted = std::nullopt) {
        client.saveTokens({"access-1", "refresh-1", start + std::chrono::duration_cast<platform::WallTime::duration>(
                                                                std::chrono::duration<double>(secondsLeft)),
                           std::nullopt, std::move(granted)});
    }
};

}  // namespace tavrel::test
