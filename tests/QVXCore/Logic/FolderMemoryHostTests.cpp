// Folder memory against the simulated Logic on a session longer than the
// screen, on the Linux user session (logind, here behind its reader): while
// the user is active logind cannot say how long ago the last input was, so
// the memory rests on Logic's undo title and on every change of ours
// forgetting it.

#include "LogicMenuTestTrees.h"
#include "SimulatedLogicTest.h"

#include "Platform/Session/LogindUserSession.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/RenameSession.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Naming/TrackColors.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;

constexpr const char* project = "/Music/Song.logicx";

// 42 tracks, a dozen on screen: 1 Intro, 2 Drums [3 Kick, 4 Snare, 5 Hat],
// 6 Bass, 7 Keys [8 Piano, 9 Organ], 10 ... 42 Pad 1 ... 33; both stacks shut.
class FolderMemoryHostTest : public SimulatedLogicTest {
protected:
    FolderMemoryHostTest() {
        RenameExecutor::resetDefaultTrackListForTests();
        // An active desktop session: logind answers, but not how long ago the last input was.
        platform::setUserSession(std::make_shared<platform::LogindUserSession>(
            [] { return platform::LogindSessionState{false, 0, 0, false}; }));
        logic.attach(*workspace);
        logic.addTrack("Intro");
        logic.addStack("Drums", {"Kick", "Snare", "Hat"});
        logic.addTrack("Bass");
        logic.addStack("Keys", {"Piano", "Organ"});
        for (int n = 1; n <= 33; ++n) logic.addTrack("Pad " + std::to_string(n));
        logic.setVisibleRows(12);
        SimulatedLogic::ColourWindow window;
        for (int colour : TrackColors::table(DAWKind::logic)) window.palette.push_back(static_cast<uint32_t>(colour));
        logic.setColourWindow(std::move(window));
        logic.setProjectName("Song");
        logic.install();
    }
    ~FolderMemoryHostTest() override {
        logic.quit();
        platform::resetUserSession();
    }

    // A read that opens stacks and keeps the project's book.
    TrackListReader::Result read() {
        AXTrackListSurface surface(logic.pid());
        return TrackListReader::read(surface, true, false, TrackListReader::Limits{}, std::string(project));
    }

    static std::string nameOf(const TrackListReader::Result& result, int number) {
        const auto row = std::ranges::find(result.rows, number, &ListRow::number);
        return row == result.rows.end() ? "" : row->name;
    }

    ScopedWorkspace workspace;
};

TEST_F(FolderMemoryHostTest, TheMemoryRecallsOnTheLinuxSessionAndIsForgottenAfterAChangeInsideAStack) {
    ASSERT_FALSE(platform::userSession().secondsSinceLastInput()) << "idle time unknown";

    const auto first = read();
    ASSERT_TRUE(first.reachedEnd) << ::testing::PrintToString(first.problems);
    EXPECT_EQ(first.opened, (std::vector<int>{2, 7}));
    EXPECT_EQ(nameOf(first, 4), "Snare");
    ASSERT_TRUE(FolderMemory::peekBook(project));
    const int clicks = logic.toggleCount();

    // Nothing changed: the stacks come from the memory, not from clicks.
    const auto second = read();
    EXPECT_EQ(second.recalled, (std::vector<int>{2, 7}));
    EXPECT_TRUE(second.opened.empty());
    EXPECT_EQ(logic.toggleCount(), clicks);
    EXPECT_EQ(nameOf(second, 4), "Snare");

    struct Case {
        std::string name;
        std::function<void()> change;  // a change of ours to a track inside the Drums stack
        std::function<void(const TrackListReader::Result&)> check;
    };
    const std::vector<Case> cases{
        {"renaming Snare",
         [&] {
             const auto run = RenameSession{}.run({{4, "Snare", "Snare Top"}}, logic.pid(), "Song", nullptr);
             ASSERT_EQ(run.applied, 1) << run.summary();
         },
         [](const TrackListReader::Result& r) { EXPECT_EQ(nameOf(r, 4), "Snare Top"); }},
        {"colouring Kick",
         [&] {
             const int red = TrackColors::table(DAWKind::logic).at(1);
             const auto outcome = LogicTrackColor::colour({{3, "Kick", red}}, logic.pid());
             ASSERT_TRUE(outcome.isColoured()) << outcome.summary();
         },
         [&](const TrackListReader::Result& r) {
             EXPECT_EQ(nameOf(r, 3), "Kick");
             EXPECT_EQ(logic.trackColour(3), static_cast<uint32_t>(TrackColors::table(DAWKind::logic).at(1)));
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FolderMemory::peekBook(project)) << c.name;
        c.change();
        // Our own change shut the stack again and left Logic showing the
        // stack toggle's undo title, just as the book was written.
        EXPECT_FALSE(FolderMemory::peekBook(project)) << c.name;
        const int before = logic.toggleCount();
        const auto after = read();
        EXPECT_TRUE(after.recalled.empty()) << c.name;
        EXPECT_EQ(after.opened, (std::vector<int>{2, 7})) << c.name << ": the stacks are read again";
        EXPECT_GT(logic.toggleCount(), before) << c.name;
        c.check(after);
    }
}

}  // namespace
}  // namespace tavrel::test
