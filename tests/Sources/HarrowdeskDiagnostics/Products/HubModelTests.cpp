#include <gtest/gtest.h>

#include "QVXCore/Hub/HubClient.h"
#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Products/HubModel.h"
#include "TestSupport/TestSupport.h"

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;
using platform::Seconds;

SoundItem sound(std::string name, SoundKind kind) {
    SoundItem item;
    item.name = name;
    item.path = "/s/" + name + ".wav";
    item.kind = kind;
    item.role = TrackRole::kick;
    return item;
}

class HubModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::resetForTests();
        MainScheduler::resetForTests();
        model = std::make_unique<HubModel>(HubModel::Environment{folder, {}, nullptr});
    }
    void TearDown() override {
        dovetone.reset();
        model.reset();
        MainQueue::resetForTests();
        MainScheduler::resetForTests();
    }
    void at(double seconds) {
        clock->advance(Seconds(seconds) - clock->elapsed());
        MainScheduler::runDue();
        MainQueue::drain();
    }
    // A connected Dovetone and the model's record of it.
    HubServer::Client connectDovetone() {
        auto client = HubClient::connect(folder, "Dovetone", "1.0", "d1", 5);
        EXPECT_TRUE(client);
        dovetone = std::move(*client);
        (void)model->server().clients();  // its report is posted
        MainQueue::drain();
        return model->clients.at(0);
    }
    void answer(Json::Value loaded) {
        const auto event = dovetone->nextEvent();
        ASSERT_TRUE(event);
        loaded["request"] = (*event)["request"];
        ASSERT_TRUE(dovetone->request("loaded", loaded));
        MainQueue::drain();
    }

    platform::ScopedManualClock clock;
    test::TempDir temp;
    fs::path folder = temp / "hub";
    std::unique_ptr<HubModel> model;
    std::unique_ptr<HubClient> dovetone;
};

TEST(HubModelSentences, ReportsOfALoad) {
    HubServer::Loaded loaded;
    loaded.ok = true;
    loaded.frames = 96000;
    loaded.sampleRate = 48000;
    EXPECT_EQ(HubModel::loadedSentence("Dovetone", "Kick 01", loaded), "Dovetone loaded Kick 01 — 2.00 s, read back.");
    loaded.sampleRate.reset();
    EXPECT_EQ(HubModel::loadedSentence("Dovetone", "Kick 01", loaded), "Dovetone loaded Kick 01, read back.");
    loaded.ok = false;
    EXPECT_EQ(HubModel::loadedSentence("Dovetone", "Kick 01", loaded), "Dovetone could not load Kick 01: no reason given.");
    loaded.error = "file missing";
    EXPECT_EQ(HubModel::loadedSentence("Dovetone", "Kick 01", loaded), "Dovetone could not load Kick 01: file missing.");
}

TEST_F(HubModelTest, SendsAndTheirOutcomes) {
    model->start();
    ASSERT_TRUE(model->isRunning);
    const auto client = connectDovetone();
    const auto kick = sound("Kick 01", SoundKind::oneShot);

    struct Case {
        const char* name;
        std::optional<double> answerAt;
        Json::Value answer;
        HubModel::Send outcome;
    };
    const std::vector<Case> cases{
        {"an answer", 1, {{"ok", true}, {"frames", 96000}, {"rate", 48000}},
         {"Dovetone loaded Kick 01 — 2.00 s, read back.", true}},
        {"a refusal", 2, {{"ok", false}}, {"Dovetone could not load Kick 01: no reason given.", false}},
        {"an answer at 5.9 s wins", 5.9, {{"ok", true}}, {"Dovetone loaded Kick 01, read back.", true}},
        {"no answer by 6 s", std::nullopt, {},
         {"Dovetone did not report loading Kick 01 — check it in the plug-in.", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double start = clock->elapsed().count();
        model->send(kick, client);
        EXPECT_EQ(model->sending, "Kick 01");
        model->send(sound("Snare", SoundKind::oneShot), client);  // dropped while one is pending
        EXPECT_EQ(model->sending, "Kick 01");
        if (c.answerAt) {
            at(start + *c.answerAt);
            answer(c.answer);
        }
        at(start + 6);
        EXPECT_FALSE(model->sending);
        EXPECT_EQ(model->lastSend, c.outcome);
        if (!c.answerAt) {
            answer({{"ok", true}});  // later: too late to change anything
            EXPECT_EQ(model->lastSend, c.outcome);
        }
        at(start + 10);
    }

    dovetone.reset();
    while (!model->server().clients().empty()) std::this_thread::yield();
    model->send(kick, client);
    EXPECT_FALSE(model->sending);
    EXPECT_EQ(model->lastSend, (HubModel::Send{"Dovetone is not connected any more.", false}));
}

TEST_F(HubModelTest, SharesOneShotsAndLoopsAndTheSession) {
    model->share({sound("a", SoundKind::oneShot)});
    EXPECT_EQ(model->shared, 0) << "nothing is shared before the hub runs";
    model->start();
    model->share({sound("a", SoundKind::oneShot), sound("b", SoundKind::oneShot), sound("c", SoundKind::oneShot),
                  sound("d", SoundKind::loop), sound("e", SoundKind::midi), sound("f", SoundKind::midi)});
    EXPECT_EQ(model->shared, 4);
    EXPECT_EQ(OskivaHub::readCatalog(folder)->entries.size(), 4u);

    model->setSession("A minor", std::nullopt);
    connectDovetone();
    EXPECT_EQ(dovetone->request("session"), (Json::Value{{"key", "A minor"}}));
    EXPECT_EQ(dovetone->request("search", {{"text", "kick"}})->size(), 4u);
    model->setSession(std::nullopt, std::nullopt);
    EXPECT_EQ(dovetone->request("session"), Json::Value::object());
}

TEST_F(HubModelTest, AFailedStartSaysWhy) {
    const fs::path tooLong = temp / std::string(120, 'h');
    HubModel failing(HubModel::Environment{tooLong, {}, nullptr});
    failing.start();
    EXPECT_FALSE(failing.isRunning);
    ASSERT_TRUE(failing.failure);
    EXPECT_EQ(*failing.failure, "The hub could not start: socket(\"path too long\")");
    failing.share({sound("a", SoundKind::oneShot)});
    EXPECT_EQ(failing.shared, 0);
}

TEST_F(HubModelTest, TheCoachOffersAFreshSnipwellItsUsual) {
    ClipUsuals usuals;
    usuals.byRole["vocal_lead"] = {{{"drive", 4}}, "Lead Vox", clock->now()};
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(usuals.save(folder));
    model->start();
    EXPECT_EQ(model->usuals, usuals);

    auto snipwell = HubClient::connect(folder, "Snipwell", "1.0", "s1", 5);
    ASSERT_TRUE(snipwell);
    ASSERT_TRUE((*snipwell)->request("state", {{"params", {{"drive", 0}}}, {"track", "Lead Vox"}}));
    (void)model->server().clients();
    MainQueue::drain();
    at(1);
    const auto offer = (*snipwell)->nextEvent();
    ASSERT_TRUE(offer);
    EXPECT_EQ(*offer, (Json::Value{{"event", "offer"}, {"role", "vocal_lead"}, {"label", "vocal lead"},
                                   {"params", {{"drive", 4}}}}));
    at(5);
    EXPECT_TRUE((*snipwell)->events().empty());
}

TEST(HubModelInstalled, FindsTheMakersPlugIns) {
    test::TempDir temp;
    const fs::path user = temp / "vst3";
    const fs::path system = temp / "clap";
    fs::create_directories(user / "Dovetone.vst3" / "Contents" / "Resources");
    ASSERT_TRUE(Files::writeAtomically(user / "Dovetone.vst3" / "Contents" / "Resources" / "moduleinfo.json",
                                       "{Name: 'Dovetone', Version: '1.2.0',}"));
    fs::create_directories(user / "Snipwell.vst3");
    fs::create_directories(user / "Synthmaster.vst3");
    ASSERT_TRUE(Files::writeAtomically(system / "Dovetone.clap", "x"));
    const auto found = HubModel::scanInstalled({{user, "VST3"}, {temp / "none", "VST3"}, {system, "CLAP"}});
    EXPECT_EQ(found, (std::vector<HubModel::Installed>{{"Dovetone", {"VST3", "CLAP"}, "1.2.0"},
                                                       {"Snipwell", {"VST3"}, std::nullopt}}));
}

}  // namespace
}  // namespace tavrel::app
