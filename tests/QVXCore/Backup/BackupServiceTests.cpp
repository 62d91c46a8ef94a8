#include "QVXCore/Backup/BackupClient.h"
#include "QVXCore/Backup/BackupRestore.h"

#include "BackupTestSupport.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/LoopbackHTTPServer.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <charconv>
#include <deque>
#include <map>
#include <mutex>

namespace fs = std::filesystem;
using namespace tavrel;
using test::LoopbackHTTPServer;
using Answer = LoopbackHTTPServer::Answer;

namespace {

// Our stand-in for the drive service: blobs by SHA-256, each upload checked
// against its name; sessions and snapshots under "v1/drive/backups"; a 409
// naming missing hashes; injected answers served first.
class FakeBackupService {
public:
    FakeBackupService() : server_([this](const LoopbackHTTPServer::Seen& seen) { return answer(seen); }) {}

    std::string address() const { return server_.baseURL() + "/"; }
    std::vector<LoopbackHTTPServer::Seen> seen() const { return server_.seen(); }
    void inject(Answer answer, int times = 1) {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i) injected_.push_back(answer);
    }
    std::map<std::string, Json::Value> sessions;   // by id
    std::map<std::string, Json::Value> snapshots;  // by id
    std::map<std::string, std::string> manifests;  // snapshot id to manifest hash
    std::map<std::string, std::string> blobs;

private:
    Answer answer(const LoopbackHTTPServer::Seen& seen) {
        std::lock_guard lock(mutex_);
        if (!injected_.empty()) {
            Answer next = injected_.front();
            injected_.pop_front();
            return next;
        }
        if (seen.headers.count("authorization") == 0 || seen.headers.at("authorization") != "Bearer token")
            return {401, R"({"error":"who are you"})"};
        const std::string& path = seen.path;
        if (path.starts_with("/v1/drive/blobs/")) return blob(seen, path.substr(16));
        if (seen.method == "POST" && path == "/v1/drive/backups") return post(seen.body);
        if (seen.method == "GET" && path == "/v1/drive/backups") {
            Json::Value list = Json::Value::array();
            for (const auto& [id, session] : sessions) list.push_back(session);
            return {200, Json::dump({{"sessions", list}})};
        }
        const std::string snapshotPrefix = "/v1/drive/backups/snapshots/";
        if (path.starts_with(snapshotPrefix)) {
            std::string id = path.substr(snapshotPrefix.size());
            if (seen.method == "GET" && id.ends_with("/manifest")) {
                id.resize(id.size() - 9);
                if (!manifests.contains(id)) return {404, R"({"error":"no such snapshot"})"};
                return {200, blobs.at(manifests.at(id)), "application/json"};
            }
            if (seen.method == "DELETE") return snapshots.erase(id) ? Answer{204, ""} : Answer{404, "{}"};
        }
        if (seen.method == "GET" && path.starts_with("/v1/drive/backups/")) {
            const std::string id = path.substr(18);
            if (!sessions.contains(id)) return {404, R"({"error":"no such session"})"};
            Json::Value list = Json::Value::array();
            for (const auto& [snapshotID, snapshot] : snapshots)
                if (snapshot["session"] == id) list.push_back(snapshot);
            return {200, Json::dump({{"session", sessions.at(id)}, {"snapshots", list}})};
        }
        return {404, R"({"error":"no such thing"})"};
    }

    Answer blob(const LoopbackHTTPServer::Seen& seen, const std::string& hash) {
        if (seen.method == "GET") return blobs.contains(hash) ? Answer{200, blobs.at(hash), "application/octet-stream"}
                                                              : Answer{404, R"({"error":"no such blob"})"};
        if (seen.method != "PUT") return {405, "{}"};
        // "bytes first-last/total" or "bytes */0".
        const std::string range = seen.headers.count("content-range") ? seen.headers.at("content-range") : "";
        std::int64_t first = 0, total = 0;
        if (range == "bytes */0") {
            total = 0;
        } else {
            const auto dash = range.find('-'), slash = range.find('/');
            if (!range.starts_with("bytes ") || dash == std::string::npos || slash == std::string::npos)
                return {400, R"({"error":"no range"})"};
            std::from_chars(range.data() + 6, range.data() + dash, first);
            std::from_chars(range.data() + slash + 1, range.data() + range.size(), total);
        }
        std::string& partial = partial_[hash];
        if (first != static_cast<std::int64_t>(partial.size())) return {409, R"({"error":"parts out of order"})"};
        partial += seen.body;
        if (static_cast<std::int64_t>(partial.size()) < total) return {200, R"({"received":true})"};
        const std::string whole = std::move(partial);
        partial_.erase(hash);
        if (sha256Hex(whole) != hash) return {422, R"({"error":"contents do not match their name"})"};
        blobs[hash] = whole;
        return {201, R"({"stored":true})"};
    }

    Answer post(const std::string& body) {
        const auto json = Json::parse(body);
        if (!json || !json->is_object()) return {400, R"({"error":"bad body"})"};
        const std::string manifestHash = json->value("manifest", "");
        if (!blobs.contains(manifestHash)) return {409, Json::dump({{"missing", {manifestHash}}})};
        const auto manifest = BackupManifest::decode(blobs.at(manifestHash));
        Json::Value missing = Json::Value::array();
        std::int64_t added = 0;
        for (const auto& file : manifest.files)
            if (file.h != BackupManifest::emptyHash && !blobs.contains(file.h)) missing.push_back(file.h);
        if (!missing.empty()) return {409, Json::dump({{"error", "missing content"}, {"missing", missing}})};
        std::string sessionID;
        for (const auto& [id, session] : sessions)
            if (session["project_key"] == json->value("project_key", "")) sessionID = id;
        bool unchanged = false;
        if (sessionID.empty()) {
            sessionID = "s" + std::to_string(sessions.size() + 1);
            sessions[sessionID] = {{"id", sessionID},      {"project_key", json->value("project_key", "")},
                                   {"name", json->value("name", "")}, {"daw", json->value("daw", "")},
                                   {"created_at", 1700000000}, {"updated_at", 1700000000.5}, {"snapshots", 0},
                                   {"bytes", 0},           {"files", 0}};
            added = manifest.totalBytes();
        } else {
            for (const auto& [id, hash] : manifests)
                if (hash == manifestHash && snapshots.contains(id)) unchanged = true;
        }
        const std::string snapshotID = "p" + std::to_string(manifests.size() + 1);
        manifests[snapshotID] = manifestHash;
        snapshots[snapshotID] = {{"id", snapshotID}, {"session", sessionID}, {"created_at", 1714573800 + 60 * manifests.size()},
                                 {"files", manifest.files.size()}, {"bytes", manifest.totalBytes()}, {"added", added},
                                 {"reason", json->value("reason", "")}};
        auto& session = sessions[sessionID];
        session["snapshots"] = session["snapshots"].get<int>() + 1;
        session["bytes"] = manifest.totalBytes();
        session["files"] = manifest.files.size();
        session["last_at"] = snapshots[snapshotID]["created_at"];
        Json::Value reply = {{"session", sessionID}, {"snapshot", snapshotID}, {"added", added}};
        if (unchanged) reply["unchanged"] = true;
        return {200, Json::dump(reply)};
    }

    mutable std::mutex mutex_;
    std::deque<Answer> injected_;
    std::map<std::string, std::string> partial_;
    LoopbackHTTPServer server_;  // last: it calls into the members above
};

BackupClient clientFor(const FakeBackupService& service) {
    return BackupClient(service.address(), [](bool) { return std::string("token"); }, std::make_shared<CurlCloudHTTP>(),
                        [](double) {});
}

std::vector<std::string> methodsAndPaths(const FakeBackupService& service) {
    std::vector<std::string> out;
    for (const auto& seen : service.seen()) out.push_back(seen.method + " " + seen.path.substr(0, 24));
    return out;
}

}  // namespace

TEST(BackupService, BacksUpAndRestoresAByteIdenticalCopy) {
    test::TempDir dir;
    const fs::path song = dir / "Song";
    std::string big(200'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    test::writeFile(song / "Audio Files/Kick.wav", big);
    test::writeFile(song / "Audio Files/Kick copy.wav", big);
    test::writeFile(song / "Song.logicx/ProjectData", "project data");
    test::writeFile(song / "Notes/empty.txt", "");
    BackupHashCache cache;
    const auto build = BackupBuild::build({song / "Song.logicx", song, BackupRoot::DAW::logic}, cache);

    FakeBackupService service;
    auto client = clientFor(service);
    const std::string key = DriveFiles::projectKey(song);
    // Parts of 64 KiB, so the big file goes up in four.
    const auto posted = client.backUp(build, key, "manual", 65'536);
    EXPECT_FALSE(posted.changedNothing());
    EXPECT_EQ(methodsAndPaths(service),
              (std::vector<std::string>{"PUT /v1/drive/blobs/" + build.hash.substr(0, 8), "POST /v1/drive/backups",
                                        "PUT /v1/drive/blobs/" + sha256Hex(big).substr(0, 8),
                                        "PUT /v1/drive/blobs/" + sha256Hex(big).substr(0, 8),
                                        "PUT /v1/drive/blobs/" + sha256Hex(big).substr(0, 8),
                                        "PUT /v1/drive/blobs/" + sha256Hex(big).substr(0, 8),
                                        "PUT /v1/drive/blobs/" + sha256Hex("project data").substr(0, 8),
                                        "POST /v1/drive/backups"}));
    EXPECT_TRUE(client.backUp(build, key, "auto").changedNothing());

    const auto list = client.sessions();
    ASSERT_EQ(list.sessions.size(), 1u);
    EXPECT_EQ(list.sessions[0].project_key, key);
    EXPECT_EQ(list.sessions[0].daw, "logic");
    const auto detail = client.detail(list.sessions[0].id);
    ASSERT_EQ(detail.snapshots.size(), 2u);
    EXPECT_EQ(detail.snapshots[0].reason, "manual");
    const auto manifest = client.manifest(detail.snapshots[0].id);
    EXPECT_EQ(manifest, build.manifest);

    fs::create_directories(dir / "Restored");
    int fetches = 0;
    const fs::path copy = BackupRestore::restore(
        manifest, dir / "Restored", detail.snapshots[0].date(), BackupCalendar{"UTC", 1},
        [&](const std::string& hash, const fs::path& file) { ++fetches, client.fetch(hash, file); },
        [](const fs::path& file) { return DriveFiles::fileDigest(file); });
    EXPECT_EQ(copy.filename(), "Song (backup 2024-05-01 14.31)");
    EXPECT_EQ(fetches, 2);
    for (const auto& file : manifest.files) {
        EXPECT_EQ(Files::read(copy / file.p), Files::read(song / file.p)) << file.p;
        struct stat restored{}, original{};
        ASSERT_EQ(::stat((copy / file.p).c_str(), &restored), 0);
        ASSERT_EQ(::stat((song / file.p).c_str(), &original), 0);
        EXPECT_EQ(restored.st_mtime, original.st_mtime) << file.p;
    }

    client.deleteSnapshot(detail.snapshots[1].id);
    EXPECT_EQ(client.detail(list.sessions[0].id).snapshots.size(), 1u);
}

TEST(BackupService, AnUploadIsCheckedAgainstItsName) {
    FakeBackupService service;
    auto client = clientFor(service);
    try {
        client.uploadBytes(sha256Hex("right"), "wrong");
        FAIL() << "stored";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.status(), 422);
        EXPECT_EQ(error.message(), "contents do not match their name");
    }
    EXPECT_TRUE(service.blobs.empty());
    EXPECT_THROW(client.fetch("../../etc", "/tmp/x"), CloudError);
}

TEST(BackupService, BrokenAnswersFailTheRequest) {
    struct Case {
        const char* name;
        Answer answer;
        int times;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"5xx every time", Answer(503, R"({"error":"down"})"), 4, "server"},
        {"5xx once", Answer(500, "oops"), 1, "none"},
        {"truncated", Answer(200, R"({"sessions":[)").cutAfterBody(500), 1, "transport"},
        {"undecodable", Answer(200, R"({"sessions":[{"id":"s1"}]})"), 1, "decode"},
        {"not JSON", Answer(200, "<html>"), 1, "decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackupService service;
        service.inject(c.answer, c.times);
        auto client = clientFor(service);
        std::string kind = "none";
        try {
            client.sessions();
        } catch (const CloudError& error) {
            kind = "server";
            EXPECT_EQ(error.message(), "down");
        } catch (const CloudTransportError&) {
            kind = "transport";
        } catch (const BackupServer::DecodeError&) {
            kind = "decode";
        }
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(BackupService, TheAddressIsASetting) {
    EXPECT_EQ(BackupClient::configuredAddress(), BackupClient::defaultAddress);
    ASSERT_TRUE(setSettingValue(BackupClient::addressSetting, "http://127.0.0.1:9/"));
    EXPECT_EQ(BackupClient::configuredAddress(), "http://127.0.0.1:9/");
    SettingsStore::shared().remove(BackupClient::addressSetting);
}

TEST(BackupServerRecords, DecodeAndTotal) {
    const auto session = BackupServer::Session::fromJSON(Json::parse(
        R"({"id":"s","project_key":"k","name":"Song","daw":"logic","created_at":1700000000,"updated_at":1.5,"snapshots":2,"bytes":10,"files":3,"extra":1})")
                                                             .value());
    EXPECT_EQ(session.created_at, 1700000000.0);
    EXPECT_EQ(session, BackupServer::Session::fromJSON(session.toJSON()));
    EXPECT_FALSE(session.toJSON().contains("last_at"));
    EXPECT_FALSE(session.toJSON().contains("stored"));

    const std::string snapshot = R"({"id":"p","created_at":1,"files":1,"bytes":5,"added":5})";
    EXPECT_THROW(BackupServer::Detail::decode(R"({"session":)" + session.toJSON().dump() + R"(,"snapshots":[)" + snapshot + "]}"),
                 BackupServer::DecodeError);
    EXPECT_THROW(BackupServer::List::decode(R"({"sessions":[{"id":1}]})"), BackupServer::DecodeError);

    const auto posted = BackupServer::Posted::decode(R"({"session":"s","snapshot":"p"})");
    EXPECT_FALSE(posted.changedNothing());
    EXPECT_THROW(BackupServer::Posted::decode(R"({"session":"s","snapshot":"p","unchanged":"yes"})"), BackupServer::DecodeError);

    using Totals = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(BackupServer::totals({}, std::nullopt), Totals(0, 0));
    EXPECT_EQ(BackupServer::totals({}, 42), Totals(0, 42));
    const std::vector<BackupServer::Snapshot> two = {{"a", 0, 1, 100, 100, "manual"}, {"b", 0, 1, 100, 7, "auto"}};
    EXPECT_EQ(BackupServer::totals(two, std::nullopt), Totals(200, 107));

    EXPECT_EQ(BackupClient::missingHashes(R"({"missing":["nope",")" + std::string(64, 'a') + R"(",")" + std::string(64, 'a') + R"("]})"),
              (std::vector<std::string>{std::string(64, 'a')}));
}
