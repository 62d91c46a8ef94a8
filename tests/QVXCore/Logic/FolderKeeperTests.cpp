#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/FolderMemory.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/FolderStackSurface.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::StackListSurface;

class FolderKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { FolderKeeper::resetForTests(); }
    void TearDown() override {
        FolderKeeper::resetForTests();
        FolderMemory::forgetAll();
    }

    // Stacks 1, 3 and 5 (each with one member), all opened by earlier work.
    static StackListSurface openedList() {
        StackListSurface surface;
        surface.add("A", true).add("a", false, 1).add("B", true).add("b", false, 3).add("C", true).add("c", false, 5);
        return surface;
    }

    platform::ScopedManualClock clock;
};

TEST_F(FolderKeeperTest, NoteRecordsOnlyInsideAPeriod) {
    EXPECT_FALSE(FolderKeeper::note({5, 7}, true));
    EXPECT_EQ(FolderKeeper::state(), FolderKeeper::State{});
    EXPECT_FALSE(FolderKeeper::isActive());

    FolderKeeper::begin();
    EXPECT_TRUE(FolderKeeper::isActive());
    EXPECT_TRUE(FolderKeeper::note({5, 7}, false));
    EXPECT_TRUE(FolderKeeper::note({7, 9}, true));
    EXPECT_TRUE(FolderKeeper::note({}, false)) << "hidden tracks stay shown once noted";
    EXPECT_EQ(FolderKeeper::state(), (FolderKeeper::State{1, {5, 7, 9}, true}));
}

TEST_F(FolderKeeperTest, BeginForgetsTheFolderMemory) {
    FolderMemory::store("/p/A.logicx", "Undo Paste", {{"1|A|2-3", {ListRow(2, "a", false, std::nullopt, false)}}});
    FolderKeeper::begin();
    EXPECT_FALSE(FolderMemory::peekBook("/p/A.logicx"));
}

TEST_F(FolderKeeperTest, EndPutsBackLastFirstAndPeriodsNest) {
    auto surface = openedList();
    FolderKeeper::begin();
    FolderKeeper::begin();
    FolderKeeper::note({1, 5}, false);
    FolderKeeper::note({3}, true);

    FolderKeeper::end(surface);
    EXPECT_EQ(surface.clicks, (std::vector<int>{3, 5, 1}));
    EXPECT_EQ(surface.hiddenCalls, std::vector<bool>{false});
    EXPECT_EQ(FolderKeeper::state(), (FolderKeeper::State{1, {}, false}));
    EXPECT_TRUE(FolderKeeper::isActive());

    FolderKeeper::end(surface);
    EXPECT_EQ(surface.clicks.size(), 3u) << "nothing left to put back";
    EXPECT_EQ(surface.hiddenCalls.size(), 1u);
    FolderKeeper::end(surface);
    EXPECT_EQ(FolderKeeper::state().periods, 0) << "an unmatched end stays at 0";
    EXPECT_FALSE(FolderKeeper::isActive());
}

TEST_F(FolderKeeperTest, RestoringNowKeepsThePeriodOpen) {
    auto surface = openedList();
    FolderKeeper::begin();
    FolderKeeper::note({1, 3}, true);
    EXPECT_EQ(FolderKeeper::restoreNow(surface), 2);
    EXPECT_EQ(surface.clicks, (std::vector<int>{3, 1}));
    EXPECT_EQ(surface.hiddenCalls, std::vector<bool>{false});
    EXPECT_EQ(FolderKeeper::state(), (FolderKeeper::State{1, {}, false}));
    EXPECT_TRUE(FolderKeeper::note({5}, false)) << "later drives still leave their stacks to the period";
}

}  // namespace
}  // namespace tavrel
