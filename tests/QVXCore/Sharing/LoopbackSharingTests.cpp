// Sharing over real HTTP against stand-ins on 127.0.0.1.
#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Cloud/CloudTestSupport.h"
#include "QVXCore/Cloud/DriveStandIn.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <deque>
#include <mutex>

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using Answer = test::LoopbackHTTPServer::Answer;

struct LoopbackDropbox {
    platform::ScopedManualClock clock;
    test::DropboxStandIn dropbox;
    DropboxClient client{"appkey123456789", std::make_shared<CurlCloudHTTP>(), std::make_shared<MemorySecretStore>(),
                         dropbox.endpoints()};
    LoopbackDropbox() {
        client.saveTokens({"access-1", "refresh-1", clock->now() + 4h, std::nullopt, std::nullopt});
        dropbox.files["/Tavrel/Song/master/Song.wav"] = "RIFF";
        dropbox.files["/Tavrel/Song/stems/Kick.wav"] = "RIFF";
    }
    std::size_t requestsTo(std::string_view part) const {
        std::size_t count = 0;
        for (const auto& seen : dropbox.seen()) count += seen.path.find(part) != std::string::npos;
        return count;
    }
};

TEST(LoopbackDropboxShares, AnyoneShareWaitsOutTheJobAndTheRateLimitThenStopsWhole) {
    LoopbackDropbox box;
    box.dropbox.shareJobPolls = 3;
    box.dropbox.inject({"add_folder_member", Answer(429, R"({"error_summary":"too_many_requests/"})").withHeader("Retry-After", "7")});
    const auto start = box.clock->now();
    const auto share = box.client.share("/Tavrel/Song", "Song", {"ann@example.com", "bob@example.com"},
                                        ShareAccess::anyone, false, "master/Song.wav", "Have a listen", start);
    EXPECT_EQ(share.sharedFolder, "sf-1");
    EXPECT_EQ(box.dropbox.folderMembers["sf-1"], (std::vector<std::string>{"ann@example.com", "bob@example.com"}));
    EXPECT_EQ(box.requestsTo("check_share_job_status"), 4u);
    EXPECT_EQ(box.requestsTo("add_folder_member"), 2u);
    // Four polls a second apart and the seven seconds asked for, all on the manual clock.
    EXPECT_GE(box.clock->now() - start, 11s);
    ASSERT_TRUE(share.openLinks);
    EXPECT_EQ(share.openLinks->size(), 2u);
    EXPECT_EQ(box.dropbox.publicLinks.size(), 2u);

    box.client.stopSharing(share);
    EXPECT_TRUE(box.dropbox.publicLinks.empty());
    EXPECT_EQ(box.dropbox.unshared, std::vector<std::string>{"sf-1"});
}

TEST(LoopbackDropboxShares, AShareFailingAfterTheFolderWasSharedCanStillBeTakenBack) {
    LoopbackDropbox box;
    box.dropbox.inject({"add_folder_member", Answer(409, R"({"error_summary":"bad_member/"})")});
    ShareFailure failure(CloudError::file("(none)"), {});
    try {
        box.client.share("/Tavrel/Song", "Song", {"ann@example.com"}, ShareAccess::anyone, false, std::nullopt,
                         std::nullopt, box.clock->now());
        FAIL() << "the share did not fail";
    } catch (const ShareFailure& caught) {
        failure = caught;
    }
    EXPECT_EQ(failure.status(), 409);
    EXPECT_EQ(failure.partial().sharedFolder, "sf-1");
    box.client.stopSharing(failure.partial());
    EXPECT_EQ(box.dropbox.unshared, std::vector<std::string>{"sf-1"});
    EXPECT_TRUE(box.dropbox.sharedFolders.empty());
}

TEST(LoopbackDropboxSearch, PagesPerQueryAndUnreadableReplies) {
    LoopbackDropbox box;
    for (const char* file : {"/A/One.als", "/B/Two.als", "/C/Three.als", "/D/Mix.logicx/Alternatives/000/ProjectData",
                             "/E/Backup/Old.als"})
        box.dropbox.files[file] = "x";
    box.dropbox.searchPageSize = 1;
    struct Case {
        int pages;
        std::size_t requests, projects;
    };
    // logicx: one match, one page; als: four matches a page each (the backup
    // one read but dropped); ptx: none.
    for (const auto& c : std::vector<Case>{{0, 3, 2}, {2, 4, 3}, {10, 6, 4}}) {
        const auto before = box.requestsTo("/2/files/search");
        EXPECT_EQ(box.client.findProjects(c.pages).size(), c.projects) << c.pages;
        EXPECT_EQ(box.requestsTo("/2/files/search") - before, c.requests) << c.pages;
    }
    box.dropbox.inject({"search_v2", Answer(200, "<html>not json</html>", "text/html")});
    const auto projects = box.client.findProjects(10);
    ASSERT_EQ(projects.size(), 3u);  // the logicx query read nothing and ended
    for (const auto& project : projects) EXPECT_EQ(project.daw, DAWKind::ableton);

    box.dropbox.inject({"continue_v2", Answer(500, R"({"error_summary":"internal/"})")});
    box.dropbox.inject({"continue_v2", Answer(500, R"({"error_summary":"internal/"})")});
    box.dropbox.inject({"continue_v2", Answer(500, R"({"error_summary":"internal/"})")});
    box.dropbox.inject({"continue_v2", Answer(500, R"({"error_summary":"internal/"})")});
    EXPECT_EQ(test::failureOf([&] { box.client.findProjects(10); }).kind(), CloudError::Case::server);
}

TEST(LoopbackDropboxLinks, TemporaryLinkAndItsFailures) {
    LoopbackDropbox box;
    CloudFile file;
    file.name = "Kick.wav";
    file.folder = "/Tavrel/Song/stems";
    EXPECT_EQ(box.client.temporaryLink(file), "https://dl.example.com/t/Tavrel/Song/stems/Kick.wav");
    file.folder = "/Elsewhere";
    EXPECT_EQ(test::failureOf([&] { box.client.temporaryLink(file); }).status(), 409);
    box.dropbox.inject({"get_temporary_link", Answer(200, R"({"link":42})")});
    EXPECT_STREQ(test::failureOf([&] { box.client.temporaryLink(file); }).what(), "Dropbox gave no link to play.");
}

// The maker's link service: takes sealed boxes at "v1/links", keeps every
// request it receives, and answers queued faults first.
class LinkServiceStandIn {
public:
    LinkServiceStandIn()
        : server_([this](const test::LoopbackHTTPServer::Seen& seen) {
              std::lock_guard lock(mutex_);
              if (!faults_.empty()) {
                  auto answer = faults_.front();
                  faults_.pop_front();
                  return answer;
              }
              if (seen.method != "POST" || seen.path != "/v1/links") return Answer(404, R"({"error":"not found"})");
              auto body = Json::parse(seen.body);
              if (!body || !body->is_object() || !(*body)["data"].is_string()) return Answer(400, R"({"error":"no data"})");
              return Answer(200, fmt::format(R"({{"id":"Ab3De5Gh{:02}"}})", ++made_ % 100));
          }) {}
    std::string base() const { return server_.baseURL() + "/"; }
    void inject(Answer answer) {
        std::lock_guard lock(mutex_);
        faults_.push_back(std::move(answer));
    }
    std::vector<test::LoopbackHTTPServer::Seen> seen() const { return server_.seen(); }

private:
    std::mutex mutex_;
    std::deque<Answer> faults_;
    int made_ = 0;
    test::LoopbackHTTPServer server_;
};

CloudShare sharedSong() {
    CloudShare share;
    share.id = "0F8E2D4C-1B3A-4E5F-8A9B-C0D1E2F3A4B5";
    share.title = "Song";
    share.folder = "/Tavrel/Song";
    share.web = "https://www.dropbox.com/scl/fo/abc?dl=0";
    share.card = ShareCard{"Song", {{"Mix", "Ann"}}, {"120 BPM"}, 4, ShareCard::Design::ticket, ShareCard::Colour::mint};
    return share;
}

TEST(LoopbackLinkService, OnlyAPlain200WithATextIdMakesALinkAndTheKeyNeverLeaves) {
    LinkServiceStandIn service;
    CurlCloudHTTP http;
    const ShortLink::AccountSession session{"ann@example.com", "email", "account-token"};
    const std::vector<Answer> faults{
        Answer(401, R"({"error":"expired"})"),
        Answer(409, R"({"error":"exists"})"),
        Answer(429, R"({"error":"slow down"})").withHeader("Retry-After", "30"),
        Answer(503, "busy", "text/plain"),
        Answer(200, "<html>ok</html>", "text/html"),
        Answer(200, R"({"id":1234567890})"),
    };
    for (const auto& fault : faults) {
        service.inject(fault);
        EXPECT_EQ(ShortLink::make(sharedSong(), session, http, service.base()), std::nullopt) << fault.status << fault.body;
    }
    // No fault is retried: one request each.
    EXPECT_EQ(service.seen().size(), faults.size());

    const auto kept = ShortLink::make(sharedSong(), session, http, service.base());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->url.starts_with(ShortLink::base() + "Ab3De5Gh01#"));
    const std::string key = kept->url.substr(kept->url.find('#') + 1);
    for (const auto& seen : service.seen()) {
        EXPECT_EQ(seen.path, "/v1/links");
        EXPECT_EQ(seen.headers.at("authorization"), "Bearer account-token");
        EXPECT_EQ(seen.body.find(key), std::string::npos);
        EXPECT_EQ(seen.target.find(key), std::string::npos);
        for (const auto& [name, value] : seen.headers) EXPECT_EQ(value.find(key), std::string::npos) << name;
    }
    const auto box = Json::parse(service.seen().back().body).value()["data"].get<std::string>();
    EXPECT_TRUE(ShortLink::open(box, key));
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

struct LoopbackDrive {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    std::vector<double> pauses;
    GoogleDriveClient client{"drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                             std::make_shared<MemorySecretStore>(), drive.endpoints(), {},
                             [this](double seconds) { pauses.push_back(seconds); }};
    GoogleDriveClient::Folders folders;
    std::string song;
    LoopbackDrive() {
        client.saveTokens({"access-1", "refresh-1", clock->now() + 1h, std::nullopt, std::nullopt});
        song = drive.add({"Song", "application/vnd.google-apps.folder"});
        folders.keep("/", "root");
        folders.keep("/Song", song);
    }
};

TEST(LoopbackDriveShares, GrantsAnyoneAndLinkThenStopTakesEveryPermissionBack) {
    LoopbackDrive run;
    run.drive.inject({"/permissions", Answer(429, R"({"error":{"message":"Rate"}})").withHeader("Retry-After", "3"), "POST"});
    const auto share = run.client.share("Song", "Song", {"ann@example.com", "bob@example.com"}, run.folders,
                                        ShareAccess::anyone, true, std::nullopt, "Mixes are in", run.clock->now());
    EXPECT_EQ(run.pauses, std::vector<double>{3});
    ASSERT_EQ(run.drive.grants[run.song].size(), 2u);
    for (const auto& [id, grant] : run.drive.grants[run.song]) {
        EXPECT_EQ(grant["role"], "writer");
        EXPECT_EQ(grant["emailMessage"], "Mixes are in");
    }
    EXPECT_EQ(run.drive.shared, std::vector<std::string>{run.song});
    EXPECT_EQ(share.permissions.size(), 3u);

    run.client.stopSharing(share);
    EXPECT_TRUE(run.drive.grants[run.song].empty());
    EXPECT_TRUE(run.drive.shared.empty());
    EXPECT_EQ(run.drive.removedPermissions.size(), 3u);
}

TEST(LoopbackDriveShares, ARefusedSecondGrantLeavesARecordThatStopsTheFirst) {
    LoopbackDrive run;
    // The first grant goes through; the second is refused.
    std::optional<ShareFailure> failure;
    run.drive.inject({"/permissions", Answer(200, R"({"id":"perm-x"})"), "POST"});
    run.drive.inject({"/permissions", Answer(403, R"({"error":{"message":"Sharing is off"}})"), "POST"});
    run.drive.grants[run.song]["perm-x"] = {{"emailAddress", "ann@example.com"}, {"role", "reader"}};
    try {
        run.client.share("Song", "Song", {"ann@example.com", "bob@example.com", "cy@example.com"}, run.folders,
                         ShareAccess::people, false, std::nullopt, std::nullopt, run.clock->now());
    } catch (const ShareFailure& caught) {
        failure = caught;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->partial().permissions, (std::map<std::string, std::string>{{"ann@example.com", "perm-x"}}));
    std::size_t posts = 0;
    for (const auto& seen : run.drive.driveRequests()) posts += seen.method == "POST";
    EXPECT_EQ(posts, 2u);  // the third address is never tried
    run.client.stopSharing(failure->partial());
    EXPECT_TRUE(run.drive.grants[run.song].empty());
}

}  // namespace
}  // namespace tavrel
