// The track regions bouncer on the simulated Logic, the written files read back,
// and its two checks of what a bounce left.

#include "QVXCore/Organise/TrackRegionsBouncer.h"

#include "QVXCore/Organise/StopNow.h"

#include "BounceHostFixture.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace platform;
using Spec = SimulatedBounces::Spec;
using Source = BounceOptions::Source;
namespace TRB = TrackRegionsBouncer;

class TrackRegionsHostTest : public test::BounceHostTest {
protected:
    TRB::Result bounce(const std::vector<std::string>& names, BounceOptions options = {}, double limit = 300) {
        return TRB::run(names, options, logic.pid(), std::nullopt, limit);
    }
    void with(const std::function<void(Spec&)>& change) {
        auto spec = bounces.spec();
        change(spec);
        bounces.setSpec(spec);
    }
    std::vector<bool> mutedOf(int number) const {
        std::vector<bool> flags;
        for (const auto& region : logic.regions(number)) flags.push_back(region.muted);
        return flags;
    }
};

// Lead (14) gains "Lead bounce" at 15, so Keys, 16 when the run read the
// list, is found as 17.
TEST_F(TrackRegionsHostTest, EachTrackGetsANewAudioTrackAndItsRegionsMuted) {
    const auto result = bounce({"Lead", "Keys"});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    ASSERT_EQ(result.steps.size(), 2u);
    EXPECT_EQ(result.steps[0].newTrack, "Lead bounce");
    EXPECT_EQ(result.steps[1].newTrack, "Keys bounce");
    EXPECT_EQ(logic.trackName(15), "Lead bounce");
    EXPECT_EQ(logic.trackName(18), "Keys bounce");
    EXPECT_EQ(mutedOf(14), (std::vector<bool>{true, true}));
    EXPECT_EQ(mutedOf(17), (std::vector<bool>{true, true}));
    EXPECT_EQ(result.returnPoint.steps, std::vector<std::string>{"Undo Bounce Regions in Place"});
    ASSERT_EQ(result.filesWritten.size(), 2u);
    for (const auto& relative : result.filesWritten) {
        const auto measured = StemVerifier::measureFile(file(relative), -70);
        ASSERT_TRUE(measured) << relative;
        EXPECT_FALSE(measured->silent) << relative;
    }
    EXPECT_EQ(result.summary(),
              "Bounced 2 track(s) in place, each checked: new audio with sound in it, and the source regions as "
              "chosen.");
}

// A track after one the run added is still found; its known number is raised by one.
TEST_F(TrackRegionsHostTest, ATrackAfterANewOneIsFoundAndItsNumberRaised) {
    logic.track(5).regions(1);
    logic.track(9).regions(1);
    const auto result = bounce({"T5", "T9"});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    EXPECT_EQ(logic.trackName(6), "T5 bounce");
    EXPECT_EQ(logic.trackName(10), "T9");
    EXPECT_EQ(logic.trackName(11), "T9 bounce");
    EXPECT_EQ(TRB::renumbered(std::map<std::string, int>{{"T4", 4}, {"T5", 5}, {"T9", 9}}, 5),
              (std::map<std::string, int>{{"T4", 4}, {"T5", 5}, {"T9", 10}}));
    EXPECT_EQ(TRB::renumbered(std::vector<int>{3, 5, 9}, 5), (std::vector<int>{3, 5, 10}));
}

TEST_F(TrackRegionsHostTest, TheSourceRegionsEndAsChosen) {
    struct Case {
        Source source;
        std::vector<bool> after;
    };
    for (const auto& c : std::vector<Case>{{Source::leave, {false, false}}, {Source::remove, {}}}) {
        BounceOptions options;
        options.source = c.source;
        const auto result = bounce({"Bass"}, options);
        ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
        EXPECT_FALSE(result.steps.at(0).note) << *result.steps.at(0).note;
        EXPECT_EQ(mutedOf(logic.trackNamed("Bass").number()), c.after);
        logic.trackNamed("Bass").regions(2);
        logic.trackNamed("Bass bounce").remove();
        logic.setEdited(false);
    }
}

// A writer that pauses with its progress still showing is waited for.
TEST_F(TrackRegionsHostTest, APausingWriterIsWaitedFor) {
    with([](Spec& s) {
        s.pauseAfter = 1;
        s.pause = Seconds(20);
    });
    const auto result = bounce({"Bass"});
    ASSERT_FALSE(result.halted) << result.haltReason.value_or("");
    ASSERT_EQ(result.filesWritten.size(), 1u);
    EXPECT_NEAR(StemVerifier::measureFile(file(result.filesWritten.front()), -70)->seconds, 2.0, 0.01);
}

// A bounce that outruns the limit is stopped, not left running in Logic.
TEST_F(TrackRegionsHostTest, ABounceOverTheLimitIsStoppedAndSaysSo) {
    with([](Spec& s) {
        s.pauseAfter = 1;
        s.pause = Seconds(600);
    });
    const auto result = bounce({"Bass", "Lead"}, {}, 30);
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, "\"Bass\": Logic did not finish the bounce in time. The bounce was stopped.");
    EXPECT_TRUE(logic.dialogs().empty()) << "its progress window went";
    // The paused writer learns of the stop when it next wakes.
    platform::clock().sleep(Seconds(600));
    EXPECT_FALSE(bounces.running());
    EXPECT_EQ(bounces.stopped(), 1);
    EXPECT_TRUE(bounces.done().empty());
}

TEST_F(TrackRegionsHostTest, ATrackWithoutRegionsFindsTheCommandGreyed) {
    const auto result = bounce({"T3"});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason,
              "\"T3\": Logic has Bounce \u203A Regions in Place greyed out: the track has no regions to bounce.");
    EXPECT_TRUE(bounces.done().empty());
}

// A stack the run had to open is shut again, also when the run halts, and the
// way back names the stack's undo step.
TEST_F(TrackRegionsHostTest, AStackOpenedOnTheWayIsShutAgainAfterAHalt) {
    auto stack = logic.addStack("Horns", {"Trumpet", "Sax"});
    logic.trackNamed("Sax").regions(1);
    stack.open(false);
    bounces.setSignal(logic.trackNamed("Sax"), {.peak = 0});
    const auto result = bounce({"Sax"});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason,
              "\"Sax\": the bounce produced no audio with sound in it. Stopped before the next track.");
    EXPECT_FALSE(logic.stackOpen(stack.number()));
    EXPECT_TRUE(result.returnPoint.hasStep(TRB::stackUndoTitle));
    EXPECT_TRUE(result.returnPoint.hasStep("Undo Bounce Regions in Place"));
}

// Halts after OK, each reached by its own scenario on a fresh session.
class TrackRegionsHaltTest;
struct HaltCase {
    std::string reason;
    std::function<void(TrackRegionsHaltTest&)> setUp;
    BounceOptions::Destination destination = BounceOptions::Destination::newTrack;
};

class TrackRegionsHaltTest : public TrackRegionsHostTest, public ::testing::WithParamInterface<HaltCase> {
public:
    using TrackRegionsHostTest::logic;
    using TrackRegionsHostTest::with;
};

TEST_P(TrackRegionsHaltTest, HaltsWithItsSentence) {
    GetParam().setUp(*this);
    BounceOptions options;
    options.destination = GetParam().destination;
    const auto result = bounce({"Lead", "Bass"}, options);
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, GetParam().reason);
    EXPECT_EQ(result.steps.size(), 1u) << "the run stopped at its first track";
}

using T = TrackRegionsHaltTest;
void lateTrack(T& t) {
    t.with([&t](Spec& s) { s.duringBounce = [&t] { t.logic.insertTrack(1, "Late"); }; });
}
INSTANTIATE_TEST_SUITE_P(
    Table, TrackRegionsHaltTest,
    ::testing::Values(
        HaltCase{"\"Lead\": the Bounce Regions in Place dialog did not open.",
                 [](T& t) { t.with([](Spec& s) { s.opens = false; }); }},
        HaltCase{"\"Lead\": Logic stopped the bounce itself: no audio file is left. Nothing was changed.",
                 [](T& t) { t.with([](Spec& s) { s.stopsItself = true; }); }},
        HaltCase{"\"Lead\": Stopped: you pressed Esc.",
                 [](T& t) {
                     t.with([&t](Spec& s) {
                         s.duringBounce = [&t] {
                             DriveStop::press();
                             (void)StopNow::cancelOpenWork(t.logic.pid());
                         };
                     });
                 }},
        HaltCase{"\"Lead\": after the bounce 2 track(s) were added instead of one.", lateTrack},
        HaltCase{"\"Lead\": the track list changed, and the bounce was to go onto the track itself.", lateTrack,
                 BounceOptions::Destination::selectedTrack}));

TEST(TrackRegionsChecks, NewTrack) {
    using V = std::vector<std::string>;
    const V before{"A", "B", "C"};
    EXPECT_EQ(TRB::newTrackCheck(before, {"A", "B", "B bounce", "C"}), TRB::NewTrack(TRB::Added{"B bounce", 2}));
    EXPECT_EQ(TRB::newTrackCheck(before, {"A", "B", "C", "N"}), TRB::NewTrack(TRB::Added{"N", 3}));
    EXPECT_EQ(TRB::newTrackCheck(before, before), TRB::NewTrack(TRB::Wrong{"0 track(s) were added instead of one"}));
    EXPECT_EQ(TRB::newTrackCheck(before, {"A", "X", "Y", "B", "C"}),
              TRB::NewTrack(TRB::Wrong{"2 track(s) were added instead of one"}));
    EXPECT_EQ(TRB::newTrackCheck(before, {"A", "B"}), TRB::NewTrack(TRB::Wrong{"-1 track(s) were added instead of one"}));
    EXPECT_EQ(TRB::newTrackCheck(before, {"A", "N", "C", "B"}),
              TRB::NewTrack(TRB::Wrong{"the other tracks did not stay as they were"}));
}

TEST(TrackRegionsChecks, SourceRegions) {
    using F = std::vector<bool>;
    struct Case {
        F before, after;
        Source source;
        std::optional<std::string> wrong;
    };
    for (const auto& c : std::vector<Case>{
             {{false, false}, {false, false}, Source::leave, std::nullopt},
             {{false, true}, {true, false}, Source::leave, std::nullopt},
             {{false, false}, {true, false}, Source::leave,
              "the regions should have been left as they were: 2 before, 2 after, 0 muted before, 1 after"},
             {{false, false}, {false}, Source::leave,
              "the regions should have been left as they were: 2 before, 1 after, 0 muted before, 0 after"},
             {{false, false}, {true, true}, Source::mute, std::nullopt},
             {{false, false}, {true, false}, Source::mute, "1 of 2 region(s) are not muted"},
             {{false, false}, {true}, Source::mute, "2 region(s) before, 1 after, instead of the same, muted"},
             {{false, false}, {}, Source::remove, std::nullopt},
             {{false, false}, {true}, Source::remove, "1 region(s) are still there"},
             {{}, {true}, Source::remove, std::nullopt},
         })
        EXPECT_EQ(TRB::sourceRegionsCheck(c.before, c.after, c.source), c.wrong) << c.wrong.value_or("fine");
}

}  // namespace
}  // namespace tavrel
