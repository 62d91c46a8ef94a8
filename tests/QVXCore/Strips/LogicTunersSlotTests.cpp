// One tuner's window: opened, switched to Controls, read, and left as found.

#include "QVXCore/Strips/TunerHostTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::test {
namespace {

using Tuners::Outcome;
using Tuners::Scale;

class LogicTunersSlotTest : public TunerHostTest {};

TEST_F(LogicTunersSlotTest, TunersTunedInTheirOwnEditorOpenNoWindow) {
    logic.addTrack("Vox").inserts({"Melodyne", "RePitch"});
    windows().addPlugin(popUpTuner("Melodyne", "", 0, 0));
    windows().addPlugin(popUpTuner("RePitch", "", 0, 0));
    const auto result = pass();
    ASSERT_EQ(result.found.size(), 2u);
    EXPECT_EQ(result.found[0].outcome,
              (Outcome{Outcome::Failed{"Melodyne is tuned note by note in its own editor \u2014 it has no key to set."}}));
    EXPECT_EQ(result.found[1].outcome,
              (Outcome{Outcome::Failed{"RePitch is tuned in its own editor \u2014 it has no key to set."}}));
    EXPECT_EQ(result.found[0].keyParameter, std::nullopt);
    EXPECT_EQ(windows().openPresses(), 0);
}

TEST_F(LogicTunersSlotTest, AWindowTheUserHadOpenIsPressedTwiceAndLeftOpen) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "Auto-Tune Pro X", 2, 1));
    ASSERT_TRUE(LogicMixer::show(pid()).has_value());
    ASSERT_TRUE(windows().pressOpen(0, 0));
    const auto result = pass();
    ASSERT_EQ(result.found.size(), 1u);
    EXPECT_EQ(result.found[0].outcome, (Outcome{Outcome::Read{{2, Scale::minor()}}}));
    EXPECT_EQ(windows().openPresses(), 3);
    EXPECT_EQ(windows().openWindows(), std::vector<std::string>{"Auto-Tune Pro X"});
    EXPECT_TRUE(logged("it was open already"));
    EXPECT_FALSE(logged("closed:"));
    // The mixer was showing before the pass, so it still is.
    EXPECT_TRUE(logic.mixerShown());
}

TEST_F(LogicTunersSlotTest, AWindowShowingControlsAlreadyIsNotSwitchedBack) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    auto tuner = popUpTuner("Auto-Tune Pro", "", 2, 1);
    tuner.face.view = "Controls";
    windows().addPlugin(tuner);
    EXPECT_EQ(pass().found.at(0).outcome, (Outcome{Outcome::Read{{2, Scale::minor()}}}));
    EXPECT_EQ(logic.inspector().viewMenuOpenings(), 0);
    EXPECT_FALSE(logged("view put back"));
    EXPECT_TRUE(logged("  closed: yes"));
}

TEST_F(LogicTunersSlotTest, AWindowWithoutAViewPopUpDidNotOpenAfterThreeSeconds) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    auto tuner = popUpTuner("Auto-Tune Pro", "", 2, 1);
    tuner.face.views = {};
    windows().addPlugin(tuner);
    const double before = slept();
    EXPECT_EQ(pass().found.at(0).outcome, (Outcome{Outcome::Failed{"Its window did not open."}}));
    EXPECT_GE(slept() - before, LogicTuners::windowPolls * LogicTuners::windowPollSeconds);
    // The window that did open is not left behind.
    EXPECT_TRUE(windows().openWindows().empty());
}

TEST_F(LogicTunersSlotTest, PitchCorrectionFollowingTheSongKeyIsLeftAlone) {
    logic.addTrack("Vox").inserts({"Pitch Correction"});
    MixerPlugin pitch{"Pitch Correction", ""};
    pitch.face.name = pitch.shown;
    pitch.face.controls = {{"Key:", {popUp(noteList(), "C")}},
                           {"Scale:", {popUp(tunerScales, "Major")}},
                           {"Follow Song Key:", {toggle(true)}}};
    windows().addPlugin(pitch);
    const auto result = pass(Tuners::Key{2, true});
    EXPECT_EQ(result.found.at(0).outcome, (Outcome{Outcome::FollowsKey{"the project's key"}}));
    EXPECT_EQ(control("Pitch Correction", "Key:")->presses, 0);
    EXPECT_TRUE(windows().openWindows().empty());
}

TEST_F(LogicTunersSlotTest, ATunerNamedOtherwiseInItsWindowIsNotATuner) {
    // Logic cut the name short in the slot; the window tells it in full.
    logic.addTrack("Vox").inserts({"Auto-Tune"});
    windows().addPlugin(popUpTuner("Auto-Tune", "Auto-Tune Vocal Studio", 2, 1));
    EXPECT_EQ(pass().found.at(0).outcome, (Outcome{Outcome::NotATuner{"Auto-Tune Vocal Studio"}}));
    EXPECT_TRUE(windows().openWindows().empty());
}

TEST_F(LogicTunersSlotTest, AStripOutsideTheMixerIsScrolledInAtMost2000PointsAtATime) {
    for (int n = 1; n <= 60; ++n) logic.addTrack("T" + std::to_string(n));
    // The strip standing across the mixer's right edge, and the last one.
    std::size_t across = 0;
    logic.setMixer({.shown = true});
    const auto mixer = *logic.mixerFrame();
    for (std::size_t i = 0; i < 60; ++i) {
        const auto f = logic.stripFrame(i);
        if (f && f->minX() < mixer.maxX() && f->maxX() > mixer.maxX()) across = i;
    }
    logic.setMixer({});
    ASSERT_GT(across, 0u);
    logic.track(static_cast<int>(across) + 1).inserts({"Auto-Tune Pro"});
    logic.track(60).inserts({"Auto-Tune Pro"});
    windows().addPlugin(popUpTuner("Auto-Tune Pro", "", 2, 1));

    std::vector<std::pair<double, int32_t>> wheel;
    events->setHandler([&](const platform::InputEvent& event) {
        if (event.type == platform::InputEventType::scrollWheel)
            wheel.emplace_back(clock->slept().count(), event.scrollHorizontal);
        logic.handleEvent(event);
    });
    const auto result = pass();
    ASSERT_EQ(result.found.size(), 2u) << result;
    for (const auto& found : result.found) EXPECT_EQ(found.outcome, (Outcome{Outcome::Read{{2, Scale::minor()}}}));
    ASSERT_GT(wheel.size(), 2u);
    for (std::size_t i = 0; i < wheel.size(); ++i) {
        EXPECT_LE(std::abs(wheel[i].second), LogicMixer::largestScroll);
        if (i > 0) {
            EXPECT_GE(wheel[i].first - wheel[i - 1].first, 0.4 - 1e-9);
        }
    }
    // The last strip lies further off than one scroll may go.
    EXPECT_TRUE(std::ranges::any_of(wheel, [](const auto& w) { return w.second == -LogicMixer::largestScroll; }));
    EXPECT_EQ(logic.mixerScroll(), 0);
    EXPECT_FALSE(logic.mixerShown());
}

}  // namespace
}  // namespace tavrel::test
