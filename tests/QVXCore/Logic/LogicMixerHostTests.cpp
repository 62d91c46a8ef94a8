#include "QVXCore/Logic/LogicMixer.h"
#include "QVXCore/Logic/LogicMixerRemoval.h"

#include "SimulatedLogicTest.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Export/DriveStop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using LogicMixer::Channel;
using MissingPluginPlan::Item;
using Lines = std::vector<std::string>;

// The simulated Logic with more strips than its mixer shows at once:
// tracks "Kick", "Bass", "Keys", "Track 4" ... "Track 24", then the
// channels "Reverb Bus" and "Stereo Out".
class LogicMixerHostTest : public test::SimulatedLogicTest {
protected:
    void SetUp() override {
        logic.addTrack("Kick").inserts({"Channel EQ"});
        logic.addTrack("Bass").inserts({"Chorus", "Amp Designer"});
        logic.addTrack("Keys").inserts({"Phaser", "Channel EQ", "Phaser"});
        for (int n = 4; n <= 24; ++n) logic.addTrack("Track " + std::to_string(n)).inserts({"Plug " + std::to_string(n)});
        logic.addChannel("Reverb Bus", {"ChromaVerb"});
        logic.addChannel("Stereo Out");
        logic.install();
    }

    void setMixer(SimulatedLogic::Mixer spec) { logic.setMixer(spec); }

    static std::vector<Channel> everyChannel() {
        std::vector<Channel> out{{0, "Kick", {"Channel EQ"}},
                                 {1, "Bass", {"Chorus", "Amp Designer"}},
                                 {2, "Keys", {"Phaser", "Channel EQ", "Phaser"}}};
        for (int n = 4; n <= 24; ++n) out.push_back({n - 1, "Track " + std::to_string(n), {"Plug " + std::to_string(n)}});
        out.push_back({24, "Reverb Bus", {"ChromaVerb"}});
        out.push_back({25, "Stereo Out", {}});
        return out;
    }

    std::vector<std::string> insertsOf(std::size_t index) const { return logic.strips().at(index).inserts; }

    int32_t pid() const { return logic.pid(); }
};

TEST_F(LogicMixerHostTest, TheMissingPlugInCheckShowsReadsAndHidesTheMixer) {
    SimulatedLogic::Mixer spec;
    spec.showDelay = Seconds{0.3};
    spec.loadDelay = Seconds{0.2};
    setMixer(spec);
    ASSERT_FALSE(logic.mixerShown());

    const auto shown = LogicMixer::show(pid());
    ASSERT_EQ(shown, true);
    ASSERT_LT(logic.mixerFrame()->size.width, 26 * spec.stripWidth);  // it has to scroll

    const auto reading = LogicMixer::read(pid());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->channels, everyChannel());
    EXPECT_EQ(reading->unreadable, 0);
    EXPECT_EQ(logic.mixerScroll(), 0);

    LogicMixer::hideIfShown(*shown, pid());
    EXPECT_FALSE(logic.mixerShown());
}

TEST_F(LogicMixerHostTest, APlanRemovesEachPlugInFromItsSlotUntilOneIsNotThere) {
    const std::vector<Item> plan{{1, "Bass", 2, "Amp Designer"},
                                 {24, "Reverb Bus", 1, "ChromaVerb"},
                                 {2, "Keys", 1, "Phaser"},
                                 {0, "Kick", 1, "Flanger"},
                                 {23, "Track 24", 1, "Plug 24"}};

    const auto report = LogicMixer::removeAll(plan, pid());

    EXPECT_EQ(LogicMixer::describe(report),
              (Lines{"Removed Amp Designer from \"Bass\" (insert 2).", "Removed ChromaVerb from \"Reverb Bus\" (insert 1).",
                     "Removed Phaser from \"Keys\" (insert 1).",
                     "Stopped at Flanger on \"Kick\": \"Flanger\" is not on channel 1 \"Kick\". Nothing after it was "
                     "touched."}));
    EXPECT_EQ(insertsOf(1), Lines{"Chorus"});
    EXPECT_EQ(insertsOf(24), Lines{});
    EXPECT_EQ(insertsOf(2), (Lines{"Channel EQ", "Phaser"}));  // only the first Phaser went
    EXPECT_EQ(insertsOf(23), Lines{"Plug 24"});
    EXPECT_EQ(logic.undoTitle(), "Undo Change Channel Strip Setting");
    EXPECT_FALSE(logic.mixerShown());  // hidden again, as it was
    EXPECT_EQ(ax->registrationCount(), 0u);
}

TEST_F(LogicMixerHostTest, AMenuThatNeverOpensOrHasNoNoPlugInStopsTheRunWithItsSentence) {
    const std::vector<Item> plan{{1, "Bass", 1, "Chorus"}, {0, "Kick", 1, "Channel EQ"}};
    SimulatedLogic::Mixer spec;
    spec.menusOpen = false;
    setMixer(spec);
    EXPECT_EQ(LogicMixer::describe(LogicMixer::removeAll(plan, pid())),
              Lines{"Stopped at Chorus on \"Bass\": its plug-in menu did not open. Nothing after it was touched."});

    spec.menusOpen = true;
    spec.noPlugIn = "";
    setMixer(spec);
    EXPECT_EQ(LogicMixer::describe(LogicMixer::removeAll(plan, pid())),
              Lines{"Stopped at Chorus on \"Bass\": its menu had no \"No Plug-in\". Nothing after it was touched."});
    EXPECT_EQ(insertsOf(1), (Lines{"Chorus", "Amp Designer"}));
    EXPECT_EQ(insertsOf(0), Lines{"Channel EQ"});
    EXPECT_EQ(logic.undoTitle(), "Undo");
}

TEST_F(LogicMixerHostTest, ASlowSlotAndTheOtherSpellingOfNoPlugInStillReadBack) {
    SimulatedLogic::Mixer spec;
    spec.removalDelay = Seconds{1.2};
    spec.noPlugIn = "No Plug-In";
    setMixer(spec);
    const std::vector<Item> plan{{20, "Track 21", 1, "Plug 21"}};
    EXPECT_EQ(LogicMixer::describe(LogicMixer::removeAll(plan, pid())),
              Lines{"Removed Plug 21 from \"Track 21\" (insert 1)."});
    EXPECT_EQ(insertsOf(20), Lines{});
}

TEST_F(LogicMixerHostTest, EscDuringARunLeavesTheRestInPlace) {
    const std::vector<Item> plan{{1, "Bass", 2, "Amp Designer"}, {22, "Track 23", 1, "Plug 23"}};
    // The user presses Esc while the second strip is scrolled into view.
    events->setHandler([this](const InputEvent& event) {
        logic.handleEvent(event);
        if (event.type == InputEventType::scrollWheel) DriveStop::press();
    });

    const auto report = LogicMixer::removeAll(plan, pid());

    EXPECT_EQ(LogicMixer::describe(report),
              (Lines{"Removed Amp Designer from \"Bass\" (insert 2).",
                     "Stopped: you pressed Esc. Plug 23 stays on \"Track 23\" (insert 1). Nothing after it was "
                     "touched."}));
    EXPECT_EQ(insertsOf(22), Lines{"Plug 23"});
    EXPECT_FALSE(logic.mixerShown());
}

}  // namespace
}  // namespace tavrel
