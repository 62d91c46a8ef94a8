#include "QVXCore/Logic/MemoryTrackListSurface.h"

#include "TrackListSurfaceContract.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel::test {
namespace {

class MemoryUnderTest final : public SurfaceUnderTest {
public:
    explicit MemoryUnderTest(const SurfaceScenario& scenario) : surface_(tracksOf(scenario), optionsOf(scenario)) {
        surface_.setHiddenShown(scenario.hiddenShown);
        surface_.listFound = !scenario.listMissing;
    }
    TrackListSurface& surface() override { return surface_; }
    int hiddenTogglePresses() const override { return surface_.hiddenPresses; }

private:
    static std::vector<MemoryTrack> tracksOf(const SurfaceScenario& scenario) {
        std::vector<MemoryTrack> tracks;
        for (const auto& t : scenario.tracks) {
            MemoryTrack m;
            m.number = t.number;
            m.name = t.name;
            m.isFolder = t.isFolder;
            m.open = t.open;
            m.parent = t.parent;
            m.hidden = t.hidden;
            tracks.push_back(std::move(m));
        }
        return tracks;
    }
    static MemoryTrackListSurface::Options optionsOf(const SurfaceScenario& scenario) {
        MemoryTrackListSurface::Options options;
        options.pageSize = scenario.pageSize;
        return options;
    }

    MemoryTrackListSurface surface_;
};

INSTANTIATE_TEST_SUITE_P(Memory, TrackListSurfaceContract,
                         ::testing::Values(SurfaceFactory{"Memory",
                                                          [](const SurfaceScenario& scenario) {
                                                              return std::make_unique<MemoryUnderTest>(scenario);
                                                          }}),
                         surfaceFactoryName);

std::vector<MemoryTrack> plain(int count) {
    std::vector<MemoryTrack> tracks;
    for (int n = 1; n <= count; ++n) {
        MemoryTrack t;
        t.number = n;
        t.name = "T" + std::to_string(n);
        tracks.push_back(std::move(t));
    }
    return tracks;
}

MemoryTrackListSurface::Options window(int pageSize, int heldAbove, int heldBelow) {
    MemoryTrackListSurface::Options options;
    options.pageSize = pageSize;
    options.heldAbove = heldAbove;
    options.heldBelow = heldBelow;
    return options;
}

std::vector<int> numbersOf(const std::vector<ListRow>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.number);
    return out;
}

class MemoryTrackListSurfaceTest : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
};

TEST_F(MemoryTrackListSurfaceTest, HoldsRowsAroundTheScreenAndClampsPagesAtTheEnd) {
    MemoryTrackListSurface surface(plain(50), window(10, 3, 5));
    ASSERT_TRUE(surface.showFromTrack(20));
    auto rows = surface.readRows();
    EXPECT_EQ(rows.front().number, 17);
    EXPECT_EQ(rows.back().number, 34);
    EXPECT_EQ(surface.screenNumbers().front(), 20);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.onScreen; }), 10);

    EXPECT_TRUE(surface.page(PageDirection::down));  // 30..39
    EXPECT_TRUE(surface.page(PageDirection::down));  // 40..49
    EXPECT_TRUE(surface.page(PageDirection::down));  // only one row left: 41..50
    EXPECT_EQ(surface.screenNumbers().front(), 41);
    EXPECT_FALSE(surface.page(PageDirection::down));
    EXPECT_EQ(surface.pageMoves, 3);
}

TEST_F(MemoryTrackListSurfaceTest, AnOptionClickSetsEveryStackInsideToTheSameState) {
    std::vector<MemoryTrack> tracks = plain(8);
    tracks[1].isFolder = true;  // 2 holds 3..6
    tracks[3].isFolder = true;  // 4 holds 5..6
    for (int n : {3, 4}) tracks[static_cast<std::size_t>(n - 1)].parent = 2;
    for (int n : {5, 6}) tracks[static_cast<std::size_t>(n - 1)].parent = 4;
    MemoryTrackListSurface surface(tracks);

    EXPECT_EQ(surface.listedNumbers(), (std::vector<int>{1, 2, 7, 8}));
    ASSERT_TRUE(surface.toggleFolderWithOption(2));
    EXPECT_EQ(surface.listedNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(surface.undo());
    EXPECT_EQ(surface.listedNumbers(), (std::vector<int>{1, 2, 7, 8}));
    EXPECT_FALSE(surface.undo());
}

TEST_F(MemoryTrackListSurfaceTest, AClickShowsOnlyOnceItsSettlingTimeHasPassed) {
    std::vector<MemoryTrack> tracks = plain(5);
    tracks[1].isFolder = true;
    tracks[2].parent = 2;
    MemoryTrackListSurface::Options options;
    options.clickSettleSeconds = 0.3;
    MemoryTrackListSurface surface(tracks, options);
    ASSERT_TRUE(surface.toggleFolder(2));
    EXPECT_EQ(numbersOf(surface.readRows()), (std::vector<int>{1, 2, 4, 5}));
    surface.pause(0.3);
    EXPECT_EQ(numbersOf(surface.readRows()), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(surface.undoTitle(), "Undo Close/Disclose Track Stack");
}

TEST_F(MemoryTrackListSurfaceTest, ColoursAreCapturedOnScreenAndKeptForLaterReads) {
    std::vector<MemoryTrack> tracks = plain(30);
    for (auto& t : tracks) t.color = 0x100000 + t.number;
    MemoryTrackListSurface surface(tracks, window(10, 0, 10));

    auto rows = surface.readRowsWithoutColours();
    EXPECT_FALSE(rows.front().color.has_value()) << "nothing captured yet";
    rows = surface.readRows();
    EXPECT_EQ(rows.front().color, 0x100001);
    EXPECT_FALSE(rows.back().color.has_value()) << "held below the screen";
    surface.page(PageDirection::down);
    rows = surface.readRowsWithoutColours();
    EXPECT_FALSE(rows.front().color.has_value()) << "on screen now, but not captured in this call";
}

TEST_F(MemoryTrackListSurfaceTest, CallsCostTheirTimeOnTheInjectedClock) {
    MemoryTrackListSurface surface(plain(30));
    surface.costs = {.read = 0.5, .page = 2, .click = 0};
    const auto start = clock->monotonicNow();
    surface.readRows();
    surface.page(PageDirection::down);
    EXPECT_NEAR(std::chrono::duration<double>(clock->monotonicNow() - start).count(), 2.5, 1e-9);
}

}  // namespace
}  // namespace tavrel::test
