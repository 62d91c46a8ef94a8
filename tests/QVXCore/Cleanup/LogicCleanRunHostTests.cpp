// Cleaning Logic tracks through a bounce to a new named track, and taking it
// back, against the simulated Logic on a session longer than the screen; the
// project's bounced files read back.

#include "QVXCore/Cleanup/LogicCleanRun.h"

#include "tests/QVXCore/Organise/BounceHostFixture.h"

#include "CleanupFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tavrel::test {
namespace {

using namespace platform;
using Spec = SimulatedBounces::Spec;
namespace LCT = LogicCleanTracks;
namespace fs = std::filesystem;

// Phrase, silence, a breath of noise, silence, phrase.
void writeBreathyVocal(const fs::path& path) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1, 1);
    const float breath = static_cast<float>(dbToAmplitude(-45) * std::sqrt(3.0));
    writeAudio(path, wavFormat(1, 32), 48000 * 3, [&](int64_t f, int) {
        const double t = static_cast<double>(f) / 48000;
        if (t < 0.9 || t >= 2.1) return sine(f, 330, 48000, dbToAmplitude(-20));
        if (t >= 1.35 && t < 1.65) return uniform(random) * breath;
        return 0.0f;
    });
}

// The run's work folder, from where it wrote a track's clean audio.
fs::path workFolderOf(const LCT::Step& step) {
    return step.written && step.written->clean ? step.written->clean->parent_path().parent_path() : fs::path();
}

class LogicCleanRunHostTest : public BounceHostTest {
protected:
    LogicCleanRunHostTest() {
        writeBreathyVocal(folder / "vocal.wav");
        logic.trackNamed("Lead").kind(SimulatedTrackKind::audio);
        bounces.setSignal(logic.trackNamed("Lead"), {.file = folder / "vocal.wav"});
    }
    LCT::Result clean(const std::vector<LCT::Track>& tracks) {
        return LCT::run(tracks, Cleanup::Options{}, logic.pid(), folder / "originals");
    }
    static LCT::Track vocal(const std::string& name) { return {0, name, Cleanup::Kind::vocal}; }
    static LCT::Track instrument(const std::string& name) { return {0, name, Cleanup::Kind::instrument}; }
    bool mutedNamed(const std::string& name) const { return logic.trackMuted(logic.trackNamed(name).number()); }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (int n : logic.listedNumbers()) all.push_back(logic.trackName(n).value_or(""));
        return all;
    }
};

TEST_F(LogicCleanRunHostTest, AVocalAndAnInstrumentAreCleanedIntoTheirOwnTracks) {
    const auto result = clean({vocal("Lead"), instrument("Bass")});
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    ASSERT_EQ(result.steps.size(), 2u);

    const auto& lead = result.steps[0];
    EXPECT_EQ(lead.cleanTrack, "Lead clean");
    EXPECT_EQ(lead.breathTrack, "Lead breaths");
    EXPECT_TRUE(lead.muted);
    const auto& bass = result.steps[1];
    EXPECT_EQ(bass.cleanTrack, "Bass clean");
    EXPECT_FALSE(bass.breathTrack);
    EXPECT_TRUE(bass.muted);

    EXPECT_TRUE(mutedNamed("Lead"));
    EXPECT_TRUE(mutedNamed("Bass"));
    EXPECT_FALSE(mutedNamed("Lead clean"));
    for (const auto* name : {"Lead clean", "Lead breaths", "Bass clean"})
        EXPECT_TRUE(logic.trackNamed(name).exists()) << name;

    // The project's bounced files now hold what the cleaning wrote: the
    // breath on its own track, the phrases without it; the bounced audio is
    // kept aside.
    const auto done = bounces.done();
    ASSERT_EQ(done.size(), 3u);
    const auto leadClean = readAll(file(done[0].files.at(0)));
    const auto breaths = readAll(file(done[1].files.at(0)));
    ASSERT_FALSE(leadClean.empty() || breaths.empty());
    const auto peak = [](const std::vector<float>& samples, double from, double to) {
        float most = 0;
        for (auto f = static_cast<std::size_t>(from * 48000); f < static_cast<std::size_t>(to * 48000); ++f)
            most = std::max(most, std::fabs(samples.at(f)));
        return most;
    };
    EXPECT_GT(peak(leadClean[0], 0.1, 0.8), 0.05);
    EXPECT_LT(peak(leadClean[0], 1.4, 1.6), 0.001);
    EXPECT_LT(peak(breaths[0], 0.1, 0.8), 0.001);
    EXPECT_GT(peak(breaths[0], 1.4, 1.6), 0.002);
    ASSERT_TRUE(workFolderOf(lead).filename().string().starts_with("tavrel-clean-"));
    EXPECT_FALSE(fs::exists(workFolderOf(lead))) << "the work folder is gone";
    EXPECT_FALSE(fs::is_empty(folder / "originals"));
}

// The first track keeps its clean; the second stops before any menu.
TEST_F(LogicCleanRunHostTest, AStopAtTheSecondTrackKeepsTheFirst) {
    logic.addTrack("Keys clean");
    const auto result = clean({instrument("Bass"), instrument("Keys"), instrument("T1")});
    EXPECT_EQ(result.stoppedAt,
              "\"Keys\": a track called \"Keys clean\" is there already. The tracks after it were left alone.");
    ASSERT_EQ(result.steps.size(), 2u);
    EXPECT_TRUE(result.steps[0].muted);
    EXPECT_FALSE(result.steps[1].cleanTrack);
    EXPECT_TRUE(mutedNamed("Bass"));
    EXPECT_FALSE(mutedNamed("Keys"));
    EXPECT_EQ(bounces.done().size(), 1u);
    ASSERT_FALSE(workFolderOf(result.steps[0]).empty());
    EXPECT_FALSE(fs::exists(workFolderOf(result.steps[0]))) << "the work folder is gone after a stop too";
}

TEST(LogicCleanRunChecks, FailingChecksAreListedInOrder) {
    EXPECT_EQ(LCT::failingChecks({{"a", false, "x"}, {"ok", true, "fine"}, {"b", false, "y"}}), "a (x); b (y)");
    EXPECT_EQ(LCT::failingChecks({{"ok", true, "fine"}}), "");
}

// Taking back goes from the last step to the first, deleting a breaths track
// before its clean track; a source inside a shut stack is un-muted while the
// read holds the stack open.
TEST_F(LogicCleanRunHostTest, TakingBackUnmutesAndDeletesWhatTheCleanMade) {
    auto stack = logic.addStack("Horns", {"Sax"});
    logic.trackNamed("Sax").kind(SimulatedTrackKind::instrument);
    stack.open();
    const auto result = clean({vocal("Lead"), instrument("Sax")});
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    stack.open(false);
    const auto withClean = names();
    ASSERT_TRUE(mutedNamed("Sax"));

    EXPECT_EQ(LCT::takeBack(result, logic.pid()), std::nullopt);
    EXPECT_FALSE(mutedNamed("Lead"));
    EXPECT_FALSE(mutedNamed("Sax"));
    for (const auto* name : {"Lead clean", "Lead breaths", "Sax clean"})
        EXPECT_FALSE(logic.trackNamed(name).exists()) << name;
    EXPECT_EQ(names().size(), withClean.size() - 2) << "the shut stack's own clean track is not listed";
    EXPECT_FALSE(logic.stackOpen(stack.number())) << "shut again";
}

TEST_F(LogicCleanRunHostTest, ARenamedCleanTrackStopsTheTakeBack) {
    const auto result = clean({instrument("Bass"), instrument("Keys")});
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    logic.trackNamed("Keys clean").rename("Keys mine");
    EXPECT_EQ(LCT::takeBack(result, logic.pid()),
              "\"Keys clean\": it is not in the track list exactly once. Stopped.");
    EXPECT_FALSE(mutedNamed("Keys")) << "un-muted before the deletions";
    EXPECT_TRUE(logic.trackNamed("Bass clean").exists()) << "the earlier step is left";
}

// A breaths track goes before its clean track: with the clean track renamed,
// the take back stops there, the breaths already gone.
TEST_F(LogicCleanRunHostTest, BreathsAreDeletedBeforeTheirCleanTrack) {
    const auto result = clean({vocal("Lead")});
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    logic.trackNamed("Lead clean").rename("Lead edit");
    EXPECT_EQ(LCT::takeBack(result, logic.pid()), "\"Lead clean\": it is not in the track list exactly once. Stopped.");
    EXPECT_FALSE(logic.trackNamed("Lead breaths").exists());
    EXPECT_FALSE(mutedNamed("Lead"));
}

// A silent track is skipped by the writer: its reason noted, its source left
// sounding, and the run goes on.
TEST_F(LogicCleanRunHostTest, ASilentTrackIsSkippedAndTheRunGoesOn) {
    bounces.setSignal(logic.trackNamed("Bass"), {.peak = 0});
    const auto result = clean({instrument("Bass"), instrument("Keys")});
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    ASSERT_EQ(result.steps.size(), 2u);
    EXPECT_TRUE(result.steps[0].note);
    EXPECT_FALSE(result.steps[0].muted);
    EXPECT_FALSE(mutedNamed("Bass"));
    EXPECT_EQ(result.steps[0].cleanTrack, "Bass clean");
    EXPECT_TRUE(result.steps[1].muted);
}

// Bouncing one track into a new track of an exact name.
class NamedBounceHostTest : public LogicCleanRunHostTest {
protected:
    std::pair<std::optional<fs::path>, std::optional<std::string>> bounceBass(const std::string& newName = "Bass clean") {
        return LCT::bounceToNewTrack("Bass", newName, logic.pid(), project);
    }
    void with(const std::function<void(Spec&)>& change) {
        auto spec = bounces.spec();
        change(spec);
        bounces.setSpec(spec);
    }
};

TEST_F(NamedBounceHostTest, TheOneFileAndTheNewTrack) {
    const auto [written, message] = bounceBass();
    ASSERT_TRUE(written) << message.value_or("");
    EXPECT_TRUE(fs::exists(*written));
    EXPECT_EQ(logic.trackName(logic.trackNamed("Bass").number() + 1), "Bass clean");
    EXPECT_EQ(logic.undoTitle(), "Undo Bounce Track in Place");
    const auto done = bounces.done();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].settings.at("New Track"), "1");
    EXPECT_EQ(done[0].settings.at("Bypass Effect Plug-ins"), "1");
    EXPECT_EQ(done[0].settings.at("Include Volume/Pan Automation"), "0");
}

struct NamedCase {
    std::string message;
    std::function<void(SimulatedLogic&, std::function<void(const std::function<void(Spec&)>&)>)> setUp;
    bool bounced;
};

class NamedBounceFailTest : public NamedBounceHostTest, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(NamedBounceFailTest, FailsWithItsMessage) {
    GetParam().setUp(logic, [this](const std::function<void(Spec&)>& change) { with(change); });
    const auto [written, message] = bounceBass();
    EXPECT_FALSE(written);
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(bounces.done().size(), GetParam().bounced ? 1u : 0u);
    EXPECT_TRUE(logic.dialogs().empty() || bounces.running()) << "the dialog was not left open";
}

using Change = std::function<void(const std::function<void(Spec&)>&)>;
INSTANTIATE_TEST_SUITE_P(
    Table, NamedBounceFailTest,
    ::testing::Values(
        NamedCase{"it is not in the track list exactly once.", [](SimulatedLogic& l, Change) { l.addTrack("Bass"); },
                  false},
        NamedCase{"a track called \"Bass clean\" is there already.",
                  [](SimulatedLogic& l, Change) { l.addTrack("Bass clean"); }, false},
        NamedCase{"the bounce dialog is not the one this build knows. Nothing was bounced.",
                  [](SimulatedLogic&, Change with) { with([](Spec& s) { s.leftOut = {"New Track"}; }); }, false},
        NamedCase{"Logic did not finish the bounce in time. The bounce was stopped.",
                  [](SimulatedLogic&, Change with) { with([](Spec& s) { s.parts = 1000; }); }, false},
        NamedCase{"Logic wrote 2 files for one bounce.",
                  [](SimulatedLogic&, Change with) { with([](Spec& s) { s.files = 2; }); }, true},
        NamedCase{"after the bounce the track list is not the old one plus \"Bass clean\". Stopped \u2014 Logic's "
                  "Undo takes it back.",
                  [](SimulatedLogic&, Change with) {
                      with([](Spec& s) {
                          s.newTrackName = "Bass print";
                          s.leftOut = {"Name"};
                      });
                  },
                  true}));

// A writer that pauses with its progress still showing is waited for.
TEST_F(NamedBounceHostTest, APausingWriterIsWaitedFor) {
    with([](Spec& s) {
        s.pauseAfter = 1;
        s.pause = Seconds(20);
    });
    const auto [written, message] = bounceBass();
    ASSERT_TRUE(written) << message.value_or("");
    EXPECT_NEAR(StemVerifier::measureFile(*written, -70)->seconds, 2.0, 0.01) << "the whole bounce";
}

// Without a name field the new track is found by the name Logic gave it.
TEST_F(NamedBounceHostTest, WithoutANameFieldTheListDecides) {
    with([](Spec& s) {
        s.leftOut = {"Name"};
        s.newTrackName = "Bass clean";
    });
    const auto [written, message] = bounceBass();
    EXPECT_TRUE(written) << message.value_or("");
    EXPECT_FALSE(bounces.done().at(0).settings.contains("Name"));
}

}  // namespace
}  // namespace tavrel::test
