// Sending a chain's Audio Units to the track selected in Live, through our
// script on the stub of Live (stub_live/scenario.py, build_chains).
#include "QVXCore/Strips/LiveChains.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Live/ScriptHost.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using LiveChains::Outcome;
using LiveChains::Slot;
using test::ScriptHost;
using Knobs = std::vector<std::pair<std::string, std::string>>;

// An Audio Unit's state as Logic embeds it in a channel-strip file.
std::string state(std::string_view manufacturer, std::string_view subtype) {
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>manufacturer</key><string>{}</string><key>name</key><string>Untitled</string>"
        "<key>subtype</key><string>{}</string><key>type</key><string>aufx</string>"
        "<key>data</key><data>AAECAw==</data></dict></plist>",
        manufacturer, subtype);
}
constexpr std::string_view logicPlugin = "\x01\x02GAMETSPP\x9a\x00\x00\x00";

const InstalledAudioUnits::Names installed{{{"aufx", "CmpX", "Acme"}, "Acme: Comp X"},
                                           {{"aufx", "Echo", "Acme"}, "Acme: Echo"}};

class LiveChainsTest : public ::testing::Test {
protected:
    void start(Knobs knobs = {}, double ioTimeout = 5) {
        if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        bridge.reset();  // gives up the bridge's turn
        host.reset();
        ScriptHost::Options options;
        options.scenario = "chains";
        options.knobs = std::move(knobs);
        host.emplace(options);
        ASSERT_TRUE(host->ready()) << host->problem();
        auto opened = AbletonBridge::connect(host->folder(), ioTimeout);
        ASSERT_TRUE(opened) << opened.error().description();
        bridge = std::move(*opened);
    }
    fs::path presets() const { return host->home() / "Library/Audio/Presets"; }
    Outcome send(const std::string& chain) {
        return LiveChains::send(chain, "Lead", *bridge, installed, LiveChains::waitSeconds, presets());
    }
    std::vector<std::string> devices(const std::string& track) {
        std::vector<std::string> out;
        const Json::Value set = host->state();
        for (const auto& t : set["tracks"])
            if (t["name"] == track)
                for (const auto& d : t["devices"]) out.push_back(d.get<std::string>());
        return out;
    }

    platform::ScopedManualClock clock;
    std::optional<ScriptHost> host;
    std::unique_ptr<AbletonBridge> bridge;
};

TEST_F(LiveChainsTest, RefusesAChainWithNothingLiveCanTake) {
    start();
    EXPECT_EQ(send("no plug-ins here"), Outcome::refused("Lead holds no plug-ins."));
    EXPECT_EQ(send(std::string(logicPlugin) + "xx" + std::string(logicPlugin)),
              Outcome::refused("Lead holds only Logic's own plug-ins \u2014 Live has none of them."));
    EXPECT_EQ(LiveChains::logicPluginCount("GAMETSPPGAMETSPP GAMETSPP"), 3);
    EXPECT_FALSE(fs::exists(presets()));
    EXPECT_TRUE(host->state()["loaded"].empty());
}

TEST_F(LiveChainsTest, SendsEachAudioUnitAsAPresetAndLeavesLogicsOwnOut) {
    start();
    const auto chain = "head" + state("Acme", "CmpX") + std::string(logicPlugin) + state("Acme", "Echo") + "tail";
    EXPECT_EQ(send(chain), Outcome::sent("Lead", {{"Comp X", "loaded with its state", true},
                                                  {"Echo", "loaded with its state", true}},
                                         1));
    EXPECT_TRUE(fs::exists(presets() / "Acme/Comp X/Tavrel/Lead 1.aupreset"));
    EXPECT_TRUE(fs::exists(presets() / "Acme/Echo/Tavrel/Lead 2.aupreset"));
    EXPECT_EQ(devices("Lead"), (std::vector<std::string>{"EQ Eight", "Compressor", "Utility", "Comp X", "Echo"}));
    EXPECT_EQ(host->state()["loaded"], Json::parse(R"([["Lead","Lead 1.aupreset"],["Lead","Lead 2.aupreset"]])"));
}

TEST_F(LiveChainsTest, StopsAtAPluginThatIsNotInstalled) {
    start();
    EXPECT_EQ(send(state("Zeta", "Zzzz") + state("Acme", "CmpX")),
              Outcome::sent("Lead", {{"Zeta Zzzz", "not installed on this Mac", false}}, 0));
    EXPECT_EQ(devices("Lead").size(), 3u);
}

TEST_F(LiveChainsTest, StopsAtAPluginLiveListsTwice) {
    start({{"twice", "1"}});
    EXPECT_EQ(send(state("Acme", "Echo") + state("Acme", "CmpX")),
              Outcome::sent("Lead", {{"Echo", "loaded with its state", true},
                                     {"Comp X", "in Live's Plug-Ins 2 times", false}},
                            0));
}

TEST_F(LiveChainsTest, ChecksTheTrackGainedExactlyOneDevice) {
    const std::pair<std::string, std::string> cases[] = {{"0", "Live's track went from 3 to 3 devices"},
                                                         {"2", "Live's track went from 3 to 5 devices"}};
    for (const auto& [adds, result] : cases) {
        start({{"adds", adds}});
        EXPECT_EQ(send(state("Acme", "CmpX")), Outcome::sent("Lead", {{"Comp X", result, false}}, 0)) << adds;
    }
}

TEST_F(LiveChainsTest, ReportsALoadLiveRefusedOrDidNotAnswer) {
    start({{"load", "refuse"}});
    EXPECT_EQ(send(state("Acme", "CmpX")),
              Outcome::sent("Lead",
                            {{"Comp X",
                              "Live refused it: Live could not do \u201cload_plugin_preset\u201d: the plug-in could not "
                              "be opened",
                              false}},
                            0));

    start({{"load", "stall"}}, 0.5);
    EXPECT_EQ(send(state("Acme", "CmpX")),
              Outcome::sent("Lead", {{"Comp X", "Live took too long to answer \u2014 check the track in Live", false}},
                            0));
}

TEST_F(LiveChainsTest, AsksForASelectedTrack) {
    start({{"selected", "none"}});
    EXPECT_EQ(send(state("Acme", "CmpX")), Outcome::refused("Select a track in Live first."));
    EXPECT_FALSE(fs::exists(presets()));
}

}  // namespace
}  // namespace tavrel
