#include "QVXCore/Logic/TrackListReader.h"

#include "Platform/Session/UserSession.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "TrackListReaderSessions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace tavrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace Reader = TrackListReader;

std::vector<int> numbersOf(const std::vector<ListRow>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.number);
    return out;
}

std::vector<int> oneTo(int last) {
    std::vector<int> v(static_cast<std::size_t>(last));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

bool onScreen(MemoryTrackListSurface& surface, int number) {
    const auto screen = surface.screenNumbers();
    return std::find(screen.begin(), screen.end(), number) != screen.end();
}

long countOf(const std::vector<std::string>& problems, const std::string& sentence) {
    return std::count(problems.begin(), problems.end(), sentence);
}

class TrackListReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriveStop::resetForTests();
        FolderMemory::forgetAll();
        Stopwatch::reset();
        // Nobody touches the machine during these reads.
        session->setIdle(3600);
        platform::setUserSession(session);
    }
    void TearDown() override {
        DriveStop::resetForTests();
        FolderMemory::forgetAll();
        platform::resetUserSession();
    }

    platform::ScopedManualClock clock;
    std::shared_ptr<platform::MemoryUserSession> session = std::make_shared<platform::MemoryUserSession>();
    const Reader::Limits limits{};  // 120 s, 1000 pages, 150 clicks
};

// The whole read on a big session

TEST_F(TrackListReaderTest, ReadsFiveHundredTracksOpeningNestedStacksAndRevealingHiddenOnes) {
    MemoryTrackListSurface surface(BigSession::tracks(), BigSession::options());
    ASSERT_TRUE(surface.showFromTrack(230));
    const auto stacksBefore = surface.stackStates();

    std::vector<ListRow> seenWhileOpen;
    bool everythingOpenThen = false;
    const auto result = Reader::read(surface, true, true, limits, std::nullopt,
                                     [&](TrackListSurface&, const std::vector<ListRow>& rows) {
                                         seenWhileOpen = rows;
                                         everythingOpenThen = surface.hiddenShown();
                                         for (int s : BigSession::shutStacks())
                                             everythingOpenThen = everythingOpenThen && surface.stackStates().at(s);
                                     });

    EXPECT_THAT(result.problems, IsEmpty());
    EXPECT_TRUE(result.isComplete());
    EXPECT_FALSE(result.aborted);
    EXPECT_THAT(numbersOf(result.rows), ElementsAreArray(oneTo(500)));
    EXPECT_THAT(result.hiddenNumbers, ElementsAreArray(BigSession::hiddenTracks()));
    EXPECT_THAT(result.missingNumbers, IsEmpty());
    EXPECT_THAT(result.collapsedFolders, IsEmpty());
    EXPECT_EQ(result.hiddenTrackCount, 0);
    auto opened = result.opened;
    std::sort(opened.begin(), opened.end());
    EXPECT_THAT(opened, ElementsAreArray(BigSession::shutStacks()));
    EXPECT_THAT(result.folderContents.at(10), ElementsAreArray(std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_THAT(result.folderContents.at(14), ElementsAre(15, 16, 17));
    EXPECT_THAT(result.folderContents.at(404), ElementsAre(405));
    EXPECT_THAT(result.folderContents.at(495), ElementsAre(496, 497, 498, 499, 500));
    EXPECT_GT(result.pages, 0);

    // whileOpen saw every row while everything was still open and shown.
    EXPECT_EQ(seenWhileOpen.size(), 500u);
    EXPECT_TRUE(everythingOpenThen);

    // Everything is put back as it was.
    EXPECT_EQ(result.foldersRestored, true);
    EXPECT_EQ(result.hiddenViewRestored, true);
    EXPECT_TRUE(result.scrollRestored);
    EXPECT_EQ(surface.stackStates(), stacksBefore);
    EXPECT_FALSE(surface.hiddenShown());
    EXPECT_TRUE(onScreen(surface, 230));

    // Colours captured on screen survive later reads without them. Hidden
    // tracks were only ever seen while seeking, off the screen.
    const auto hidden = BigSession::hiddenTracks();
    for (const auto& row : result.rows) {
        if (std::find(hidden.begin(), hidden.end(), row.number) == hidden.end()) {
            EXPECT_EQ(row.color, 0x400000 + row.number) << row.number;
        }
    }
}

TEST_F(TrackListReaderTest, WithoutOpeningStacksTheShutOnesAreReportedWithWhatTheyHide) {
    MemoryTrackListSurface surface(BigSession::tracks(false), BigSession::options());
    const auto result = Reader::read(surface, false, false, limits);

    EXPECT_THAT(result.problems, IsEmpty());
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_FALSE(result.isComplete()) << "stacks stay shut";
    EXPECT_THAT(result.collapsedFolders, ElementsAre(10, 120, 250, 400, 495));
    // 10 hides 9, 120 hides 5, 250 hides 8, 400 hides 9; 495 is the last row.
    EXPECT_EQ(result.hiddenTrackCount, 9 + 5 + 8 + 9);
    EXPECT_THAT(result.opened, IsEmpty());
    EXPECT_FALSE(result.foldersRestored.has_value());
    EXPECT_FALSE(result.hiddenViewRestored.has_value());
    EXPECT_TRUE(surface.clicks.empty());
    EXPECT_EQ(Reader::readAll(surface).size(), result.rows.size());
}

// Stopping: Esc and renames

TEST_F(TrackListReaderTest, EscDuringPagingStopsTheReadWithoutASentenceAndPutsStacksBack) {
    MemoryTrackListSurface surface(BigSession::tracks(), BigSession::options());
    ASSERT_TRUE(surface.showFromTrack(230));
    const auto stacksBefore = surface.stackStates();
    int downMoves = 0;
    surface.onPage = [&](PageDirection d) {
        if (d == PageDirection::down && ++downMoves == 4) DriveStop::press();
    };

    const auto result = Reader::read(surface, true, true, limits);

    EXPECT_TRUE(result.aborted);
    EXPECT_THAT(result.problems, IsEmpty());
    EXPECT_THAT(result.rows, IsEmpty());
    EXPECT_THAT(result.folderContents, IsEmpty());
    EXPECT_THAT(result.missingNumbers, IsEmpty());
    EXPECT_FALSE(result.reachedEnd);
    EXPECT_THAT(result.opened, ::testing::Not(IsEmpty()));
    EXPECT_EQ(result.foldersRestored, true);
    EXPECT_TRUE(result.scrollRestored);
    EXPECT_EQ(surface.stackStates(), stacksBefore);
    EXPECT_FALSE(surface.hiddenShown());
    EXPECT_EQ(downMoves, 4) << "no page moves after the press, restoring included";
}

TEST_F(TrackListReaderTest, EscAlsoStopsFurtherStackClicks) {
    auto tracks = plainSession(40);
    makeStack(tracks, 3, 4, 5, false);
    makeStack(tracks, 7, 8, 9, false);
    MemoryTrackListSurface surface(tracks, BigSession::options());
    surface.onToggle = [](int) { DriveStop::press(); };

    const auto result = Reader::read(surface, true, false, limits);

    EXPECT_TRUE(result.aborted);
    EXPECT_THAT(result.opened, ElementsAre(3));
    EXPECT_THAT(surface.clicks, ElementsAre(3, 3)) << "opened, then shut again; 7 never clicked";
    EXPECT_EQ(result.foldersRestored, true);
}

TEST_F(TrackListReaderTest, AStopBelongsToItsDriveAndTheNextDriveReadsAgain) {
    MemoryTrackListSurface surface(BigSession::tracks(false), BigSession::options());
    {
        DriveStop::Drive drive;
        DriveStop::press();
        EXPECT_TRUE(Reader::read(surface, true, false, limits).aborted);
        {
            DriveStop::Drive inner;  // a read nested in the stopped drive stays stopped
            EXPECT_TRUE(Reader::read(surface, true, false, limits).aborted);
        }
        EXPECT_TRUE(DriveStop::isPressed()) << "readers never clear the press";
    }
    EXPECT_FALSE(DriveStop::isPressed()) << "the stopped drive is over";
    {
        DriveStop::Drive next;
        const auto result = Reader::read(surface, true, false, limits);
        EXPECT_FALSE(result.aborted);
        EXPECT_TRUE(result.reachedEnd);
    }
}

TEST_F(TrackListReaderTest, ATrackRenamedWhileTheListMovesStopsTheReadAndNothingIsUsed) {
    MemoryTrackListSurface surface(BigSession::tracks(), BigSession::options());
    ASSERT_TRUE(surface.showFromTrack(230));
    const auto stacksBefore = surface.stackStates();
    int downMoves = 0;
    std::optional<int> renamed;
    surface.onPage = [&](PageDirection d) {
        // The first row now on screen was held below the screen before.
        if (d == PageDirection::down && ++downMoves == 5 && !renamed) {
            renamed = surface.screenNumbers().front();
            surface.rename(*renamed, "Renamed by the user");
        }
    };

    const auto result = Reader::read(surface, true, true, limits);

    ASSERT_TRUE(renamed);
    EXPECT_TRUE(result.aborted);
    EXPECT_THAT(result.problems,
                ElementsAre("Track " + std::to_string(*renamed) +
                            " reported two different names while the list moved; the read was stopped and nothing "
                            "from it is used."));
    EXPECT_THAT(result.rows, IsEmpty());
    EXPECT_THAT(result.collapsedFolders, IsEmpty());
    EXPECT_THAT(result.recalled, IsEmpty());
    EXPECT_EQ(result.foldersRestored, true);
    EXPECT_TRUE(result.scrollRestored);
    EXPECT_EQ(surface.stackStates(), stacksBefore);
}

// The limits, on the manual clock

TEST_F(TrackListReaderTest, StopsAfterAThousandPageMovesWithoutSeekingMissingNumbers) {
    auto tracks = plainSession(1500);
    at(tracks, 700).hidden = true;
    MemoryTrackListSurface::Options one;  // one row on screen, one held below
    one.pageSize = 1;
    one.heldAbove = 0;
    one.heldBelow = 1;
    MemoryTrackListSurface surface(tracks, one);

    const auto result = Reader::read(surface, false, true, limits);

    EXPECT_EQ(result.pages, 1000) << "no seeking past the limit";
    EXPECT_FALSE(result.reachedEnd);
    EXPECT_EQ(result.problems.front(), "Stopped after 1000 pages.");
    EXPECT_THAT(result.missingNumbers, IsEmpty()) << "a read that stopped short finds nothing missing";
    EXPECT_EQ(result.rows.size(), 1002u);  // 1...1003 but 700
    EXPECT_FALSE(surface.hiddenShown());
    EXPECT_TRUE(result.scrollRestored);
    EXPECT_EQ(surface.screenNumbers().front(), 1);
    EXPECT_EQ(surface.pageMoves, 2000) << "the way back is not counted";
}

// A read cut short by its page or time limit has not seen the numbers it
// never came to: none of them is missing, and the hidden-track view is left
// alone.
TEST_F(TrackListReaderTest, AReadThatStoppedShortFindsNothingMissingAndLeavesTheViewAlone) {
    struct Case {
        std::string name;
        int startAt;  // the first row on screen when the read begins
        Reader::Limits limits;
        double pageCost = 0;
        std::string stop;
    };
    const std::vector<Case> cases{
        {"twenty pages down, five pages allowed", 201, {120, 5, 150}, 0, "Stopped after 5 pages."},
        {"from the top, five pages allowed", 1, {120, 5, 150}, 0, "Stopped after 5 pages."},
        {"twenty pages down, out of time", 201, {120, 1000, 150}, 30, "Stopped: out of time."},
    };
    for (const auto& c : cases) {
        auto tracks = plainSession(300);
        at(tracks, 20).hidden = true;   // within reach of the read from the top
        at(tracks, 210).hidden = true;  // within reach of the read from below
        MemoryTrackListSurface surface(tracks);
        surface.costs.page = c.pageCost;
        ASSERT_TRUE(surface.showFromTrack(c.startAt)) << c.name;

        const auto result = Reader::read(surface, true, true, c.limits);

        EXPECT_FALSE(result.reachedEnd) << c.name;
        EXPECT_THAT(result.problems, ElementsAre(c.stop)) << c.name;
        EXPECT_THAT(result.missingNumbers, IsEmpty()) << c.name;
        EXPECT_THAT(result.hiddenNumbers, IsEmpty()) << c.name;
        EXPECT_EQ(surface.hiddenPresses, 0) << c.name << ": the hidden-track view is left alone";
        EXPECT_TRUE(result.scrollRestored) << c.name;
        EXPECT_EQ(surface.screenNumbers().front(), c.startAt) << c.name;
    }
}

TEST_F(TrackListReaderTest, StopsPagingWhenTheHundredAndTwentySecondsAreUsed) {
    MemoryTrackListSurface surface(BigSession::tracks(false), BigSession::options());
    surface.costs.page = 10;  // each move costs ten seconds on the clock

    const auto result = Reader::read(surface, false, false, limits);

    EXPECT_THAT(result.problems, ElementsAre("Stopped: out of time."));
    EXPECT_FALSE(result.reachedEnd);
    EXPECT_EQ(result.pages, 13) << "the 13th move starts at exactly 120 s, which is not more";
    EXPECT_TRUE(result.scrollRestored) << "putting back is not bounded by the budget";
}

TEST_F(TrackListReaderTest, AClockAlreadyPastTheBudgetMakesNoPageMove) {
    MemoryTrackListSurface surface(plainSession(100), BigSession::options());
    surface.costs.read = 121;

    const auto result = Reader::read(surface, false, false, limits);

    EXPECT_EQ(result.pages, 0);
    EXPECT_FALSE(result.reachedEnd);
    EXPECT_THAT(result.problems, ElementsAre("Stopped: out of time."));
}

TEST_F(TrackListReaderTest, StopsOpeningStacksAfterOneHundredAndFiftyClicksAndPutsThemAllBack) {
    auto tracks = plainSession(500);
    for (int k = 0; k < 200; ++k) makeStack(tracks, 2 * k + 1, 2 * k + 2, 2 * k + 2, false);
    MemoryTrackListSurface surface(tracks, BigSession::options());
    const auto stacksBefore = surface.stackStates();

    const auto result = Reader::read(surface, true, false, limits);

    EXPECT_EQ(surface.clicks.size(), 300u) << "150 to open, 150 to shut";
    EXPECT_EQ(result.opened.size(), 150u);
    const std::string limit = "Stopped opening folders: the limit of 150 was reached.";
    EXPECT_GT(countOf(result.problems, limit), 1) << "said again on every later page with a shut stack";
    EXPECT_EQ(countOf(result.problems, limit), static_cast<long>(result.problems.size()));
    EXPECT_EQ(result.collapsedFolders.size(), 50u);
    EXPECT_EQ(result.hiddenTrackCount, 50);
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_FALSE(result.isComplete());
    EXPECT_EQ(result.foldersRestored, true);
    EXPECT_EQ(surface.stackStates(), stacksBefore);
}

// Stacks that will not open or shut

TEST_F(TrackListReaderTest, StacksThatCannotBeClickedOrDoNotOpenAreReportedAndLeftAlone) {
    auto tracks = plainSession(40);
    makeStack(tracks, 5, 6, 8, false);
    makeStack(tracks, 20, 21, 22, false);
    MemoryTrackListSurface surface(tracks, BigSession::options());
    surface.unclickable.insert(5);
    surface.stuck.insert(20);

    const auto result = Reader::read(surface, true, false, limits);

    EXPECT_THAT(result.problems, ElementsAre("Folder 5 could not be clicked (something else was at its place).",
                                             "Folder 20 was clicked, but it did not open. Not clicked again."));
    EXPECT_THAT(surface.clicks, ElementsAre(20)) << "a failed stack is not clicked again";
    EXPECT_THAT(result.collapsedFolders, ElementsAre(5, 20));
    EXPECT_FALSE(result.foldersRestored.has_value());
    EXPECT_THAT(result.missingNumbers, IsEmpty()) << "numbers behind a shut stack are not missing";
}

TEST_F(TrackListReaderTest, AShutStackThatHidesNoNumberIsStillOpenedForWhatAppears) {
    auto tracks = plainSession(20);
    at(tracks, 5).isFolder = true;  // empty and shut: 6 follows directly
    MemoryTrackListSurface surface(tracks, BigSession::options());

    const auto result = Reader::read(surface, true, false, limits);

    EXPECT_THAT(result.opened, ElementsAre(5));
    EXPECT_THAT(result.folderContents.at(5), IsEmpty());
    EXPECT_EQ(result.foldersRestored, true);
    EXPECT_FALSE(surface.stackStates().at(5));
}

TEST_F(TrackListReaderTest, AStackThatDoesNotShutAgainIsReported) {
    auto tracks = plainSession(40);
    makeStack(tracks, 5, 6, 8, false);
    MemoryTrackListSurface surface(tracks, BigSession::options());
    surface.onToggle = [&](int n) { surface.stuck.insert(n); };  // opens once, then sticks

    const auto result = Reader::read(surface, true, false, limits);

    EXPECT_EQ(result.foldersRestored, false);
    EXPECT_THAT(result.problems, ElementsAre("1 folder(s) opened for the scan did not read as shut again: 5."));
}

TEST_F(TrackListReaderTest, HiddenTracksThatStayShownAreReported) {
    auto tracks = plainSession(30);
    at(tracks, 4).hidden = true;
    MemoryTrackListSurface surface(tracks, BigSession::options());
    // Shown for the read; the press that should hide them does nothing.
    const auto result = Reader::read(surface, false, true, limits, std::nullopt,
                                     [&](TrackListSurface&, const std::vector<ListRow>&) {
                                         surface.hiddenToggleWorks = false;
                                     });

    EXPECT_EQ(result.hiddenViewRestored, false);
    EXPECT_THAT(result.hiddenNumbers, ElementsAre(4));
    EXPECT_THAT(result.problems,
                ElementsAre("Hidden tracks were shown for the scan and did not read as hidden again. Click the H "
                            "button above the track list to hide them; nothing else changed."));
    EXPECT_EQ(Stopwatch::entries().at("scan: fixed pauses").count, 1) << "the 0.3 s pause after hiding";
}

TEST_F(TrackListReaderTest, HiddenTracksAlreadyShownAreHiddenAtTheEnd) {
    auto tracks = plainSession(30);
    tracks.erase(tracks.begin() + 6);  // number 7 does not exist at all
    MemoryTrackListSurface surface(tracks, BigSession::options());
    surface.setHiddenShown(true);

    const auto result = Reader::read(surface, false, true, limits);

    EXPECT_EQ(surface.hiddenPresses, 1) << "only the press that hides them";
    EXPECT_FALSE(surface.hiddenShown());
    EXPECT_EQ(result.hiddenViewRestored, true);
    EXPECT_THAT(result.missingNumbers, ElementsAre(7));
    EXPECT_THAT(result.hiddenNumbers, IsEmpty());
}

// Missing numbers

TEST_F(TrackListReaderTest, MissingNumbersAreToldAsRanges) {
    auto tracks = plainSession(20);
    for (int n : {3, 5, 6, 7, 12}) at(tracks, n).hidden = true;
    at(tracks, 20).hidden = true;  // after the last row read: not missing
    MemoryTrackListSurface surface(tracks, BigSession::options());

    const auto result = Reader::read(surface, false, false, limits);

    EXPECT_THAT(result.missingNumbers, ElementsAre(3, 5, 6, 7, 12));
    EXPECT_THAT(result.problems,
                ElementsAre("5 track number(s) are not in Logic's track list \u2014 3, 5\u20137, 12. Hidden tracks "
                            "(Track \u203a Hide) and tracks Logic does not list are not read; show them in Logic to "
                            "include them."));
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_FALSE(result.isComplete());
}

TEST(TrackListReaderText, RangeTextJoinsRunsWithAnEnDash) {
    EXPECT_EQ(TrackListReader::rangeText({12, 5, 3, 7, 6}), "3, 5\u20137, 12");
    EXPECT_EQ(TrackListReader::rangeText({4}), "4");
    EXPECT_EQ(TrackListReader::rangeText({}), "");
}

// Small lists and odd surfaces

TEST_F(TrackListReaderTest, AListThatFitsOnTheScreenNeedsNoPageMove) {
    MemoryTrackListSurface surface(plainSession(8), BigSession::options());
    const auto result = Reader::read(surface, true, true, limits);
    EXPECT_EQ(result.pages, 0);
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_TRUE(result.isComplete());
    EXPECT_THAT(result.problems, IsEmpty());
    EXPECT_EQ(result.rows.size(), 8u);
}

TEST_F(TrackListReaderTest, ASurfaceWithNoRowsThatCannotPageReadsNothingQuietly) {
    MemoryTrackListSurface surface(plainSession(30), BigSession::options());
    surface.listFound = false;
    const auto result = Reader::read(surface, true, true, limits);
    EXPECT_THAT(result.rows, IsEmpty());
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_THAT(result.problems, IsEmpty());
}

TEST_F(TrackListReaderTest, AListThatWillNotMoveIsReadAroundTheScreen) {
    MemoryTrackListSurface surface(plainSession(100), BigSession::options());
    surface.canPage = false;
    const auto result = Reader::read(surface, false, false, limits);
    EXPECT_FALSE(result.reachedEnd);
    EXPECT_THAT(result.problems, ElementsAre("Logic would not move the track list, so only the rows it holds "
                                             "around the screen were read."));
    EXPECT_EQ(result.rows.size(), 42u);  // 12 on screen and 30 below, from the top
}

// A page that jumps further than Logic holds

MemoryTrackListSurface::Options jumpy(int jump) {
    MemoryTrackListSurface::Options o;
    o.pageSize = 10;
    o.heldAbove = 10;
    o.heldBelow = 30;
    o.pageJump = jump;
    return o;
}

const std::string gap = "The list moved further in one page than Logic holds, so some rows may never have been read.";

TEST_F(TrackListReaderTest, TheGapSentenceGoesWhenSeekingFoundEveryNumber) {
    MemoryTrackListSurface surface(plainSession(200), jumpy(55));
    const auto result = Reader::read(surface, false, false, limits);
    EXPECT_THAT(result.missingNumbers, IsEmpty());
    EXPECT_EQ(countOf(result.problems, gap), 0);
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_EQ(result.rows.size(), 200u);
}

TEST_F(TrackListReaderTest, TheGapSentenceStaysWhileNumbersAreMissing) {
    auto tracks = plainSession(200);
    at(tracks, 3).hidden = true;
    MemoryTrackListSurface surface(tracks, jumpy(55));
    const auto result = Reader::read(surface, false, false, limits);
    EXPECT_THAT(result.missingNumbers, ElementsAre(3));
    EXPECT_EQ(countOf(result.problems, gap), 1);
    EXPECT_FALSE(result.reachedEnd);
}

TEST_F(TrackListReaderTest, ASinglePageThatJumpsPastEverythingHeldIsToldOnce) {
    MemoryTrackListSurface::Options o;
    o.pageSize = 10;
    o.heldAbove = 0;
    o.heldBelow = 5;
    o.pageJump = 30;  // one row in two is never held
    MemoryTrackListSurface surface(plainSession(200), o);
    const auto result = Reader::read(surface, false, false, limits);
    EXPECT_EQ(countOf(result.problems, gap), 1);
    EXPECT_FALSE(result.missingNumbers.empty());
    EXPECT_FALSE(result.reachedEnd);
}

// The folder memory

TEST_F(TrackListReaderTest, ASecondReadWhileTheUndoTitleIsUnchangedRecallsStacksWithoutClicking) {
    const std::string key = "/Music/Song.logicx";
    MemoryTrackListSurface surface(BigSession::tracks(false), BigSession::options());
    const auto first = Reader::read(surface, true, false, limits, key);
    ASSERT_TRUE(first.isComplete());
    ASSERT_TRUE(FolderMemory::peekBook(key).has_value());
    const auto clicksAfterFirst = surface.clicks.size();

    const auto second = Reader::read(surface, true, false, limits, key);

    // The last row's stack hides an unknown count of numbers: it is clicked.
    EXPECT_EQ(surface.clicks.size(), clicksAfterFirst + 2) << "only 495 opened and shut";
    EXPECT_TRUE(second.isComplete());
    EXPECT_THAT(second.opened, ElementsAre(495));
    auto recalled = second.recalled;
    std::sort(recalled.begin(), recalled.end());
    EXPECT_THAT(recalled, ElementsAre(10, 14, 120, 250, 400, 402, 404));
    EXPECT_EQ(second.folderContents, first.folderContents) << "nested stacks keep their own members";
    EXPECT_EQ(numbersOf(second.rows), numbersOf(first.rows));
    EXPECT_TRUE(FolderMemory::peekBook(key).has_value());
}

TEST_F(TrackListReaderTest, AChangedSessionOrAPlainReadDropsTheMemory) {
    const std::string key = "/Music/Song.logicx";
    MemoryTrackListSurface surface(BigSession::tracks(false), BigSession::options());
    Reader::read(surface, true, false, limits, key);

    surface.setUndoTitle("Undo Track Name Change");
    const auto changed = Reader::read(surface, true, false, limits, key);
    EXPECT_THAT(changed.recalled, IsEmpty());
    EXPECT_FALSE(changed.opened.empty());

    Reader::read(surface, false, false, limits, key);
    EXPECT_FALSE(FolderMemory::peekBook(key).has_value());
}

TEST_F(TrackListReaderTest, ARememberedStackIsUsedOnlyForExactlyTheNumbersItHid) {
    const std::string key = "/Music/Song.logicx";
    MemoryTrackListSurface before(BigSession::tracks(false), BigSession::options());
    Reader::read(before, true, false, limits, key);

    auto tracks = BigSession::tracks(false);
    at(tracks, 259).parent = 250;  // stack 250 now holds 251...259
    MemoryTrackListSurface after(tracks, BigSession::options());
    after.setUndoTitle(std::string(Reader::stackUndoTitle));
    const auto result = Reader::read(after, true, false, limits, key);

    EXPECT_THAT(result.opened, ElementsAre(250, 495));
    EXPECT_THAT(result.folderContents.at(250), ElementsAre(251, 252, 253, 254, 255, 256, 257, 258, 259));
    EXPECT_EQ(std::count(result.recalled.begin(), result.recalled.end(), 250), 0);
}

// Merging

TEST_F(TrackListReaderTest, MergingKeepsAColourFoundEarlierAndPlacesNewRowsInListOrder) {
    ScriptedSurface surface;
    Reader::Work work(surface, false, limits, {});
    auto first = rowsOf({4, 5, 6});
    first[1].color = 0xAA0000;
    ASSERT_TRUE(Reader::merge(work, first));
    ASSERT_TRUE(Reader::merge(work, rowsOf({1, 2, 4, 5})));
    ASSERT_TRUE(Reader::merge(work, rowsOf({6, 9, 10})));
    EXPECT_EQ(work.seen.at(5).color, 0xAA0000);
    EXPECT_THAT(work.order, ElementsAre(1, 2, 4, 5, 6, 9, 10));

    auto renamed = rowsOf({9});
    renamed[0].name = "Snare";
    EXPECT_FALSE(Reader::merge(work, renamed));
    EXPECT_TRUE(work.aborted);
    EXPECT_THAT(work.problems, ElementsAre("Track 9 reported two different names while the list moved; the read was "
                                           "stopped and nothing from it is used."));
}

TEST_F(TrackListReaderTest, NamesAreComparedUnderCanonicalEquivalence) {
    ScriptedSurface surface;
    Reader::Work work(surface, false, limits, {});
    auto composed = rowsOf({1});
    composed[0].name = "Caf\u00e9";
    auto decomposed = rowsOf({1});
    decomposed[0].name = "Cafe\u0301";
    ASSERT_TRUE(Reader::merge(work, composed));
    EXPECT_TRUE(Reader::merge(work, decomposed));
}

TEST_F(TrackListReaderTest, AStackShowingTracksOutsideWhatItHidIsReported) {
    ScriptedSurface surface;
    bool open = false;
    surface.rows = [&] {
        return open ? rowsOf({1, 2, 3, 9, 5, 6}, {}, {2}) : rowsOf({1, 2, 5, 6}, {2});
    };
    surface.onToggle = [&](int n) {
        if (n != 2) return false;
        open = !open;
        return true;
    };

    const auto result = Reader::read(surface, true, false, limits);

    EXPECT_THAT(result.opened, ElementsAre(2));
    EXPECT_THAT(result.folderContents.at(2), ElementsAre(3, 4));
    EXPECT_EQ(countOf(result.problems, "Folder 2 showed tracks outside the numbers it hid when shut."), 1);
    EXPECT_EQ(result.foldersRestored, true);
}

}  // namespace
}  // namespace tavrel::test
