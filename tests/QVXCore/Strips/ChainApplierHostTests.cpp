// Applying a saved chain to the track selected in the simulated Logic.
#include "QVXCore/Strips/ChainApplier.h"

#include "QVXCore/Plugins/PresetLibrary.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Support/Files.h"
#include "StripFileFixtures.h"
#include "StripHostTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ChainApplier::Outcome;
using ChainApplier::SlotReport;
using platform::SimulatedInspector;
using Plugin = SimulatedInspector::MenuPlugin;
using Control = Plugin::Control;
using Names = std::vector<std::string>;

ChannelStripFile::Slot eq() { return {ChannelStripFile::Plugin::channelEQ, {{0, 1.0f}}}; }
ChannelStripFile::Slot compressor() { return {ChannelStripFile::Plugin::compressor, {{1, -20.0f}}}; }

PluginChoice combo(std::vector<ParameterSetting> settings) {
    return {{"Acme", "Comp X"}, std::move(settings), false, true};
}

class ChainApplierHost : public test::StripHostTest {
protected:
    void SetUp() override {
        StripHostTest::SetUp();
        spec([](auto& s) { s.writer = test::writeStrip; });
        Plugin comp{"Comp X", "Acme", "Dynamics"};
        Control threshold;
        threshold.display = [](double v) { return fmt::format("{} dB", v - 60); };
        comp.controls = {{"Threshold:", {threshold}}};
        Plugin stock{"Compressor", {}, "Dynamics", {"Mono", "Stereo"}, {{{"Tavrel"}, "Vocal 2"}, {{"Tavrel"}, "Vocal 3"}}};
        inspector().setMenuPlugins({{"Channel EQ", {}, "EQ"}, stock, comp});
        chain.name = "Vocal";
        chain.slots = {eq(), compressor()};
        chain.kinds = {ChannelStripFile::Kind::audioTrack};
    }
    fs::path settings() const { return PresetLibrary::Roots::standard().userSettings; }
    fs::path pluginSettings() const { return ChainApplier::pluginSettingsFolder(); }
    // Logic's Setting menu lists what the chain writes.
    void lists(const std::string& name, Names plugins, const std::string& kindFolder = "Track") {
        inspector().addSetting({{"Tavrel"}, name, std::move(plugins), kindFolder});
    }
    Outcome apply(const std::vector<ChainPlan::Step>& plan, bool confirmed = false) {
        return ChainApplier::apply(chain, plan, pid(), test::stripTemplates(), settings(), pluginSettings(),
                                   confirmed);
    }

    StudioChain chain;
};

TEST_F(ChainApplierHost, AStockPlanLoadsTheChainsOwnStripWithoutBringingLogicForward) {
    lists("Vocal", {"Channel EQ", "Compressor"});
    const auto outcome = apply({eq(), compressor()});
    EXPECT_EQ(outcome, Outcome::done(2, {{"Channel EQ, Compressor", {}, true}}));
    EXPECT_TRUE(workspace->activations().empty());
    EXPECT_TRUE(fs::exists(settings() / "Track/Tavrel/Vocal.cst"));
    ASSERT_TRUE(outcome.returnPoint);
    EXPECT_TRUE(outcome.returnPoint->hasStep(ChannelStripPresets::settingUndoTitle));
    EXPECT_EQ(insertsOf("Snare"), (Names{"Channel EQ", "Compressor"}));
}

TEST_F(ChainApplierHost, AChainWithoutKindsWritesTheAudioTrackStripItLoads) {
    chain.kinds.clear();
    const fs::path file = settings() / "Track/Tavrel/Vocal.cst";
    ASSERT_TRUE(Files::writeAtomically(file, "left from an earlier run"));
    lists("Vocal", {"Channel EQ", "Compressor"});
    const auto outcome = apply({eq(), compressor()});
    EXPECT_EQ(outcome, Outcome::done(2, {{"Channel EQ, Compressor", {}, true}}));
    const auto written = Files::read(file);
    ASSERT_TRUE(written);
    const auto contents = ChannelStripFile::read(*written);
    ASSERT_TRUE(contents) << "the stale file was loaded";
    EXPECT_EQ(contents->slots.size(), 2u);
    EXPECT_TRUE(outcome.returnPoint);
}

TEST_F(ChainApplierHost, APlanStartingWithAnAudioUnitLoadsAnEmptyStartStripThenInsertsIt) {
    lists("Vocal (start)", {});
    const auto outcome =
        apply({combo({{{"Threshold"}, ParameterValue::number(-18, ParameterUnit::db), false}}), compressor()});
    const auto start = Files::read(settings() / "Track/Tavrel/Vocal (start).cst");
    ASSERT_TRUE(start);
    EXPECT_TRUE(ChannelStripFile::read(*start)->slots.empty());
    EXPECT_EQ(outcome, Outcome::done(2, {{"Comp X", {"Threshold -18 dB"}, true},
                                         {"Compressor", {"Vocal 2"}, true}}));
    EXPECT_EQ(inspector().control("Comp X", "Threshold:")->value, 42);
    EXPECT_TRUE(inspector().pluginWindows().empty()) << "every window was closed";
    EXPECT_EQ(insertsOf("Snare"), (Names{"Comp X", "Compressor"}));
    ASSERT_TRUE(outcome.returnPoint);
    EXPECT_GE(outcome.returnPoint->stepCount, 3);
}

TEST_F(ChainApplierHost, StockAfterAnAudioUnitIsWrittenAsASettingAndChosen) {
    lists("Vocal (start)", {"Channel EQ"});
    const auto outcome = apply({eq(), combo({}), compressor()});
    EXPECT_EQ(outcome, Outcome::done(2, {{"Channel EQ", {"in the loaded setting"}, true},
                                         {"Comp X", {}, true},
                                         {"Compressor", {"Vocal 3"}, true}}));
    const fs::path setting = pluginSettings() / "Compressor/Tavrel/Vocal 3.pst";
    EXPECT_EQ(ChainApplier::settingURL("Vocal", 2, ChannelStripFile::Plugin::compressor, pluginSettings()), setting);
    EXPECT_TRUE(fs::exists(setting));
    EXPECT_EQ(insertsOf("Snare"), (Names{"Channel EQ", "Comp X", "Compressor"}));
}

TEST_F(ChainApplierHost, ASettingNamingNoControlEndsTheRunWithTheWindowClosed) {
    chain.name = "Lead";
    lists("Lead (start)", {});
    const auto outcome = apply({combo({{{"Ratio"}, ParameterValue::number(4, ParameterUnit::ratio), false}}),
                                compressor()});
    EXPECT_EQ(outcome, Outcome::done(2, {{"Comp X", {"Ratio: not found"}, false}}));
    EXPECT_TRUE(inspector().pluginWindows().empty());
    EXPECT_EQ(insertsOf("Snare"), (Names{"Comp X"}));
    EXPECT_FALSE(fs::exists(pluginSettings() / "Compressor/Tavrel/Lead 2.pst"));
}

TEST_F(ChainApplierHost, TheStartStripFollowsTheSelectedStripsKind) {
    chain.name = "Glue";
    lists("Glue (start)", {}, "Bus");
    select({"Verb Bus"});
    EXPECT_EQ(apply({combo({})}), Outcome::done(6, {{"Comp X", {}, true}}));
    EXPECT_TRUE(fs::exists(settings() / "Bus/Tavrel/Glue (start).cst"));
    EXPECT_FALSE(fs::exists(settings() / "Track/Tavrel/Glue (start).cst"));

    select({"Synth"});
    const auto instrument = apply({combo({})});
    EXPECT_TRUE(fs::exists(settings() / "Track/Tavrel/Glue (start).cst"));
    EXPECT_FALSE(std::holds_alternative<Outcome::Done>(instrument.value)) << instrument;
}

}  // namespace
}  // namespace tavrel
