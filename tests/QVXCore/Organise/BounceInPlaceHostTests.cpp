// Bounce in place of MIDI tracks on the simulated Logic, the written files read back.

#include "QVXCore/Organise/BounceInPlace.h"
#include "QVXCore/Organise/StopNow.h"

#include "BounceHostFixture.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace platform;
using Spec = SimulatedBounces::Spec;

class BounceInPlaceHostTest : public test::BounceHostTest {
protected:
    BounceResult bounce(const std::vector<std::string>& names, BounceSpec spec = {}, double limit = 300,
                        std::optional<ProjectSafety::ReturnPoint> pass = std::nullopt) {
        return BounceInPlace::run(names, spec, logic.pid(), limit, pass);
    }
    void with(const std::function<void(Spec&)>& change) {
        auto spec = bounces.spec();
        change(spec);
        bounces.setSpec(spec);
    }
};

TEST_F(BounceInPlaceHostTest, ThreeTracksBecomeAudioWithSoundInTheirFiles) {
    const auto result = bounce({"Lead", "Bass", "Keys"});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(result.returnPoint.maxUndoSteps, 14);
    EXPECT_EQ(result.returnPoint.steps, std::vector<std::string>{"Undo Bounce Track in Place"});
    EXPECT_EQ(result.summary(),
              "Replaced 3 MIDI track(s) with audio. Each one was checked to be an audio track with sound in it.");
    ASSERT_EQ(result.filesWritten.size(), 3u);
    for (const auto& relative : result.filesWritten) {
        const auto measured = StemVerifier::measureFile(file(relative), -70);
        ASSERT_TRUE(measured) << relative;
        EXPECT_FALSE(measured->silent);
        EXPECT_NEAR(measured->seconds, 2.0, 0.01) << "the whole bounce, not a part of it";
    }
    for (const auto& step : result.steps) EXPECT_TRUE(step.bounced && step.nowAudio && step.nameKept);
    EXPECT_EQ(logic.trackName(16), "Keys");
}

TEST(BounceInPlaceNames, LogicsFormOfAName) {
    struct Case {
        std::string name, after;
        bool logics;
    };
    for (const auto& c : std::vector<Case>{{"Lead", "Lead", true},
                                           {"Lead", "Lead_1", true},
                                           {"Lead_2", "Lead_3", true},
                                           {"Lead", "Lead_", false},
                                           {"Lead", "Lead_1a", false},
                                           {"Bass", "Bass 2", false},
                                           {"A.b", "Axb_1", false}})
        EXPECT_EQ(BounceInPlace::isLogicsName(c.name, c.after), c.logics) << c.name << " → " << c.after;
    EXPECT_EQ(BounceInPlace::bouncedIndex("B", {"A", "B", "C"}, {"A", "B_1", "C"}), 1u);
    EXPECT_EQ(BounceInPlace::bouncedIndex("B", {"A", "B", "C"}, {"A", "B", "D"}), std::nullopt);
    EXPECT_EQ(BounceInPlace::bouncedIndex("B", {"B", "B"}, {"B", "B"}), std::nullopt);
}

TEST_F(BounceInPlaceHostTest, LogicsNameIsLeftWhenAsked) {
    with([](Spec& s) { s.printedNames = {{"Bass", "Bass_1"}}; });
    BounceSpec leave;
    leave.leaveLogicsName = true;
    const auto result = bounce({"Bass"}, leave);
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(logic.trackName(15), "Bass_1");
    EXPECT_EQ(result.steps.front().note, "Logic named the printed track \"Bass_1\"; left as Logic named it.");
    EXPECT_TRUE(result.steps.front().nameKept);
}

// Logic's "_1" name is put back to the track's own, as its own undo step.
TEST_F(BounceInPlaceHostTest, LogicsNameIsRenamedBack) {
    with([](Spec& s) { s.printedNames = {{"Lead", "Lead_1"}, {"T2", "T2_1"}}; });
    const auto result = bounce({"T2", "Lead"});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(logic.trackName(2), "T2");
    EXPECT_EQ(logic.trackName(14), "Lead");
    EXPECT_EQ(result.returnPoint.steps, (std::vector<std::string>{"Undo Bounce Track in Place", "Undo Renaming"}));
    for (const auto& step : result.steps) EXPECT_TRUE(step.nameKept) << step.track << ": " << step.note.value_or("");
}

TEST_F(BounceInPlaceHostTest, AnUnsavedProjectNeedsAPassPointOfTheSavedVersion) {
    logic.setEdited(true);
    const auto result = bounce({"Lead"});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, std::string(BounceInPlace::Sentences::unsaved));
    EXPECT_TRUE(result.steps.empty());

    ProjectSafety::ReturnPoint pass;
    pass.document = project;
    pass.savedBefore = true;
    EXPECT_FALSE(bounce({"Lead"}, {}, 300, pass).halted);
}

TEST_F(BounceInPlaceHostTest, EscBetweenTracksFinishesTheTrackUnderWay) {
    with([](Spec& s) { s.duringBounce = [] { DriveStop::press(); }; });
    const auto result = bounce({"Lead", "Bass", "Keys"});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, "Stopped: you pressed Esc.");
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_TRUE(result.steps.front().nowAudio);
}

// The user's Esc cancels Logic's bounce: that is the user's stop, not Logic's.
TEST_F(BounceInPlaceHostTest, AStopThatCancelsTheBounceIsTheUsersStop) {
    with([this](Spec& s) {
        s.duringBounce = [this] {
            DriveStop::press();
            (void)StopNow::cancelOpenWork(logic.pid());
        };
    });
    const auto result = bounce({"Lead", "Bass"});
    EXPECT_EQ(result.haltReason, "Stopped: you pressed Esc.");
    EXPECT_EQ(bounces.stopped(), 1);
}

// A writer that pauses while its progress window still shows is not done.
TEST_F(BounceInPlaceHostTest, APausingWriterIsWaitedFor) {
    with([](Spec& s) {
        s.pauseAfter = 1;
        s.pause = Seconds(20);
    });
    const auto result = bounce({"Lead"});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    ASSERT_EQ(result.filesWritten.size(), 1u);
    EXPECT_NEAR(StemVerifier::measureFile(file(result.filesWritten.front()), -70)->seconds, 2.0, 0.01);
}

TEST_F(BounceInPlaceHostTest, ASilentFirstFileHaltsThoughASecondHasSound) {
    with([](Spec& s) {
        s.files = 2;
        s.silentFiles = {0};
    });
    const auto result = bounce({"Lead", "Bass"});
    EXPECT_EQ(result.haltReason, "\"Lead\": the bounce produced silence. Stopped before touching more tracks.");
    EXPECT_EQ(result.steps.back().note, "The bounced audio is silent.");
}

// An upper-case extension is still a WAV file to measure.
TEST_F(BounceInPlaceHostTest, ASilentFileWithAnUpperCaseExtensionHalts) {
    with([](Spec& s) { s.extension = "WAV"; });
    bounces.setSignal(logic.trackNamed("Lead"), {.peak = 0});
    const auto result = bounce({"Lead"});
    EXPECT_EQ(result.haltReason, "\"Lead\": the bounce produced silence. Stopped before touching more tracks.");
    EXPECT_TRUE(result.steps.back().newFiles.front().ends_with("Lead.WAV"));
}

// Every halt of a run, each reached by its own scenario on a fresh session.
class BounceInPlaceHaltTest;
struct HaltCase {
    std::string reason;
    std::function<void(BounceInPlaceHaltTest&)> setUp;
    double limit = 300;
};

class BounceInPlaceHaltTest : public BounceInPlaceHostTest, public ::testing::WithParamInterface<HaltCase> {
public:
    using BounceInPlaceHostTest::atReadEnd;
    using BounceInPlaceHostTest::bounces;
    using BounceInPlaceHostTest::logic;
    using BounceInPlaceHostTest::with;
};

TEST_P(BounceInPlaceHaltTest, HaltsWithItsSentence) {
    GetParam().setUp(*this);
    const auto result = bounce({"T2", "Keys"}, {}, GetParam().limit);
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, GetParam().reason);
    EXPECT_LE(result.steps.size(), 1u) << "the run stopped at its first track";
}

using T = BounceInPlaceHaltTest;
INSTANTIATE_TEST_SUITE_P(
    Table, BounceInPlaceHaltTest,
    ::testing::Values(
        HaltCase{"\"T2\" is not in the track list exactly once.", [](T& t) { t.logic.track(5).rename("T2"); }},
        HaltCase{"\"T2\": the Bounce in Place dialog did not open.",
                 [](T& t) { t.with([](Spec& s) { s.opens = false; }); }},
        HaltCase{"\"T2\": the dialog is not the one this build knows. Nothing was bounced.",
                 [](T& t) { t.with([](Spec& s) { s.leftOut = {"Replace Track"}; }); }},
        HaltCase{"\"T2\": Replace Track would not stay selected.",
                 [](T& t) {
                     t.with([](Spec& s) {
                         s.destination = "New Track";
                         s.stuck = {"Replace Track"};
                     });
                 }},
        HaltCase{"\"T2\": the print options would not stay as set.",
                 [](T& t) {
                     t.with([](Spec& s) {
                         s.ticked = {};
                         s.stuck = {"Include Volume/Pan Automation"};
                     });
                 }},
        HaltCase{"\"T2\": normalising would not stay Off.",
                 [](T& t) { t.with([](Spec& s) { s.stuck = {"Normalize"}; }); }},
        HaltCase{"\"T2\": the new track's name would not stay \"T2\".",
                 [](T& t) {
                     t.with([](Spec& s) {
                         s.newTrackName = "T2 print";
                         s.springsBack = {"Name"};
                     });
                 }},
        HaltCase{"\"T2\": a setting did not read back as intended. Nothing was bounced.",
                 [](T& t) {
                     t.with([](Spec& s) {
                         s.newTrackName = "T2 print";
                         s.ticked = {};
                         s.springsBack = {"Include Volume/Pan Automation"};
                     });
                 }},
        HaltCase{"\"T2\": Logic is asking \"A file of that name exists.\" and no answer to it is safe to choose for "
                 "you.",
                 [](T& t) { t.with([](Spec& s) { s.question = "A file of that name exists."; }); }},
        HaltCase{"\"T2\"" + std::string(BounceInPlace::Sentences::stoppedItself),
                 [](T& t) { t.with([](Spec& s) { s.stopsItself = true; }); }},
        HaltCase{"\"T2\": Logic did not finish the bounce in time. The bounce was stopped.",
                 [](T& t) { t.with([](Spec& s) { s.parts = 40; }); }, 5},
        HaltCase{"\"T2\": other tracks changed as well. Stopped.",
                 [](T& t) { t.with([&t](Spec& s) { s.duringBounce = [&t] { t.logic.insertTrack(1, "Late"); }; }); }},
        HaltCase{"\"T2\" disappeared after bouncing.",
                 [](T& t) {
                     t.with([&t](Spec& s) {
                         s.afterBounce = [&t](int number) { t.logic.track(number).description("Track 2 T2"); };
                     });
                 }},
        HaltCase{"\"T2\" is not an audio track after the bounce.",
                 [](T& t) { t.with([](Spec& s) { s.staysInstrument = true; }); }},
        HaltCase{"\"T2\": the bounce produced silence. Stopped before touching more tracks.",
                 [](T& t) { t.bounces.setSignal(t.logic.trackNamed("T2"), {.peak = 0}); }}));

}  // namespace
}  // namespace tavrel
