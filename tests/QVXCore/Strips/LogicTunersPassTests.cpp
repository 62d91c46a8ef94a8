// The pass over the tuners of Logic's mixer, against the simulated Logic.

#include "QVXCore/Strips/TunerHostTest.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using LogicTuners::Found;
using LogicTuners::Pass;
using LogicTuners::Slot;
using Tuners::Outcome;
using Tuners::Scale;
using Tuners::Setting;

class LogicTunersPassTest : public TunerHostTest {};

TEST_F(LogicTunersPassTest, AReadPassReadsEveryTunerAndLeavesLogicAsFound) {
    logic.addTrack("Lead Vox").inserts({"Auto-Tune Pro", "Channel EQ"});
    logic.addTrack("Double").inserts({"Channel EQ", "Compressor", "Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "Auto-Tune Pro X", 9, 1));
    const auto result = pass();
    const Pass expected{{{{0, "Lead Vox", 0, "Auto-Tune Pro", "Auto-Tune"},
                          {Outcome::Read{{9, Scale::minor()}}}, "Key", "Scale"},
                         {{1, "Double", 2, "Auto-Tune Pro", "Auto-Tune"},
                          {Outcome::Read{{9, Scale::minor()}}}, "Key", "Scale"}},
                        0,
                        std::nullopt};
    EXPECT_EQ(result, expected);
    for (const auto& line : lines) std::cout << line << "\n";
    EXPECT_FALSE(logic.mixerShown());
    EXPECT_TRUE(windows().openWindows().empty());
    EXPECT_EQ(windows().openings(), 2);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}), progress);
}

}  // namespace
}  // namespace tavrel::test
