#include "PluginFixtures.h"

#include "QVXCore/Plugins/ChainPlan.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Slot = ChannelStripFile::Slot;
using ChannelStripFile::Plugin;

const Slot stockA{Plugin::compressor, {{9, 4.0f}}};
const Slot stockB{Plugin::channelEQ, {}};

PluginChoice choice(std::string name, bool verified = true) { return {{"M", std::move(name)}, {}, false, verified}; }

TEST(ChainPlanTest, InstalledNamesMatchWithALayoutOnly) {
    const AudioUnitRef ref{"M", "N"};
    EXPECT_TRUE(ref.matches("M: N"));
    EXPECT_TRUE(ref.matches("M: N (Stereo)"));
    for (const char* other : {"M: NX", "m: N", "M: N Stereo", "M: N2", "M: N (Stereo", "M: N ()x"})
        EXPECT_FALSE(ref.matches(other)) << other;
    const PluginAvailability availability{{"M: NX", "M: N (Stereo)"}, {}};
    EXPECT_TRUE(availability.isInstalled(ref));
    EXPECT_FALSE(availability.isUsed(ref));
}

TEST(ChainPlanTest, AUsedChoiceBeatsAnEarlierInstalledOne) {
    const ChainSlot slot{stockA, {choice("A"), choice("B")}};
    const PluginAvailability availability{{"M: A", "M: B"}, {"M: B"}};
    for (bool allow : {false, true})
        EXPECT_EQ(ChainPlan::make({slot}, availability, allow).steps, std::vector<ChainPlan::Step>{choice("B")});
    const PluginAvailability installedOnly{{"M: B", "M: A"}, {}};
    EXPECT_EQ(ChainPlan::make({slot}, installedOnly, true).steps, std::vector<ChainPlan::Step>{choice("A")});
    EXPECT_EQ(ChainPlan::make({slot}, installedOnly, false).steps, std::vector<ChainPlan::Step>{stockA});
    EXPECT_EQ(ChainPlan::make({slot}, std::nullopt, true).steps, std::vector<ChainPlan::Step>{stockA});
    const ChainSlot unverified{stockA, {choice("A", false)}};
    EXPECT_EQ(ChainPlan::make({unverified}, PluginAvailability{{"M: A"}, {"M: A"}}, true).steps,
              std::vector<ChainPlan::Step>{stockA});
    const auto empty = ChainPlan::make({}, availability, true);
    EXPECT_TRUE(empty.steps.empty());
    EXPECT_FALSE(empty.usesPlugins());
}

TEST(ChainPlanTest, StockSlotsEndAtTheFirstPlugin) {
    EXPECT_EQ((ChainPlan{{stockA, choice("X"), stockB}}.stockSlots()), std::vector<Slot>{stockA});
    EXPECT_EQ((ChainPlan{{stockA, stockB}}.stockSlots()), (std::vector<Slot>{stockA, stockB}));
    EXPECT_TRUE((ChainPlan{{choice("X"), stockA}}.stockSlots().empty()));
    EXPECT_TRUE((ChainPlan{{stockA, choice("X")}}.usesPlugins()));
}

TEST(ChainPlanTest, UsesMarkedMissingDoNotCount) {
    test::PluginComputer computer;
    // One reference: name, then manufacturer, type and subtype codes reversed, at 4/16/20/24.
    const auto reference = [](bool missing) {
        std::string out(40, '\0');
        if (missing) out[0] = '\xFF', out[1] = '\x3F', out[30] = '\xFF', out[31] = '\xFF';
        out[2] = 2, out[3] = 2;
        out.replace(4, 3, "Amp");
        out.replace(16, 4, "emcA");
        out.replace(20, 4, "xfua");
        out.replace(24, 4, "1pmA");
        return out;
    };
    const auto used = computer.root() / "Used.logicx", missing = computer.root() / "Missing.logicx";
    test::PluginComputer::write(used / "Alternatives/000/ProjectData", reference(false));
    test::PluginComputer::write(missing / "Alternatives/000/ProjectData", reference(true));
    const InstalledAudioUnits units(InstalledAudioUnits::Names{{{"aufx", "Amp1", "Acme"}, "Acme: Amp"}});
    const AudioUnitRef amp{"Acme", "Amp"};
    EXPECT_FALSE(PluginAvailability::gather(units, {missing}).isUsed(amp));
    EXPECT_TRUE(PluginAvailability::gather(units, {missing}).isInstalled(amp));
    EXPECT_TRUE(PluginAvailability::gather(units, {missing, used}).isUsed(amp));
}

}  // namespace
}  // namespace tavrel
