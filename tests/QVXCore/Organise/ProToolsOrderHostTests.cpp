#include "QVXCore/Organise/ProToolsTrackMover.h"
#include "QVXCore/Organise/TrackOrderRun.h"

#include "QVXCore/ProTools/ProToolsSimFixture.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>

namespace tavrel {
namespace {

using namespace platform;

// Order runs on the simulated Pro Tools: the track list over gRPC, the Mix
// window's strips dragged by their name buttons, a dozen strips showing.
class ProToolsOrderHostTest : public test::ProToolsSimTest {
protected:
    void SetUp() override {
        ProToolsSimTest::SetUp();
        UserActivity::resetForTests();
        setEventPoster(events);
        setWindowServer(server);
    }
    void TearDown() override {
        resetWindowServer();
        resetEventPoster();
        UserActivity::resetForTests();
        ProToolsSimTest::TearDown();
    }

    std::vector<std::string> sessionOrder() const {
        std::vector<std::string> names;
        for (const auto& track : pt_.state().tracks) names.push_back(track.name);
        return names;
    }

    ScopedMemoryAccessibility ax;
    std::shared_ptr<MemoryWindowServer> server = std::make_shared<MemoryWindowServer>();
    std::shared_ptr<RecordingEventPoster> events = std::make_shared<RecordingEventPoster>();
};

TEST_F(ProToolsOrderHostTest, SixTracksWithTheMixWindowClosedAtFirst) {
    auto pro = connect();
    ASSERT_TRUE(pro);
    for (const auto* name : {"Vox", "Bass", "Kick", "Pad", "Keys", "Gtr"}) addTrack(name);
    SimulatedProToolsWindows windows(pt_, *ax);
    windows.showMixWindow(false);
    windows.showOnScreen(*server, *events);
    workspace_->activate(0);

    auto mover = ProToolsTrackMover::make(pro);
    ASSERT_TRUE(mover);
    const std::vector<std::string> wanted{"Kick", "Bass", "Gtr", "Keys", "Pad", "Vox"};
    const auto outcome = TrackOrderRun::run(*mover, wanted);
    EXPECT_TRUE(outcome.isComplete()) << outcome.summary();
    EXPECT_EQ(outcome.finalOrder, wanted);
    EXPECT_EQ(sessionOrder(), wanted);
    EXPECT_EQ(windows.stripMoves(), outcome.planned);
    EXPECT_FALSE(mover->undoLast());
}

TEST_F(ProToolsOrderHostTest, StripsOffScreenAreDraggedToTheEdgeUntilTheirPlaceShows) {
    auto pro = connect();
    ASSERT_TRUE(pro);
    std::vector<std::string> names;
    for (int n = 1; n <= 42; ++n) addTrack(names.emplace_back(fmt::format("T{:02}", n)));
    SimulatedProToolsWindows windows(pt_, *ax);
    windows.showOnScreen(*server, *events);

    auto mover = ProToolsTrackMover::make(pro);
    ASSERT_TRUE(mover);
    auto wanted = names;
    std::ranges::shuffle(wanted, std::mt19937(5));
    const auto outcome = TrackOrderRun::run(*mover, wanted);
    EXPECT_TRUE(outcome.isComplete()) << outcome.summary();
    EXPECT_EQ(sessionOrder(), wanted);
    EXPECT_GT(windows.stripMoves(), outcome.planned) << "steps to the edge of the window";
}

TEST_F(ProToolsOrderHostTest, NoMoverWithoutProTools) {
    EXPECT_EQ(ProToolsTrackMover::make(nullptr), nullptr);
}

}  // namespace
}  // namespace tavrel
