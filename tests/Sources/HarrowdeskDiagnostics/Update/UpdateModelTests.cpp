#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Update/AppVersion.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateCommandLine.h"
#include "TestSupport/LoopbackHTTPServer.h"
#include "TestSupport/TestSupport.h"
#include "tests/QVXCore/Update/UpdateArchives.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;
using test::LoopbackHTTPServer;
using Answer = LoopbackHTTPServer::Answer;

// The maker's feed on loopback: "latest.json" offering 2.2, its archive
// signed with a throw-away key, the catalogue, and "daw.json". Each answer
// can be replaced.
class FakeFeed {
public:
    explicit FakeFeed(const fs::path& folder) {
        test::writeArchive(folder / "t-2.2.tar.gz",
                           {{"Info.json", test::info("com.oskiva.tavrel", "2.2")}, {"bin/tavrel", "new"}});
        archive_ = *Files::read(folder / "t-2.2.tar.gz", 1 << 20);
        key.sign(folder / "t-2.2.tar.gz", folder / "t-2.2.tar.gz.sig");
        signature = *Files::read(folder / "t-2.2.tar.gz.sig", 100);
        sha256 = *Update::AppUpdate::sha256Hex(folder / "t-2.2.tar.gz");
    }

    Answer answer(const LoopbackHTTPServer::Seen& seen) {
        std::lock_guard lock(mutex);
        if (auto it = replaced.find(seen.path); it != replaced.end()) return it->second;
        if (seen.path == "/feed/tavrel/latest.json")
            return Answer{200, fmt::format(R"({{"version": "2.2", "notes": ["Faster"], "mac": {{"file": "t-2.2.tar.gz",
                "size": {}, "sha256": "{}", "url": "{}/dl/t-2.2.tar.gz"}}}})",
                                            archive_.size(), sha256, base)};
        if (seen.path == "/dl/t-2.2.tar.gz") return Answer{200, archive_, "application/octet-stream"};
        if (seen.path == "/dl/t-2.2.tar.gz.sig") return Answer{200, signature, "application/octet-stream"};
        if (seen.path == "/feed/products.json") return Answer{200, R"({"products": [{"slug": "tavrel", "name": "Tavrel", "kind": "app"}]})"};
        return Answer{404, ""};
    }
    void replace(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex);
        replaced.insert_or_assign(path, std::move(answer));
    }

    test::Key key;
    std::string base, signature, sha256;
    std::mutex mutex;
    std::map<std::string, Answer> replaced;

private:
    std::string archive_;
};

class UpdateModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::resetForTests();
        MainScheduler::resetForTests();
        SettingsStore::resetForTests();
        fs::create_directories(dir / "opt/Tavrel/bin");
        ASSERT_TRUE(Files::writeAtomically(dir / "opt/Tavrel/bin/tavrel", "old"));
        feed.base = server.baseURL();
    }
    void TearDown() override {
        MainQueue::resetForTests();
        MainScheduler::resetForTests();
    }

    UpdateModel::Environment environment() {
        UpdateModel::Environment env;
        env.feed = server.baseURL() + "/feed";
        env.defaultFeed = *env.feed;
        env.current = "2.1";
        env.installFolder = dir / "opt/Tavrel";
        env.relaunch = dir / "opt/Tavrel/bin/tavrel";
        env.updatesFolder = dir / "cache/Tavrel/Updates";
        env.publicKey = feed.key.publicHex();
        env.pid = test::goneProcess();
        // Work meant for other threads waits here until the test lets it run.
        env.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        env.requestQuit = [this] { ++quitRequests; };
        env.openURL = [this](const std::string& url) { opened.push_back(url); };
        return env;
    }

    // Runs the waiting work and what it posts back, until nothing is left.
    void settle() {
        for (;;) {
            std::size_t ran = MainQueue::drain();
            while (!jobs.empty()) {
                auto job = std::move(jobs.front());
                jobs.pop_front();
                job();
                ++ran;
            }
            ran += MainQueue::drain();
            if (ran == 0) return;
        }
    }
    void advance(double seconds) {
        clock->advance(platform::Seconds(seconds));
        MainScheduler::runDue();
    }
    std::size_t latestRequests() {
        std::size_t n = 0;
        for (const auto& seen : server.seen()) n += seen.path == "/feed/tavrel/latest.json";
        return n;
    }

    test::TempDir dir;
    platform::ScopedManualClock clock;
    FakeFeed feed{dir.path()};
    LoopbackHTTPServer server{[this](const LoopbackHTTPServer::Seen& seen) { return feed.answer(seen); }};
    std::deque<std::function<void()>> jobs;
    int quitRequests = 0;
    std::vector<std::string> opened;
};

TEST_F(UpdateModelTest, FromTheFirstCheckToTheSwapAndTheQuit) {
    UpdateModel model(environment());
    model.start();
    advance(2.9);
    settle();
    EXPECT_EQ(latestRequests(), 0u);
    advance(0.1);
    settle();
    ASSERT_TRUE(std::holds_alternative<UpdateModel::Available>(model.phase())) << UpdateModel::describe(model.phase());
    EXPECT_TRUE(model.cardShown);

    model.download();
    EXPECT_TRUE(std::holds_alternative<UpdateModel::Downloading>(model.phase()));
    settle();
    const auto* ready = std::get_if<UpdateModel::Ready>(&model.phase());
    ASSERT_TRUE(ready) << UpdateModel::describe(model.phase());
    EXPECT_EQ(ready->staged, dir / "opt/.Tavrel 2.2.update");
    EXPECT_FALSE(fs::exists(dir / "cache/Tavrel/Updates/t-2.2.tar.gz")) << "the download goes once staged";
    EXPECT_EQ(fs::status(dir / "cache/Tavrel/Updates").permissions(), fs::perms(0700));

    model.busy = true;
    model.installNow();
    EXPECT_FALSE(model.leaving) << "a DAW is being driven";
    model.busy = false;
    model.installNow();
    EXPECT_TRUE(model.leaving);
    EXPECT_FALSE(model.cardShown);
    EXPECT_TRUE(fs::exists(dir / "cache/Tavrel/Updates/swap.sh"));
    advance(0.39);
    EXPECT_EQ(quitRequests, 0);
    advance(0.01);
    EXPECT_EQ(quitRequests, 1);
    auto pending = settingValue(UpdateModel::pendingKey);
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending, (Update::UpdateArrival{"2.1", "2.2", {"Faster"}}.toJson()));

    // The next scheduled check comes six hours after the first, and a ready
    // update is not looked up again.
    const auto asked = latestRequests();
    advance(6 * 3600 - 1);
    settle();
    EXPECT_EQ(latestRequests(), asked);
    advance(1);
    settle();
    EXPECT_EQ(latestRequests(), asked);
    EXPECT_TRUE(std::holds_alternative<UpdateModel::Ready>(model.phase()));
}

TEST_F(UpdateModelTest, ScheduledChecksComeEverySixHoursWithTheDAWNames) {
    auto env = environment();
    env.current = "2.2";  // nothing newer: the phase stays open to checks
    UpdateModel model(env);
    model.start();
    model.start();  // only the first call acts
    auto dawRequests = [&] {
        std::size_t n = 0;
        for (const auto& seen : server.seen()) n += seen.path == "/feed/daw.json";
        return n;
    };
    advance(3);
    settle();
    EXPECT_EQ(latestRequests(), 1u);
    EXPECT_EQ(dawRequests(), 1u);
    EXPECT_TRUE(std::holds_alternative<UpdateModel::UpToDate>(model.phase()));
    advance(6 * 3600 - 0.5);
    settle();
    EXPECT_EQ(latestRequests(), 1u);
    advance(0.5);
    settle();
    EXPECT_EQ(latestRequests(), 2u);
    EXPECT_EQ(dawRequests(), 2u);
}

TEST_F(UpdateModelTest, ChecksThatFailOrFindNothing) {
    struct Case {
        const char* what;
        std::function<void(UpdateModel::Environment&)> arrange;
        bool userInitiated;
        UpdateModel::Phase phase;
    } cases[] = {
        {"a scheduled check that fails", [this](auto&) { feed.replace("/feed/tavrel/latest.json", Answer{404, ""}); },
         false, UpdateModel::Idle{}},
        {"a user's check that fails", [this](auto&) { feed.replace("/feed/tavrel/latest.json", Answer{404, ""}); },
         true, UpdateModel::Failed{std::nullopt, "the update server couldn't be reached"}},
        {"no signing key configured", [](auto& env) { env.publicKey.clear(); }, true, UpdateModel::UpToDate{}},
        {"already the offered version", [](auto& env) { env.current = "2.2"; }, true, UpdateModel::UpToDate{}},
    };
    for (const auto& c : cases) {
        feed.replaced.clear();
        auto env = environment();
        c.arrange(env);
        UpdateModel model(env);
        model.check(c.userInitiated);
        settle();
        EXPECT_EQ(model.phase(), c.phase) << c.what << ": " << UpdateModel::describe(model.phase());
    }
}

TEST_F(UpdateModelTest, DownloadsThatEndBadly) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string sentence;
    } cases[] = {
        {"the file is gone", [this] { feed.replace("/dl/t-2.2.tar.gz", Answer{404, "gone"}); },
         "the download stopped — the server answered 404"},
        {"someone else's signature", [this] { feed.replace("/dl/t-2.2.tar.gz.sig", Answer{200, std::string(64, 'x')}); },
         "the new version isn't signed by Oskiva (someone else's signature)"},
        {"no signature", [this] { feed.replace("/dl/t-2.2.tar.gz.sig", Answer{404, ""}); },
         "the new version isn't signed by Oskiva (unreadable)"},
        {"a file of another size", [this] { feed.replace("/dl/t-2.2.tar.gz", Answer{200, "short", "application/octet-stream"}); },
         "the download is 5 bytes, not "},
    };
    for (const auto& c : cases) {
        feed.replaced.clear();
        c.arrange();
        UpdateModel model(environment());
        model.check(true);
        settle();
        model.download();
        settle();
        const auto* failed = std::get_if<UpdateModel::Failed>(&model.phase());
        ASSERT_TRUE(failed) << c.what << ": " << UpdateModel::describe(model.phase());
        EXPECT_TRUE(failed->sentence.starts_with(c.sentence)) << c.what << ": " << failed->sentence;
        EXPECT_TRUE(failed->release) << "the release is kept for trying again";
        EXPECT_FALSE(fs::exists(dir / "opt/.Tavrel 2.2.update")) << c.what;
        EXPECT_EQ(Files::read(dir / "opt/Tavrel/bin/tavrel", 10), "old");
    }
}

TEST_F(UpdateModelTest, ACancelledDownloadIgnoresWhatItStillReports) {
    UpdateModel model(environment());
    model.check(true);
    settle();
    model.download();
    model.cancelDownload();
    ASSERT_TRUE(std::holds_alternative<UpdateModel::Available>(model.phase()));
    settle();  // the transfer runs on and reports; nothing of it counts
    EXPECT_TRUE(std::holds_alternative<UpdateModel::Available>(model.phase())) << UpdateModel::describe(model.phase());

    // A second download is not confused by the first one's late result.
    model.download();
    settle();
    EXPECT_TRUE(std::holds_alternative<UpdateModel::Ready>(model.phase())) << UpdateModel::describe(model.phase());
}

TEST_F(UpdateModelTest, AnInstallerReleaseOpensItsPage) {
    feed.replace("/feed/tavrel/latest.json",
                 Answer{200, fmt::format(R"({{"version": "3.0", "installer": true, "mac": {{"file": "t.tar.gz", "size": 9,
                     "sha256": "{}", "url": "{}/dl/t.tar.gz"}}}})", std::string(64, 'a'), server.baseURL())});
    UpdateModel model(environment());
    model.check(true);
    settle();
    model.download();
    EXPECT_EQ(opened, std::vector<std::string>{server.baseURL() + "/feed/tavrel/mac"});
    EXPECT_TRUE(std::holds_alternative<UpdateModel::Available>(model.phase()));
}

TEST_F(UpdateModelTest, TheCatalogueAndItsOfflineNotes) {
    UpdateModel model(environment());
    feed.replace("/feed/products.json", Answer{500, ""});
    model.loadCatalog();
    settle();
    EXPECT_FALSE(model.catalog);
    EXPECT_EQ(model.catalogNote, "offline — the catalog shows once oskiva can be reached");
    feed.replaced.clear();
    model.loadCatalog();
    settle();
    ASSERT_TRUE(model.catalog);
    EXPECT_FALSE(model.catalogNote);
    EXPECT_TRUE(fs::exists(dir / "cache/Tavrel/catalog.json"));

    // A new model with the feed down reads what was last seen.
    feed.replace("/feed/products.json", Answer{500, ""});
    UpdateModel later(environment());
    later.loadCatalog();
    settle();
    ASSERT_TRUE(later.catalog);
    EXPECT_EQ(later.catalog->products.at(0).slug, "tavrel");
    EXPECT_EQ(later.catalogNote, "offline — as last seen");
}

TEST_F(UpdateModelTest, WhatsNewIsHandedOverOncePerVersion) {
    ASSERT_TRUE(setSettingValue(UpdateModel::pendingKey, Update::UpdateArrival{"2.1", "2.2", {"Faster"}}.toJson()));
    auto env = environment();
    env.current = "2.2";
    {
        UpdateModel model(env);
        EXPECT_EQ(model.arrival, (Update::UpdateArrival{"2.1", "2.2", {"Faster"}}));
        EXPECT_FALSE(settingValue(UpdateModel::pendingKey));
        EXPECT_EQ(settingValue(UpdateModel::shownKey), Json::Value("2.2"));
    }
    UpdateModel again(env);
    EXPECT_FALSE(again.arrival);

    // Developer runs neither read nor write the keys.
    ASSERT_TRUE(setSettingValue(UpdateModel::pendingKey, Update::UpdateArrival{"2.2", "2.3", {}}.toJson()));
    env.current = "2.3";
    env.checkMode = true;
    UpdateModel developer(env);
    EXPECT_FALSE(developer.arrival);
    EXPECT_TRUE(settingValue(UpdateModel::pendingKey));
}

TEST_F(UpdateModelTest, ALoggedSwapWithinFiveMinutesGreetsWithoutNotes) {
    const fs::path log = dir / "cache/Tavrel/Updates/update.log";
    ASSERT_TRUE(Files::writeAtomically(log, "2026-12-17 10:00:00 updated Tavrel\n"));
    struct Case {
        double age;
        bool greets;
    } cases[] = {{299, true}, {300, false}};
    for (const auto& c : cases) {
        SettingsStore::resetForTests();
        const auto modified = clock->now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                  platform::Seconds(c.age));
        fs::last_write_time(log, std::chrono::file_clock::from_sys(modified));
        UpdateModel model(environment());
        EXPECT_EQ(model.arrival.has_value(), c.greets) << c.age;
        if (model.arrival) {
            EXPECT_EQ(*model.arrival, (Update::UpdateArrival{std::nullopt, "2.1", {}}));
        }
    }
}

TEST_F(UpdateModelTest, WithoutAFeedNothingStarts) {
    auto env = environment();
    env.feed.reset();
    UpdateModel model(env);
    model.start();
    model.check(true);
    advance(10);
    settle();
    EXPECT_EQ(latestRequests(), 0u);
    EXPECT_TRUE(std::holds_alternative<UpdateModel::Idle>(model.phase()));
}

// The developer modes, with the main loop turned by the test.
class UpdateSelfTest : public UpdateModelTest {
protected:
    std::pair<int, std::string> run(std::vector<std::string> arguments, UpdateModel& model, int jobBudget = 1000) {
        std::ostringstream out;
        auto status = UpdateCommandLine::handle(arguments, model, out, [&](platform::Seconds slice) {
            while (jobBudget > 0 && !jobs.empty()) {
                auto job = std::move(jobs.front());
                jobs.pop_front();
                job();
                --jobBudget;
            }
            UpdateCommandLine::pumpMainQueue(slice);
        });
        return {status.value_or(-1), out.str()};
    }
};

TEST_F(UpdateSelfTest, Outcomes) {
    {
        auto env = environment();
        env.feed.reset();
        UpdateModel model(env);
        auto [status, out] = run({"tavrel", "--update-selftest"}, model);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out.ends_with("FAIL: no feed\n")) << out;
    }
    {
        auto env = environment();
        env.current = "2.2";
        UpdateModel model(env);
        auto [status, out] = run({"tavrel", "--update-selftest"}, model);
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(out.ends_with("up to date — nothing offered\n")) << out;
    }
    {
        UpdateModel model(environment());
        auto [status, out] = run({"tavrel", "--update-selftest"}, model);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("offered 2.2 ("), std::string::npos) << out;
        EXPECT_NE(out.find(" bytes, notes: [\"Faster\"])\n"), std::string::npos) << out;
        EXPECT_NE(out.find("checking size, SHA-256 and signature\n"), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("swap started; quitting\n")) << out;
    }
    {
        // The check runs, the download never does.
        UpdateModel model(environment());
        const auto started = clock->elapsed();
        auto [status, out] = run({"tavrel", "--update-selftest"}, model, 1);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find("FAIL: timed out in downloading("), std::string::npos) << out;
        EXPECT_GE((clock->elapsed() - started).count(), 180);
    }
    {
        feed.replace("/feed/tavrel/latest.json", Answer{404, ""});
        UpdateModel model(environment());
        auto [status, out] = run({"tavrel", "--update-selftest"}, model);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(out.ends_with("FAIL: the update server couldn't be reached\n")) << out;
    }
}

TEST_F(UpdateSelfTest, TheCatalogueLines) {
    feed.replace("/feed/products.json",
                 Answer{200, R"({"products": [{"slug": "tavrel", "name": "T", "kind": "app", "release": {"version": "2.2"},
                     "buy": "https://oskiva.com/buy"}, {"slug": "snip", "name": "S"}]})"});
    UpdateModel model(environment());
    auto [status, out] = run({"tavrel", "--catalog-selftest"}, model);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "tavrel · app · release 2.2 · image none · buy https://oskiva.com/buy\n"
              "snip · plug-in · release none · image none · buy none\n");
    EXPECT_EQ(UpdateCommandLine::handle({"tavrel", "--other"}, model, std::cout), std::nullopt);
}

}  // namespace
}  // namespace tavrel::app
