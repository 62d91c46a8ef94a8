#include "QVXCore/Organise/LiveTrackMover.h"
#include "QVXCore/Organise/TrackOrderRun.h"

#include "QVXCore/Live/ScriptHost.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using test::ScriptHost;

TEST(LiveTrackMoverNames, NumberedNamesReadPlain) {
    const struct {
        std::string name, plain;
    } cases[] = {
        {"12 Kick", "Kick"}, {"Kick 12", "Kick 12"}, {"12Kick", "12Kick"},
        {"12  Kick", " Kick"}, {"7 8 Hat", "8 Hat"}, {"12 ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LiveTrackMover::plainName(c.name), c.plain) << c.name;
}

// Order runs on Live: our script on the stub of Live lists the set and takes
// show_track and undo; the simulated Live's window shows a title bar per
// track, four at a time, and moves a dropped track in the stub's set.
class LiveOrderHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        setWorkspace(workspace);
        setWindowServer(windows);
        setEventPoster(events);
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        host.emplace();
        ASSERT_TRUE(host->ready()) << host->problem();
        live.emplace(*ax, *windows, *events);
        live->setSession({
            .tracks = [this] { return tracks(); },
            .selected = [this]() -> std::optional<std::size_t> {
                const auto state = host->state();
                std::size_t i = 0;
                for (const auto& entry : state["tracks"]) {
                    if (entry["name"] == state["selected_track"]) return i;
                    ++i;
                }
                return std::nullopt;
            },
            .move = [this](std::size_t index, std::optional<std::size_t> before) {
                host->moveTrack(static_cast<int>(index),
                                before ? std::optional<int>(static_cast<int>(*before)) : std::nullopt);
            },
        });
        live->setLayout({.visibleRows = 4});
        live->attach(*workspace);
        live->install();
    }
    void TearDown() override {
        if (live) live->quit();
        resetEventPoster();
        resetWindowServer();
        resetWorkspace();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
    }

    // The stub's set as Live's window shows it: members of folded groups hidden.
    std::vector<SimulatedLive::Track> tracks() {
        const auto state = host->state();
        std::map<std::string, bool> folded;
        for (const auto& entry : state["tracks"]) folded[entry["name"].get<std::string>()] = entry["fold_state"] == true;
        std::vector<SimulatedLive::Track> out;
        for (const auto& entry : state["tracks"]) {
            const bool inFolded = entry["group"].is_string() && folded[entry["group"].get<std::string>()];
            out.push_back({entry["name"].get<std::string>(), !inFolded});
        }
        return out;
    }

    std::vector<std::string> topLevel() {
        std::vector<std::string> names;
        const auto state = host->state();
        for (const auto& entry : state["tracks"])
            if (!entry["group"].is_string()) names.push_back(entry["name"].get<std::string>());
        return names;
    }

    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryWindowServer> windows = std::make_shared<MemoryWindowServer>();
    std::shared_ptr<RecordingEventPoster> events = std::make_shared<RecordingEventPoster>();
    std::optional<ScriptHost> host;
    std::optional<SimulatedLive> live;
};

TEST_F(LiveOrderHostTest, SixTracksWithANumberedNameAndOneOffScreen) {
    // Drums (a folded group with Kick and Snare), Bass, Vox, Empty, Blank and
    // "12 Kick": six title bars, four showing, Bass selected.
    ASSERT_TRUE(host->addTrack("12 Kick"));
    live->refresh();
    ASSERT_FALSE(live->titleBarFrame(7)) << "12 Kick starts off screen";

    auto mover = LiveTrackMover::make(std::nullopt, host->folder());
    ASSERT_TRUE(mover);
    const auto names = mover->readNames();
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(*names, (std::vector<std::string>{"Drums", "Bass", "Vox", "Empty", "Blank", "Kick"}));

    // Kick by kind goes up to the drums, from where it cannot be seen to a
    // place that then cannot be seen.
    const std::vector<std::string> wanted{"Drums", "Kick", "Bass", "Vox", "Empty", "Blank"};
    const auto outcome = TrackOrderRun::run(*mover, wanted);
    EXPECT_EQ(outcome.summary(), "Put in order: 1 track(s) moved.");
    EXPECT_EQ(outcome.finalOrder, wanted);
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Drums", "12 Kick", "Bass", "Vox", "Empty", "Blank"}));
    EXPECT_EQ(host->state()["selected_track"], "12 Kick") << "brought into view through show_track";
    EXPECT_EQ(live->drops(), 2) << "first dragged to the top edge of what shows, then into its place";

    // The bridge's undo takes the last drop back: the track is where the
    // drag to the edge left it.
    EXPECT_TRUE(mover->undoLast());
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Drums", "Bass", "12 Kick", "Vox", "Empty", "Blank"}));
}

TEST_F(LiveOrderHostTest, PlainNamesMustBeAskedFor) {
    ASSERT_TRUE(host->addTrack("12 Kick"));
    auto mover = LiveTrackMover::make(std::nullopt, host->folder());
    ASSERT_TRUE(mover);
    const auto outcome = TrackOrderRun::run(*mover, {"12 Kick", "Drums", "Bass", "Vox", "Empty", "Blank"});
    EXPECT_EQ(outcome.problem, "the tracks in Live changed since they were read. Read the session again.");
}

TEST(LiveTrackMoverMaking, NoMoverWithoutLive) {
    auto workspace = std::make_shared<MemoryWorkspace>();
    setWorkspace(workspace);
    EXPECT_EQ(LiveTrackMover::make(), nullptr);
    workspace->add({77, "com.ableton.live.suite", {}, {}, {}, false, false});
    const auto mover = LiveTrackMover::make(12345);
    ASSERT_TRUE(mover);
    EXPECT_EQ(mover->pid(), 77);
    resetWorkspace();
}

}  // namespace
}  // namespace tavrel
