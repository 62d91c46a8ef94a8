// Setting key and scale on one tuner: what is touched, what is put back.

#include "QVXCore/Strips/TunerHostTest.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using Tuners::Key;
using Tuners::Outcome;
using Tuners::Scale;

class LogicTunersSetTest : public TunerHostTest {
public:
    // One track with this tuner in its first slot; the outcome of a set pass.
    Outcome setOne(const MixerPlugin& plugin, const Key& key) {
        logic.addTrack("Vox").inserts({plugin.shown});
        windows().addPlugin(plugin);
        const auto result = pass(key);
        EXPECT_EQ(result.found.size(), 1u) << result;
        EXPECT_TRUE(windows().openWindows().empty());
        return result.found.empty() ? Outcome{} : result.found.front().outcome;
    }
};

TEST_F(LogicTunersSetTest, ATunerOnTheKeyAlreadyIsUnchangedAndUntouched) {
    EXPECT_EQ(setOne(popUpTuner("Auto-Tune Pro", "", 9, 1), {9, true}), (Outcome{Outcome::Unchanged{{9, Scale::minor()}}}));
    EXPECT_EQ(control("Auto-Tune Pro", "Key:")->presses, 0);
    EXPECT_EQ(control("Auto-Tune Pro", "Scale:")->presses, 0);
}

TEST_F(LogicTunersSetTest, WithoutAScaleControlOnlyTheKeyIsSet) {
    MixerPlugin tuner{"Auto-Tune Pro", ""};
    tuner.face.name = tuner.shown;
    tuner.face.controls = {{"Key:", {popUp(noteList(), "A")}}};
    EXPECT_EQ(setOne(tuner, {2, true}), (Outcome{Outcome::Set{{9, std::nullopt}, {2, std::nullopt}}}));
    EXPECT_EQ(control("Auto-Tune Pro", "Key:")->chosen, "D");
}

TEST_F(LogicTunersSetTest, AKeyThatCannotBeSetPutsTheScaleBack) {
    auto tuner = popUpTuner("Auto-Tune Pro", "", 9, 0);
    tuner.face.controls[1].controls[0].items = {"A", "B"};
    EXPECT_EQ(setOne(tuner, {2, true}),
              (Outcome{Outcome::Failed{"Key has none of that among 2 items (A, B), and its scale was put back."}}));
    const auto scale = control("Auto-Tune Pro", "Scale:");
    EXPECT_EQ(scale->chosen, "Major");
    EXPECT_EQ(scale->moves, 2);
}

TEST_F(LogicTunersSetTest, AKeyThatCannotBeSetWithTheScaleRightPutsNothingBack) {
    auto tuner = popUpTuner("Auto-Tune Pro", "", 9, 1);
    tuner.face.controls[1].controls[0].items = {"A", "B"};
    EXPECT_EQ(setOne(tuner, {2, true}), (Outcome{Outcome::Failed{"Key has none of that among 2 items (A, B)."}}));
    EXPECT_EQ(control("Auto-Tune Pro", "Scale:")->presses, 0);
}

TEST_F(LogicTunersSetTest, OneControlForKeyAndScaleThatReadsWrongIsPutBack) {
    std::vector<std::string> keys;
    for (const auto& note : tunerNotes)
        for (const char* scale : {" Major", " Minor"}) keys.push_back(note + scale);
    MixerPlugin tuner{"Auto-Tune Pro", ""};
    tuner.face.name = tuner.shown;
    auto both = popUp(keys, "A Minor");
    both.landsOn = {{"D Minor", "D Major"}};
    tuner.face.controls = {{"Key:", {both}}};
    EXPECT_EQ(setOne(tuner, {2, true}), (Outcome{Outcome::Failed{"Key reads D Major after it was set, so it was put back."}}));
    EXPECT_EQ(control("Auto-Tune Pro", "Key:")->chosen, "A Minor");
}

// A plug-in whose scale snaps back a moment after it took the pick: each
// control reads right when set, and only a read of the whole tuner afterwards
// tells.
TEST_F(LogicTunersSetTest, OnlyVerifyModeReadsTheWholeTunerAgain) {
    auto tuner = popUpTuner("Auto-Tune Pro", "", 9, 0);
    tuner.face.controls[2].controls[0].revertsAfter = platform::Seconds{0.01};
    EXPECT_EQ(setOne(tuner, {2, true}), (Outcome{Outcome::Set{{9, Scale::major()}, {2, Scale::minor()}}}));

    Verify::setOn(true);
    EXPECT_EQ(pass(Key{4, true}).found.front().outcome,
              (Outcome{Outcome::Failed{"It reads e major after setting, not e minor."}}));
    Verify::setOn(false);
}

}  // namespace
}  // namespace tavrel::test
