// Stack tests, waits and bringing tracks into view.

#include "QVXCore/Logic/TrackListReader.h"

#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "TrackListReaderSessions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Reader = TrackListReader;

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

class TrackListReaderViewTest : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
};

// Stack tests

TEST(TrackListReaderStacks, ShutStackTests) {
    struct Case {
        const char* what;
        std::vector<ListRow> rows;
        std::size_t index;
        bool shut;
    };
    auto unknown = [](std::vector<ListRow> rows, std::size_t i) {
        rows[i].folderOpen.reset();
        return rows;
    };
    auto notAStack = rowsOf({1, 2, 5});
    notAStack[0].folderOpen = false;  // set by hand; still not a stack
    const std::vector<Case> cases = {
        {"a stack that reads shut", rowsOf({1, 2, 3}, {2}), 1, true},
        {"a stack that reads open", rowsOf({1, 2, 3}, {}, {2}), 1, false},
        {"unknown, and its first member follows", unknown(rowsOf({1, 2, 3}, {2}), 1), 1, false},
        {"unknown, and numbers are skipped after it", unknown(rowsOf({1, 2, 6}, {2}), 1), 1, true},
        {"unknown, and it is the last row", unknown(rowsOf({1, 2}, {2}), 1), 1, true},
        {"not a stack, whatever its state", notAStack, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Reader::isShutStack(c.rows[c.index], c.rows), c.shut) << c.what;
}

TEST(TrackListReaderStacks, NextNumber) {
    const auto rows = rowsOf({1, 4, 9});
    EXPECT_EQ(Reader::nextNumber(4, rows), 9);
    EXPECT_FALSE(Reader::nextNumber(9, rows).has_value());
    EXPECT_FALSE(Reader::nextNumber(5, rows).has_value());
}

TEST(TrackListReaderStacks, PageStride) {
    auto rows = [](int on, int below) {
        std::vector<ListRow> r;
        for (int i = 0; i < on + below; ++i) r.emplace_back(i + 1, "T", false, std::nullopt, i < on);
        return r;
    };
    EXPECT_EQ(Reader::pageStride(rows(10, 0), false), 1) << "all on screen";
    EXPECT_EQ(Reader::pageStride(rows(10, 15), false), 1);
    EXPECT_EQ(Reader::pageStride(rows(10, 30), false), 3);
    EXPECT_EQ(Reader::pageStride(rows(10, 200), false), 8);
    auto withStack = rows(10, 30);
    withStack[12] = ListRow(13, "S", true, false, false);
    EXPECT_EQ(Reader::pageStride(withStack, true), 1) << "a shut stack below the screen comes next";
    EXPECT_EQ(Reader::pageStride(withStack, true, [](int n) { return n == 13; }), 3) << "unless handled";
    EXPECT_EQ(Reader::pageStride(withStack, false), 3);
}

TEST(TrackListReaderStacks, MissingRangesAcceptGapsBehindShutStacks) {
    std::map<int, ListRow> seen;
    for (const auto& r : rowsOf({1, 2, 5, 6, 9}, {2})) seen.emplace(r.number, r);
    const std::vector<int> order{1, 2, 5, 6, 9};
    EXPECT_THAT(Reader::missingRanges(order, seen), ElementsAre(std::pair{7, 8}));
}

TEST_F(TrackListReaderViewTest, WaitingForAStackPollsTwentyFiveTimesInTwoSeconds) {
    auto tracks = plainSession(10);
    makeStack(tracks, 2, 3, 4, false);
    MemoryTrackListSurface surface(tracks);
    surface.stuck.insert(2);
    const auto start = clock->monotonicNow();
    const int readsBefore = surface.reads;

    Reader::waitForStackState(2, true, 2.0, surface);

    EXPECT_NEAR(secondsSince(start), 2.0, 1e-9);
    EXPECT_EQ(surface.reads - readsBefore, 26) << "25 polls and the final read";
}

TEST_F(TrackListReaderViewTest, WaitingEndsAsSoonAsTheStackReadsOpen) {
    auto tracks = plainSession(10);
    makeStack(tracks, 2, 3, 4, false);
    MemoryTrackListSurface::Options slow;
    slow.clickSettleSeconds = 0.3;
    MemoryTrackListSurface surface(tracks, slow);
    const auto start = clock->monotonicNow();
    ASSERT_TRUE(surface.toggleFolder(2));

    const auto rows = Reader::waitForStackState(2, true, 2.0, surface);

    EXPECT_NEAR(secondsSince(start), 0.32, 1e-9) << "four polls of 0.08 s";
    EXPECT_EQ(rows[2].number, 3);
}

TEST_F(TrackListReaderViewTest, TheUndoTitleIsReadTenTimesAtMost) {
    ScriptedSurface surface;
    surface.title = "Undo Paste";
    const auto start = clock->monotonicNow();
    EXPECT_FALSE(Reader::waitForUndoTitle(surface).has_value());
    EXPECT_NEAR(secondsSince(start), 9 * 0.15, 1e-9);

    surface.title = std::string(Reader::stackUndoTitle);
    EXPECT_EQ(Reader::waitForUndoTitle(surface), Reader::stackUndoTitle);
}

TEST_F(TrackListReaderViewTest, ShuttingNothingTouchesNothing) {
    ScriptedSurface surface;
    EXPECT_THAT(Reader::shutStacks({}, surface), IsEmpty());
    EXPECT_EQ(surface.calls, 0);
}

TEST_F(TrackListReaderViewTest, ShuttingGoesFromTheLastStackToTheFirst) {
    auto tracks = plainSession(60);
    makeStack(tracks, 5, 6, 9, true);
    makeStack(tracks, 7, 8, 9, true);
    makeStack(tracks, 50, 51, 52, true);
    MemoryTrackListSurface surface(tracks, BigSession::options());
    surface.stuck.insert(50);

    EXPECT_THAT(Reader::shutStacks({5, 7, 50}, surface), ElementsAre(50));
    EXPECT_THAT(surface.clicks, ElementsAre(50, 7, 5));
    EXPECT_FALSE(surface.stackStates().at(5));
    EXPECT_FALSE(surface.stackStates().at(7));
}

// Bringing a track into view

std::vector<MemoryTrack> withStackAt(int count, int stack, int first, int last) {
    auto tracks = plainSession(count);
    makeStack(tracks, stack, first, last, false);
    return tracks;
}

TEST_F(TrackListReaderViewTest, ATrackAlreadyOnScreenNeedsOneReadAndNoMove) {
    MemoryTrackListSurface surface(plainSession(100), BigSession::options());
    EXPECT_TRUE(Reader::scrollToTrack(5, surface));
    EXPECT_EQ(surface.reads, 1);
    EXPECT_EQ(surface.pageMoves, 0);
}

TEST_F(TrackListReaderViewTest, PagesBothWaysToATrack) {
    MemoryTrackListSurface surface(plainSession(300), BigSession::options());
    EXPECT_TRUE(Reader::scrollToTrack(250, surface));
    EXPECT_TRUE(Reader::scrollToTrack(3, surface));
    EXPECT_EQ(surface.screenNumbers().front(), 1);
}

TEST_F(TrackListReaderViewTest, ATrackHiddenInAShutStackIsNotReachedWithoutLeaveToOpen) {
    MemoryTrackListSurface surface(withStackAt(40, 5, 6, 9), BigSession::options());
    EXPECT_FALSE(Reader::scrollToTrack(7, surface));
    EXPECT_EQ(surface.pageMoves, 0);
    EXPECT_TRUE(surface.clicks.empty());
}

TEST_F(TrackListReaderViewTest, TheEnclosingStackIsOpenedAndReported) {
    auto tracks = withStackAt(100, 5, 6, 20);
    makeStack(tracks, 10, 11, 14, false);
    MemoryTrackListSurface surface(tracks, BigSession::options());
    std::vector<int> told;

    EXPECT_TRUE(Reader::scrollToTrack(12, surface, [&](int s) { told.push_back(s); }));
    EXPECT_THAT(told, ElementsAre(5, 10));

    MemoryTrackListSurface stuck(withStackAt(40, 5, 6, 9), BigSession::options());
    stuck.stuck.insert(5);
    told.clear();
    EXPECT_FALSE(Reader::scrollToTrack(7, stuck, [&](int s) { told.push_back(s); }));
    EXPECT_THAT(told, IsEmpty());
}

TEST_F(TrackListReaderViewTest, AShutStackAtTheVisibleEndOfTheListIsOpenedForATrackBeyondIt) {
    MemoryTrackListSurface surface(withStackAt(30, 27, 28, 30), BigSession::options());
    ASSERT_TRUE(surface.showFromTrack(27));
    std::vector<int> told;
    EXPECT_TRUE(Reader::scrollToTrack(29, surface, [&](int s) { told.push_back(s); }));
    EXPECT_THAT(told, ElementsAre(27));
}

TEST_F(TrackListReaderViewTest, ANumberBeyondTheEndOfAVisibleListIsNotFound) {
    MemoryTrackListSurface surface(plainSession(30), BigSession::options());
    EXPECT_FALSE(Reader::scrollToTrack(31, surface, [](int) {}));
    EXPECT_TRUE(surface.clicks.empty());
}

TEST_F(TrackListReaderViewTest, TheFourthChangeOfDirectionEndsTheSearch) {
    ScriptedSurface surface;
    bool high = true;
    surface.rows = [&] { return high ? rowsOf({60, 61, 62}) : rowsOf({30, 31, 32}); };
    surface.onPage = [&](PageDirection) {
        high = !high;
        return true;
    };
    EXPECT_FALSE(Reader::scrollToTrack(50, surface));
    EXPECT_EQ(surface.pages, 4) << "three reversals tolerated";
}

TEST_F(TrackListReaderViewTest, NoStepsAllowedMeansNoSearch) {
    ScriptedSurface surface;
    EXPECT_FALSE(Reader::scrollToTrack(1, surface, {}, 0));
    EXPECT_EQ(surface.calls, 0);
}

TEST_F(TrackListReaderViewTest, ANamedTrackIsFoundByItsNameWhenTheNumberIsWrong) {
    auto tracks = plainSession(80);
    at(tracks, 70).name = "Lead Vox";
    MemoryTrackListSurface surface(tracks, BigSession::options());
    EXPECT_TRUE(Reader::scrollToNamedTrack("Lead Vox", 3, surface));
    EXPECT_TRUE(surface.showFromTrack(1));
    EXPECT_TRUE(Reader::scrollToNamedTrack("Lead Vox", 70, surface));

    at(tracks, 20).name = "Lead Vox";
    MemoryTrackListSurface twice(tracks, BigSession::options());
    EXPECT_FALSE(Reader::scrollToNamedTrack("Lead Vox", 3, twice));
}

TEST_F(TrackListReaderViewTest, BringIntoViewPagesUntilEveryNumberIsHeld) {
    ScriptedSurface untouched;
    EXPECT_TRUE(Reader::bringIntoView({}, untouched));
    EXPECT_EQ(untouched.calls, 0);

    MemoryTrackListSurface surface(plainSession(200), BigSession::options());
    EXPECT_TRUE(Reader::bringIntoView({100, 130}, surface));
    const auto rows = surface.readRows();
    auto held = [&](int n) {
        return std::any_of(rows.begin(), rows.end(), [&](const ListRow& r) { return r.number == n; });
    };
    EXPECT_TRUE(held(100));
    EXPECT_TRUE(held(130));
    EXPECT_FALSE(Reader::bringIntoView({5, 190}, surface)) << "more than Logic holds at once";
}

TEST(TrackListReaderNames, OnlyUniqueNamesAreNumbered) {
    auto rows = rowsOf({1, 2, 3, 4, 5});
    rows[0].name = "Kick";
    rows[1].name = "kick";
    rows[2].name = "Snare";
    rows[3].name = "Snare";
    rows[4].name = "Snare ";
    EXPECT_EQ(Reader::numbersByUniqueName(rows), (std::map<std::string, int>{{"Kick", 1}, {"kick", 2}, {"Snare ", 5}}));
}

}  // namespace
}  // namespace tavrel::test
