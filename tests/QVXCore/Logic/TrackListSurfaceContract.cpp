#include "TrackListSurfaceContract.h"

#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace tavrel::test {

std::vector<SurfaceScenario::Track> plainTracks(int count) {
    std::vector<SurfaceScenario::Track> tracks;
    for (int n = 1; n <= count; ++n) {
        SurfaceScenario::Track t;
        t.number = n;
        t.name = "Track " + std::to_string(n);
        tracks.push_back(std::move(t));
    }
    return tracks;
}

void TrackListSurfaceContract::SetUp() { Stopwatch::reset(); }

namespace {

std::vector<int> numbers(const std::vector<ListRow>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.number);
    return out;
}

const ListRow* rowFor(const std::vector<ListRow>& rows, int number) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const ListRow& r) { return r.number == number; });
    return it == rows.end() ? nullptr : &*it;
}

// A click's effect may take a moment to show; callers poll as the reader does.
template <typename Test>
std::vector<ListRow> pollUntil(TrackListSurface& surface, Test test) {
    auto rows = surface.readRows();
    for (int i = 0; i < 25 && !test(rows); ++i) {
        surface.pause(0.08);
        rows = surface.readRows();
    }
    return rows;
}

// Tracks 1-2, stack 3 (shut) holding 4-6, tracks 7-40.
SurfaceScenario withShutStack() {
    SurfaceScenario s;
    s.tracks = plainTracks(40);
    s.tracks[2].name = "Drums";
    s.tracks[2].isFolder = true;
    for (int n = 4; n <= 6; ++n) s.tracks[static_cast<std::size_t>(n - 1)].parent = 3;
    return s;
}

}  // namespace

// The row record

TEST(ListRow, ARowThatIsNotAStackNeverCarriesADisclosureState) {
    ListRow plain(4, "Bass", false, true, true);
    EXPECT_FALSE(plain.folderOpen.has_value());
    ListRow stack(3, "Drums", true, false, true);
    EXPECT_EQ(stack.folderOpen, false);
    EXPECT_FALSE(stack.color.has_value());
}

TEST(ListRow, AnAbsentOptionalIsNotEqualToFalse) {
    ListRow a(1, "Kick", false, std::nullopt, true, std::nullopt);
    ListRow b(1, "Kick", false, std::nullopt, true, false);
    EXPECT_NE(a, b);
    b.muted.reset();
    EXPECT_EQ(a, b);
    b.color = 0x112233;
    EXPECT_NE(a, b);
}

TEST(ListRow, PageDirectionsAreHashable) {
    std::unordered_set<PageDirection> directions{PageDirection::up, PageDirection::down, PageDirection::up};
    EXPECT_EQ(directions.size(), 2u);
}

// The contract

TEST_P(TrackListSurfaceContract, ReadsTheHeldRowsInListOrderFromTheTop) {
    SurfaceScenario scenario;
    scenario.tracks = plainTracks(40);
    auto sut = make(scenario);
    auto& surface = sut->surface();

    const auto rows = surface.readRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().number, 1);
    EXPECT_TRUE(rows.front().onScreen);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.number < b.number; }));
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].number, rows[i].number);
    for (const auto& row : rows) {
        EXPECT_EQ(row.name, "Track " + std::to_string(row.number));
        EXPECT_FALSE(row.isFolder);
        EXPECT_FALSE(row.folderOpen.has_value());
    }
    // The screen is one run of rows, and a 40-track list does not fit on it.
    const auto first = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.onScreen; });
    const auto afterLast = std::find_if(first, rows.end(), [](auto& r) { return !r.onScreen; });
    EXPECT_TRUE(std::none_of(afterLast, rows.end(), [](auto& r) { return r.onScreen; }));
    EXPECT_FALSE(rows.back().onScreen && rows.back().number == 40);

    EXPECT_EQ(surface.firstRowNumber(), rows.front().number);
    EXPECT_EQ(numbers(surface.readRowsWithoutColours()), numbers(rows));
}

TEST_P(TrackListSurfaceContract, AListThatCannotBeFoundReadsEmptyAndRefusesEverything) {
    SurfaceScenario scenario = withShutStack();
    scenario.listMissing = true;
    auto sut = make(scenario);
    auto& surface = sut->surface();

    EXPECT_TRUE(surface.readRows().empty());
    EXPECT_TRUE(surface.readRowsWithoutColours().empty());
    EXPECT_FALSE(surface.firstRowNumber().has_value());
    EXPECT_FALSE(surface.page(PageDirection::down));
    EXPECT_FALSE(surface.toggleFolder(3));
}

TEST_P(TrackListSurfaceContract, PagingStopsAtBothEndsWithoutMoving) {
    SurfaceScenario scenario;
    scenario.tracks = plainTracks(60);
    auto sut = make(scenario);
    auto& surface = sut->surface();

    const auto top = surface.readRows();
    EXPECT_FALSE(surface.page(PageDirection::up));
    EXPECT_EQ(surface.readRows(), top);

    int moves = 0;
    auto before = surface.readRows();
    while (moves < 100 && surface.page(PageDirection::down)) {
        const auto after = surface.readRows();
        EXPECT_NE(after, before) << "a move that reports true shows";
        before = after;
        ++moves;
    }
    ASSERT_GT(moves, 0);
    ASSERT_LT(moves, 100);
    const auto bottom = surface.readRows();
    ASSERT_FALSE(bottom.empty());
    EXPECT_EQ(bottom.back().number, 60);
    EXPECT_TRUE(bottom.back().onScreen);
    EXPECT_FALSE(surface.page(PageDirection::down));
    EXPECT_EQ(surface.readRows(), bottom);

    EXPECT_TRUE(surface.page(PageDirection::up));
    EXPECT_NE(surface.readRows(), bottom);
}

TEST_P(TrackListSurfaceContract, AShutStackHidesItsMembersUntilItsTriangleIsClicked) {
    auto sut = make(withShutStack());
    auto& surface = sut->surface();

    auto rows = surface.readRows();
    ASSERT_NE(rowFor(rows, 3), nullptr);
    EXPECT_TRUE(rowFor(rows, 3)->isFolder);
    EXPECT_NE(rowFor(rows, 3)->folderOpen, true);
    EXPECT_EQ(rowFor(rows, 4), nullptr);
    ASSERT_NE(rowFor(rows, 7), nullptr);

    ASSERT_TRUE(surface.toggleFolder(3));
    rows = pollUntil(surface, [](auto& r) { return rowFor(r, 4) != nullptr; });
    for (int n = 4; n <= 6; ++n) EXPECT_NE(rowFor(rows, n), nullptr) << n;
    EXPECT_NE(rowFor(rows, 3)->folderOpen, false);
    EXPECT_EQ(surface.undoTitle(), "Undo Close/Disclose Track Stack");

    ASSERT_TRUE(surface.toggleFolder(3));
    rows = pollUntil(surface, [](auto& r) { return rowFor(r, 4) == nullptr; });
    EXPECT_EQ(rowFor(rows, 4), nullptr);
    EXPECT_TRUE(surface.toggleFolderWithOption(3));
}

TEST_P(TrackListSurfaceContract, OnlyAStackTheListHoldsCanBeClicked) {
    SurfaceScenario scenario = withShutStack();
    const auto more = plainTracks(300);
    scenario.tracks.insert(scenario.tracks.end(), more.begin() + 40, more.end());
    scenario.tracks[289].isFolder = true;  // stack 290, far below the screen
    auto sut = make(scenario);
    auto& surface = sut->surface();

    EXPECT_FALSE(surface.toggleFolder(999));
    EXPECT_FALSE(surface.toggleFolder(2)) << "a plain track has no triangle";
    if (rowFor(surface.readRows(), 290) == nullptr) {
        EXPECT_FALSE(surface.toggleFolder(290));
    }
}

TEST_P(TrackListSurfaceContract, HiddenTracksAreShownAndHiddenOnlyWhenTheStateDiffers) {
    SurfaceScenario scenario;
    scenario.tracks = plainTracks(12);
    scenario.tracks[3].hidden = true;  // track 4
    auto sut = make(scenario);
    auto& surface = sut->surface();

    EXPECT_EQ(rowFor(surface.readRows(), 4), nullptr);
    EXPECT_EQ(surface.toggleHiddenTracks(false), false);
    EXPECT_EQ(sut->hiddenTogglePresses(), 0);

    EXPECT_EQ(surface.toggleHiddenTracks(true), true);
    EXPECT_EQ(sut->hiddenTogglePresses(), 1);
    auto rows = pollUntil(surface, [](auto& r) { return rowFor(r, 4) != nullptr; });
    EXPECT_NE(rowFor(rows, 4), nullptr);

    EXPECT_EQ(surface.toggleHiddenTracks(true), true) << "already shown";
    EXPECT_EQ(sut->hiddenTogglePresses(), 1);

    EXPECT_EQ(surface.toggleHiddenTracks(false), false);
    rows = pollUntil(surface, [](auto& r) { return rowFor(r, 4) == nullptr; });
    EXPECT_EQ(rowFor(rows, 4), nullptr);
}

TEST_P(TrackListSurfaceContract, UndoIsTrueOnlyWhenThereWasSomethingToUndo) {
    auto sut = make(withShutStack());
    auto& surface = sut->surface();

    EXPECT_FALSE(surface.undo());
    ASSERT_TRUE(surface.toggleFolder(3));
    pollUntil(surface, [](auto& r) { return rowFor(r, 4) != nullptr; });
    EXPECT_TRUE(surface.undo());
}

TEST_P(TrackListSurfaceContract, PausesWaitOnTheInjectedClockAndCountAsFixedWaiting) {
    SurfaceScenario scenario;
    scenario.tracks = plainTracks(5);
    auto sut = make(scenario);
    auto pausesSoFar = [] {
        const auto entries = Stopwatch::entries();
        auto it = entries.find("scan: fixed pauses");
        return it == entries.end() ? Stopwatch::Entry{} : it->second;
    };
    const auto counted = pausesSoFar();
    const auto before = clock->monotonicNow();
    sut->surface().pause(0.25);
    EXPECT_NEAR(std::chrono::duration<double>(clock->monotonicNow() - before).count(), 0.25, 1e-9);
    EXPECT_EQ(pausesSoFar().count, counted.count + 1);
    EXPECT_NEAR(pausesSoFar().seconds, counted.seconds + 0.25, 1e-9);
}

}  // namespace tavrel::test
