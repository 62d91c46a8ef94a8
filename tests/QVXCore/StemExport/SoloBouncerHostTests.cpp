// Stems by soloing tracks by name in the simulated Logic: the refusals that
// come before any bounce, blank stems set aside, shorter stems padded, Esc,
// and the solos and stacks put back on every way out.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/SimulatedBounces.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "Platform/Audio/AudioFile.h"
#include "QVXCore/StemExport/SoloBouncer.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace tavrel::test {
namespace {

class SoloBouncerTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        logic.attach(*workspace);
        logic.setProjectName("Song");
        (void)logic.masterBounce();
    }
    void TearDown() override {
        logic.quit();
        platform::resetPasteboard();
    }
    SoloBouncer::Result run(const std::vector<std::string>& names) {
        DriveStop::Drive drive;
        return SoloBouncer::bounce(names, MasterSpec::standard(), logic.pid(), dir.path() / "Stems", 48000);
    }
    // Quiet tones, so no sum clips.
    platform::SimulatedTrack track(const std::string& name, double seconds = 2, double peak = 0.3) {
        auto t = logic.addTrack(name);
        logic.bounces().setSignal(t, {.frequency = 110, .peak = peak, .seconds = seconds});
        return t;
    }
    // No track of the session is soloed and no stack is open.
    void expectPutBack(int tracks) {
        EXPECT_TRUE(logic.soloedTracks().empty()) << ::testing::PrintToString(logic.soloedTracks());
        for (int number = 1; number <= tracks; ++number) EXPECT_FALSE(logic.stackOpen(number)) << number;
    }
    std::filesystem::path stems() const { return dir.path() / "Stems"; }
    std::filesystem::path blank() const { return stems() / "_blank stems (not delivered)"; }

    ScopedWorkspace workspace;
    TempDir dir;
};

const StemCheck* checkNamed(const SoloBouncer::Result& result, std::string_view name) {
    const auto it = std::ranges::find(result.checks, name, &StemCheck::name);
    return it == result.checks.end() ? nullptr : &*it;
}

TEST_F(SoloBouncerTest, ATrackAlreadySoloedStopsEverythingFirst) {
    logic.addTrack("Kick");
    logic.addTrack("Pad").soloed();
    logic.install();
    const auto result = run({"Kick"});
    EXPECT_EQ(result.failure, "\"Pad\" is already soloed. Take its solo off first, so each stem is only itself.");
    EXPECT_TRUE(result.bounced.empty());
    EXPECT_TRUE(logic.masterBounce().done().empty());
}

TEST_F(SoloBouncerTest, ANameTwiceInTheListCannotBeSoloed) {
    logic.addTrack("Vox");
    logic.addTrack("Vox");
    logic.install();
    const auto result = run({"Vox"});
    EXPECT_EQ(result.failure, "\"Vox\" is in Logic's track list 2 times, so it cannot be soloed by name.");
    EXPECT_EQ(run({"Ghost"}).failure, "\"Ghost\" is not in Logic's track list, so it cannot be soloed by name.");
}

TEST_F(SoloBouncerTest, NoNamesBounceNothingAndPassTheCount) {
    logic.addTrack("Kick");
    logic.install();
    const auto result = run({});
    EXPECT_EQ(result.failure, std::nullopt);
    ASSERT_EQ(result.checks.size(), 1u);
    EXPECT_EQ(result.checks[0].name, "Every stem was bounced");
    EXPECT_EQ(result.checks[0].detail, "0 of 0");
    EXPECT_TRUE(result.checks[0].passed);
}

TEST_F(SoloBouncerTest, FourOfFiveBouncedAndTheSilentOneSetAside) {
    for (const auto* name : {"Kick", "Snare", "Bass", "Keys"}) track(name);
    track("Room", 2, 0);  // fails nothing but "Not silent"
    logic.install();
    const auto result = run({"Kick", "Snare", "Room", "Bass", "Keys"});
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.details);
    EXPECT_EQ(result.bounced, (std::vector<std::string>{"Kick", "Snare", "Bass", "Keys"}));
    EXPECT_EQ(result.blank, std::vector<std::string>{"Room"});
    EXPECT_TRUE(std::filesystem::exists(blank() / "Room.wav"));
    EXPECT_FALSE(std::filesystem::exists(stems() / "Room.wav"));
    ASSERT_EQ(result.files.size(), 4u);
    EXPECT_EQ(result.files[2], stems() / "Bass.wav");
    const auto* every = checkNamed(result, "Every stem was bounced");
    ASSERT_NE(every, nullptr);
    EXPECT_TRUE(every->passed);
    EXPECT_EQ(every->detail, "4 of 5; blank, set aside: Room");
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(logic.masterBounce().done().size(), 5u);
    expectPutBack(5);
}

TEST_F(SoloBouncerTest, AShorterStemIsPaddedToTheLongest) {
    track("Kick", 10.0);
    track("Pad", 10.5);
    logic.install();
    const auto result = run({"Kick", "Pad"});
    ASSERT_EQ(result.failure, std::nullopt) << ::testing::PrintToString(result.details);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_EQ(result.details,
              std::vector<std::string>{"given silence at the end to the longest stem's length: Kick.wav"});
    const auto kick = platform::AudioFile::open(stems() / "Kick.wav");
    const auto pad = platform::AudioFile::open(stems() / "Pad.wav");
    ASSERT_TRUE(kick && pad);
    EXPECT_EQ(pad->length(), 504000);
    EXPECT_EQ(kick->length(), pad->length());
    const auto* aligned = checkNamed(result, "All files the same length (aligned)");
    ASSERT_NE(aligned, nullptr);
    EXPECT_TRUE(aligned->passed);
    EXPECT_EQ(aligned->detail, "every file");
    expectPutBack(2);
}

TEST_F(SoloBouncerTest, EscInTheThirdBounceStopsTheRunAndPutsEverythingBack) {
    auto drums = logic.addStack("Drums", {});
    for (const auto* name : {"Kick", "Snare", "Hat"}) {
        auto member = drums.addTrack(name);
        logic.bounces().setSignal(member, {.frequency = 110, .peak = 0.3});
    }
    track("Bass");
    logic.install();
    auto master = logic.masterBounce();
    // Esc once the third bounce has started.
    std::function<void()> watch = [&] {
        if (master.done().size() == 2 && master.running()) {
            DriveStop::press();
            return;
        }
        clock->schedule(platform::Seconds(0.1), watch);
    };
    clock->schedule(platform::Seconds(0.1), watch);
    const auto result = run({"Kick", "Snare", "Hat", "Bass"});
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->starts_with("\"Hat\": ")) << *result.failure;
    EXPECT_NE(result.failure->find("Stopped: you pressed Esc."), std::string::npos) << *result.failure;
    EXPECT_EQ(result.bounced, (std::vector<std::string>{"Kick", "Snare"}));
    EXPECT_EQ(checkNamed(result, "Every stem was bounced"), nullptr);
    EXPECT_EQ(master.done().size(), 2u);
    EXPECT_EQ(logic.bounceStops(), 1);
    EXPECT_GE(logic.toggleCount(), 2) << "the stack was opened to reach its tracks, then shut";
    expectPutBack(5);
}

TEST_F(SoloBouncerTest, EscTakesOffASoloWhoseTrackMovedDuringTheBounce) {
    for (int n = 1; n <= 30; ++n) track(fmt::format("T{}", n), 1);
    logic.setVisibleRows(8);
    logic.install();
    auto master = logic.masterBounce();
    // While "T25" bounces, twenty tracks arrive above it, so its number no
    // longer finds it, and then Esc.
    std::function<void()> watch = [&] {
        if (master.running()) {
            for (int n = 1; n <= 20; ++n) logic.insertTrack(1, fmt::format("New {}", n));
            DriveStop::press();
            return;
        }
        clock->schedule(platform::Seconds(0.1), watch);
    };
    clock->schedule(platform::Seconds(0.1), watch);
    const auto result = run({"T25"});
    ASSERT_TRUE(result.failure);
    EXPECT_NE(result.failure->find("Stopped: you pressed Esc."), std::string::npos) << *result.failure;
    EXPECT_EQ(logic.trackName(45), "T25");
    EXPECT_TRUE(logic.soloedTracks().empty()) << ::testing::PrintToString(logic.soloedTracks());
}

TEST_F(SoloBouncerTest, EscWhileASoloIsBeingSearchedForIsReportedAsTheStop) {
    track("Kick");
    for (int n = 1; n <= 30; ++n) track(fmt::format("T{}", n), 1);
    logic.setVisibleRows(8);
    logic.install();
    auto master = logic.masterBounce();
    // While Kick bounces, tracks arrive below it, so T25's number no longer
    // finds it and it is searched for by name; Esc comes as the list moves.
    std::function<void()> watch = [&] {
        if (master.running()) {
            for (int n = 1; n <= 20; ++n) logic.insertTrack(2, fmt::format("New {}", n));
            return;
        }
        clock->schedule(platform::Seconds(0.1), watch);
    };
    clock->schedule(platform::Seconds(0.1), watch);
    logic.onScroll([&] {
        if (master.done().size() == 1) DriveStop::press();
    });
    const auto result = run({"Kick", "T25"});
    EXPECT_EQ(result.failure, std::string(DriveStop::message));
    EXPECT_EQ(result.bounced, std::vector<std::string>{"Kick"});
    EXPECT_EQ(master.done().size(), 1u);
    EXPECT_TRUE(logic.soloedTracks().empty()) << ::testing::PrintToString(logic.soloedTracks());
}

TEST_F(SoloBouncerTest, ASoloThatWillNotStayStopsTheRunWithItsReason) {
    track("Kick");
    track("Pad").soloWillNotStay();
    track("Bass");
    logic.install();
    const auto result = run({"Kick", "Pad", "Bass"});
    EXPECT_EQ(result.failure, "\"Pad\" could not be soloed: its Solo button reads 0.0 after being pressed.");
    EXPECT_EQ(result.bounced, std::vector<std::string>{"Kick"});
    EXPECT_EQ(logic.masterBounce().done().size(), 1u);
    expectPutBack(3);
}

TEST_F(SoloBouncerTest, AFailedBounceStopsWithItsReadBackAndTheSoloOff) {
    track("Kick");
    track("Bass");
    logic.install();
    auto master = logic.masterBounce();
    master.setSpec({.writes = false});
    const auto result = run({"Kick", "Bass"});
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->starts_with("\"Kick\": ")) << *result.failure;
    EXPECT_TRUE(result.bounced.empty());
    ASSERT_FALSE(result.details.empty());
    EXPECT_LE(result.details.size(), 16u);
    for (const auto& line : result.details) EXPECT_TRUE(line.starts_with("Kick \u00B7 ")) << line;
    EXPECT_EQ(checkNamed(result, "Every stem was bounced"), nullptr);
    expectPutBack(2);
}

}  // namespace
}  // namespace tavrel::test
