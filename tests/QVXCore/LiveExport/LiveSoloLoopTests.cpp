// Solos and the loop put back through our script, one connection a request.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/System/Clock.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "ScriptHost.h"

namespace tavrel {
namespace {

using test::ScriptHost;
using Track = AbletonBridge::Track;

Track track(std::int64_t index, std::string name) {
    Track t;
    t.index = index;
    t.name = std::move(name);
    return t;
}

// The bridge folder is found under HOME: the script's own home for a test.
class LiveSoloLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        host.emplace();
        ASSERT_TRUE(host->ready()) << host->problem();
        savedHome = std::getenv("HOME");
        ::setenv("HOME", host->home().c_str(), 1);
    }
    void TearDown() override {
        if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
    }
    std::vector<std::string> soloed() {
        std::vector<std::string> names;
        const Json::Value set = host->state();
        for (const auto& t : set["tracks"])
            if (t["solo"] == true) names.push_back(t["name"].get<std::string>());
        return names;
    }

    platform::ScopedManualClock clock;
    std::optional<ScriptHost> host;
    std::optional<std::string> savedHome;
};

TEST_F(LiveSoloLoop, NothingToPutBackAsksForNoConnection) {
    // While another connection holds the bridge, any attempt would wait for its turn.
    auto holder = AbletonBridge::connect(AbletonBridge::directory(), 5);
    ASSERT_TRUE(holder);
    const auto before = clock->monotonicNow();
    EXPECT_TRUE(LiveExportEnvironment::soloTracks({}).empty());
    LiveExportEnvironment::restoreLoop(std::nullopt);
    EXPECT_EQ(clock->monotonicNow(), before);
    EXPECT_EQ(LiveExportEnvironment::soloTracks({track(1, "Kick")}).size(), 1u) << "the turn was not had";
    EXPECT_GE(clock->monotonicNow() - before, platform::Seconds(LiveExportEnvironment::turnTimeout));
}

TEST_F(LiveSoloLoop, SolosAgainAndRefusesARenamedTrack) {
    {
        auto bridge = AbletonBridge::connect(AbletonBridge::directory(), 5);
        ASSERT_TRUE(bridge);
        ASSERT_TRUE((*bridge)->renameTrack(3, "Bass", "Sub Bass"));
    }
    const auto failed =
        LiveExportEnvironment::soloTracks({track(1, "Kick"), track(3, "Bass"), track(4, "Vox")});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].name, "Bass");
    EXPECT_EQ(soloed(), (std::vector<std::string>{"Kick", "Vox"}));
}

TEST_F(LiveSoloLoop, WithTheScriptGoneEveryTrackFails) {
    ASSERT_TRUE(host->stop());
    const std::vector<Track> tracks{track(1, "Kick"), track(3, "Bass")};
    EXPECT_EQ(LiveExportEnvironment::soloTracks(tracks), tracks);
}

TEST_F(LiveSoloLoop, RestoresASavedLoop) {
    LiveExportEnvironment::restoreLoop(AbletonBridge::Loop{true, 8, 32});
    EXPECT_EQ(host->state()["loop"], Json::parse("[8.0, 32.0, true]"));
}

}  // namespace
}  // namespace tavrel
