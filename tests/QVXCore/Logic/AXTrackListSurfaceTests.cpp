// The Logic track-list surface against the simulated Logic: the surface
// contract, and what the accessibility road adds to it (row parsing and
// caching, colours from the window picture, paging by the list's edges,
// stacks clicked through the expander, the hidden-tracks check box, undo,
// step timings), then a whole read by the track-list reader.

#include "QVXCore/Logic/AXTrackListSurface.h"

#include "LogicMenuTestTrees.h"
#include "TrackListSurfaceContract.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tavrel::test {
namespace {

using platform::InputEvent;
using platform::InputEventType;
using platform::MemoryAXNode;
using platform::Seconds;
using platform::SimulatedLogic;
using platform::SimulatedMenuBar;
using platform::SimulatedTrack;
namespace ModifierFlag = platform::ModifierFlag;

// A simulated Logic with the process-wide services it is driven through.
// Make the manual clock first.
class SimulatedHost {
public:
    SimulatedHost() {
        platform::setWindowServer(windows);
        platform::setEventPoster(events);
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        windows->setPermission(true);
        logic.attach(*workspace);
    }
    ~SimulatedHost() {
        logic.quit();
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
        platform::resetEventPoster();
        platform::resetWindowServer();
    }
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    MemoryAXNode::Ptr hideViewItem() { return logic.menus().item({"Track", "Toggle Hide View"}); }
    int hideViewPresses() { return hideViewItem() ? hideViewItem()->actionCount("AXPress") : 0; }

    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
    ScopedWorkspace workspace;
    SimulatedLogic logic{*ax, *windows, *events};
};

// --- The contract ----------------------------------------------------------------

class SimulatedUnderTest final : public SurfaceUnderTest {
public:
    explicit SimulatedUnderTest(const SurfaceScenario& scenario) {
        auto& logic = host_.logic;
        std::map<int, SimulatedTrack> made;
        for (const auto& t : scenario.tracks) {
            SimulatedTrack track;
            if (t.parent) {
                auto& stack = made.at(*t.parent);
                track = t.isFolder ? stack.addStack(t.name) : stack.addTrack(t.name);
            } else {
                track = t.isFolder ? logic.addStack(t.name) : logic.addTrack(t.name);
            }
            if (t.isFolder && t.open) track.open();
            if (t.hidden) track.hidden();
            made.emplace(t.number, track);
        }
        logic.setVisibleRows(scenario.pageSize);
        logic.setHiddenShown(scenario.hiddenShown);
        logic.install();
        // Logic showing some other view: no group answers as the track headers.
        if (scenario.listMissing) logic.headerNode()->set("AXDescription", "Tracks");
        surface_ = std::make_unique<AXTrackListSurface>(logic.pid());
    }
    TrackListSurface& surface() override { return *surface_; }
    int hiddenTogglePresses() const override { return host_.hideViewPresses(); }

private:
    mutable SimulatedHost host_;
    std::unique_ptr<AXTrackListSurface> surface_;
};

INSTANTIATE_TEST_SUITE_P(SimulatedLogic, TrackListSurfaceContract,
                         ::testing::Values(SurfaceFactory{"SimulatedLogic",
                                                          [](const SurfaceScenario& scenario) {
                                                              return std::make_unique<SimulatedUnderTest>(scenario);
                                                          }}),
                         surfaceFactoryName);

// --- The Logic surface itself ----------------------------------------------------

std::vector<int> numbersOf(const std::vector<ListRow>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.number);
    return out;
}

const ListRow* rowFor(const std::vector<ListRow>& rows, int number) {
    auto it = std::ranges::find(rows, number, &ListRow::number);
    return it == rows.end() ? nullptr : &*it;
}

Stopwatch::Entry timing(const std::string& label) {
    const auto entries = Stopwatch::entries();
    auto it = entries.find(label);
    return it == entries.end() ? Stopwatch::Entry{} : it->second;
}

// Saturated colours, one per track, none of them grey.
uint32_t colourOf(int n) { return 0x200000u * static_cast<uint32_t>(n % 7 + 1) + 0x40u + static_cast<uint32_t>(n); }

class AXTrackListSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { Stopwatch::reset(); }

    // Tracks named "T1" ... "Tn", each with its own colour.
    void addTracks(int count) {
        for (int n = 1; n <= count; ++n) logic.addTrack("T" + std::to_string(n)).colour(colourOf(n));
    }
    AXTrackListSurface& install() {
        logic.install();
        surface = std::make_unique<AXTrackListSurface>(logic.pid());
        return *surface;
    }
    std::vector<InputEvent> mouseDowns() const {
        std::vector<InputEvent> downs;
        for (const auto& e : host.events->events())
            if (e.type == InputEventType::leftMouseDown) downs.push_back(e);
        return downs;
    }
    MemoryAXNode::Ptr nameField(int number) const {
        for (const auto& child : logic.rowNode(number)->children())
            if (child->role() == "AXTextField") return child;
        return nullptr;
    }
    // Scrolls the list by its scroll bar to this many points from the top.
    void scrollTo(double points) {
        const auto bar = logic.scrollAreaNode()->children().back();
        ASSERT_EQ(bar->role(), "AXScrollBar");
        const double most = static_cast<double>(logic.listedNumbers().size()) * logic.layout().rowHeight -
                            logic.tracksArea().size.height;
        ASSERT_EQ(bar->element().setAttribute("AXValue", points / most), platform::AXError::success);
        ASSERT_NEAR(logic.scrollPosition(), points, 1e-9);
    }
    double elapsed(platform::MonoTime since) const {
        return std::chrono::duration<double>(clock->monotonicNow() - since).count();
    }

    platform::ScopedManualClock clock;
    SimulatedHost host;
    SimulatedLogic& logic = host.logic;
    std::unique_ptr<AXTrackListSurface> surface;
};

// Rows

TEST_F(AXTrackListSurfaceTest, ARowCarriesItsSwitchesSelectionAndStackState) {
    logic.addTrack("Kick").muted().selected();
    logic.addTrack("Bass").soloed().recordEnabled().hasFocus();
    logic.addStack("Drums", {"Snare", "Hat"}).open().muted();
    logic.addStack("Horns", {"Trumpet"});
    auto& s = install();

    const auto rows = s.readRows();
    const std::vector<ListRow> expected{
        ListRow(1, "Kick", false, std::nullopt, true, true, false, false, false, true),
        ListRow(2, "Bass", false, std::nullopt, true, false, true, true, true, false),
        // A stack has no Record Enable button.
        ListRow(3, "Drums", true, true, true, true, false, std::nullopt, false, false),
        ListRow(4, "Snare", false, std::nullopt, true, false, false, false, false, false),
        ListRow(5, "Hat", false, std::nullopt, true, false, false, false, false, false),
        ListRow(6, "Horns", true, false, true, false, false, std::nullopt, false, false),
    };
    EXPECT_EQ(rows, expected);
    EXPECT_GT(s.messages(), 0);
}

TEST_F(AXTrackListSurfaceTest, HeldRowsOutsideTheVisibleAreaAreNotOnScreen) {
    addTracks(40);
    logic.setVisibleRows(8);
    auto& s = install();
    ASSERT_TRUE(s.page(PageDirection::down));

    const auto rows = s.readRows();
    EXPECT_EQ(numbersOf(rows), logic.heldNumbers());
    std::vector<int> onScreen;
    for (const auto& r : rows)
        if (r.onScreen) onScreen.push_back(r.number);
    EXPECT_EQ(onScreen, logic.visibleNumbers());
    EXPECT_FALSE(rows.front().onScreen);
    EXPECT_FALSE(rows.back().onScreen);
    EXPECT_EQ(s.firstRowNumber(), rows.front().number);
}

TEST_F(AXTrackListSurfaceTest, RowDescriptionsAsLogicWritesThem) {
    struct Case {
        const char* description;
        const char* fieldName;      // the track's name as its name field shows it
        std::optional<int> number;  // none: the row is skipped
        const char* name;
    };
    const Case cases[] = {
        {"Track 1 \u201CKick In\u201D", "Kick In", 1, "Kick In"},
        {"Track 3", "", 3, ""},
        // From the first opening mark to the last closing one.
        {"Track 12 \u201CKick\u201D and \u201CSnare\u201D", "x", 12, "Kick\u201D and \u201CSnare"},
        {"Track 13 \"Straight\"", "x", 13, "Straight"},
        {"Track 14 \u201C\u201D", "From The Field", 14, "From The Field"},
        {"Track X \u201CBass\u201D", "Bass", std::nullopt, ""},
        {"track 15 \u201CLower\u201D", "Lower", std::nullopt, ""},
        {"Track  16 \u201CTwo Spaces\u201D", "Two Spaces", std::nullopt, ""},
        {"Track 99999999999 \u201CHuge\u201D", "Huge", std::nullopt, ""},
    };
    for (const auto& c : cases) logic.addTrack(c.fieldName).description(c.description);
    auto& s = install();

    const auto rows = s.readRows();
    std::vector<std::pair<int, std::string>> read, expected;
    for (const auto& r : rows) read.emplace_back(r.number, r.name);
    for (const auto& c : cases)
        if (c.number) expected.emplace_back(*c.number, c.name);
    EXPECT_EQ(read, expected);
}

TEST_F(AXTrackListSurfaceTest, OnlyRowsWithAQuotedNameAreWalkedOnce) {
    logic.addTrack("Kick");
    logic.addTrack("").description("Track 2");
    auto& s = install();

    (void)s.readRows();
    const int kickCalls = nameField(1)->callCount();
    const int bareCalls = nameField(2)->callCount();
    (void)s.readRows();
    EXPECT_EQ(nameField(1)->callCount(), kickCalls) << "walked once, then cached";
    EXPECT_GT(nameField(2)->callCount(), bareCalls) << "no quoted name: walked on every read";

    // A new name is a new row to the caches.
    logic.track(1).rename("Kick In").muted();
    const auto rows = s.readRows();
    EXPECT_EQ(rows.front().name, "Kick In");
    EXPECT_EQ(rows.front().muted, true);
}

// Colours

TEST_F(AXTrackListSurfaceTest, ColoursAreReadFromTheWindowPictureForRowsOnScreen) {
    addTracks(30);
    logic.setVisibleRows(8);
    auto& s = install();

    EXPECT_TRUE(std::ranges::none_of(s.readRows(), [](auto& r) { return r.color.has_value(); }));
    EXPECT_EQ(host.windows->captureCount(), 0) << "colour reading is off unless switched on";

    s.readsColours = true;
    auto rows = s.readRows();
    EXPECT_EQ(host.windows->captureCount(), 1);
    for (const auto& r : rows) {
        if (r.onScreen) {
            EXPECT_EQ(r.color, static_cast<int>(colourOf(r.number))) << r.number;
        } else {
            EXPECT_FALSE(r.color.has_value()) << r.number;
        }
    }
    (void)s.readRows();
    EXPECT_EQ(host.windows->captureCount(), 1) << "every row on screen has its colour";

    // Without colours for the one call: what was captured stays, nothing new.
    ASSERT_TRUE(s.page(PageDirection::down));
    rows = s.readRowsWithoutColours();
    EXPECT_EQ(host.windows->captureCount(), 1);
    EXPECT_TRUE(s.readsColours);
    for (const auto& r : rows) EXPECT_EQ(r.color.has_value(), r.number <= 8) << r.number;
    rows = s.readRows();
    EXPECT_EQ(host.windows->captureCount(), 2);
    for (const auto& r : rows) {
        if (r.onScreen) {
            EXPECT_EQ(r.color, static_cast<int>(colourOf(r.number))) << r.number;
        }
    }
}

TEST_F(AXTrackListSurfaceTest, AGreyIsRefusedAndARowIsTriedTwice) {
    addTracks(3);
    logic.track(2).colour(0x808080);
    auto& s = install();
    s.readsColours = true;

    auto rows = s.readRows();
    EXPECT_FALSE(rowFor(rows, 2)->color.has_value());
    EXPECT_EQ(rowFor(rows, 3)->color, static_cast<int>(colourOf(3)));
    rows = s.readRows();
    EXPECT_EQ(host.windows->captureCount(), 2);
    rows = s.readRows();
    EXPECT_EQ(host.windows->captureCount(), 2) << "the third read no longer samples the grey row";
    EXPECT_FALSE(rowFor(rows, 2)->color.has_value());
}

TEST_F(AXTrackListSurfaceTest, OfSeveralSelectedRowsTheLowestWaitsForALaterPass) {
    addTracks(8);
    logic.track(4).selected();
    logic.track(7).selected();
    auto& s = install();
    s.readsColours = true;

    auto rows = s.readRows();
    EXPECT_FALSE(rowFor(rows, 4)->color.has_value());
    EXPECT_EQ(rowFor(rows, 7)->color, static_cast<int>(colourOf(7)));
    EXPECT_EQ(rowFor(rows, 1)->color, static_cast<int>(colourOf(1)));

    logic.track(7).selected(false);
    rows = s.readRows();
    EXPECT_EQ(rowFor(rows, 4)->color, static_cast<int>(colourOf(4)));
}

TEST_F(AXTrackListSurfaceTest, AfterTwoFailedCapturesNoMoreAreTried) {
    addTracks(5);
    host.windows->failCaptures(platform::CaptureError::failed);
    auto& s = install();
    s.readsColours = true;

    for (int i = 0; i < 4; ++i) {
        const auto rows = s.readRows();
        EXPECT_EQ(rows.size(), 5u);
        EXPECT_TRUE(std::ranges::none_of(rows, [](auto& r) { return r.color.has_value(); }));
    }
    EXPECT_EQ(host.windows->captureCount(), 2);
    EXPECT_EQ(s.captureFailures(), 2);
    EXPECT_FALSE(s.activated()) << "Logic was in front: nothing to bring forward";
}

TEST_F(AXTrackListSurfaceTest, AFailedCaptureWithLogicBehindBringsItForwardOnce) {
    addTracks(5);
    host.windows->failCaptures(platform::CaptureError::failed);
    auto& s = install();
    s.readsColours = true;
    logic.setFrontmost(false);

    (void)s.readRows();
    EXPECT_TRUE(logic.frontmost());
    EXPECT_TRUE(s.activated());
    EXPECT_EQ(host.windows->captureCount(), 2) << "captured once more after bringing Logic forward";
    EXPECT_EQ(s.captureFailures(), 1);

    logic.setFrontmost(false);
    (void)s.readRows();
    EXPECT_FALSE(logic.frontmost());
    EXPECT_EQ(host.windows->captureCount(), 3);
    EXPECT_EQ(s.captureFailures(), 2);
}

TEST_F(AXTrackListSurfaceTest, ACaptureThatWorksAfterBringingLogicForwardGivesColours) {
    addTracks(4);
    auto& s = install();
    s.readsColours = true;
    // Without the permission the first capture fails; Logic coming forward
    // is when the user grants it.
    host.windows->setPermission(false);
    logic.setFrontmost(false);
    logic.setActivationDelay(Seconds{0.3});
    logic.after(Seconds{0.2}, [&] { host.windows->setPermission(true); });

    const auto rows = s.readRows();
    EXPECT_EQ(s.captureFailures(), 0);
    EXPECT_EQ(rowFor(rows, 2)->color, static_cast<int>(colourOf(2)));
}

// Paging

TEST_F(AXTrackListSurfaceTest, AtAnEndWithinAPointThePageIsNotEvenTried) {
    addTracks(30);
    logic.setVisibleRows(8);
    auto& s = install();
    const auto area = logic.scrollAreaNode();
    const double bottom = (30 - 8) * logic.layout().rowHeight;

    EXPECT_FALSE(s.page(PageDirection::up));
    EXPECT_EQ(area->actionCount("AXScrollUpByPage"), 0);

    scrollTo(bottom - 0.5);  // the last row reaches half a point below the area
    EXPECT_FALSE(s.page(PageDirection::down));
    EXPECT_EQ(area->actionCount("AXScrollDownByPage"), 0);
    EXPECT_NEAR(logic.scrollPosition(), bottom - 0.5, 1e-9);

    scrollTo(bottom - 1.5);
    EXPECT_TRUE(s.page(PageDirection::down));
    EXPECT_DOUBLE_EQ(logic.scrollPosition(), bottom);

    scrollTo(0.5);  // the first row sits half a point above the area
    EXPECT_FALSE(s.page(PageDirection::up));
    EXPECT_EQ(area->actionCount("AXScrollUpByPage"), 0);
    EXPECT_EQ(logic.pageMoves(), 1);
}

TEST_F(AXTrackListSurfaceTest, APageWaitsUntilTheMoveShows) {
    addTracks(30);
    logic.setVisibleRows(8);
    auto& s = install();
    // Logic takes a moment to scroll.
    logic.scrollAreaNode()->onAction("AXScrollDownByPage", [&] {
        logic.after(Seconds{0.1}, [&] {
            logic.scrollAreaNode()->children().back()->element().setAttribute("AXValue", 0.5);
        });
        return platform::AXError::success;
    });

    const auto start = clock->monotonicNow();
    EXPECT_TRUE(s.page(PageDirection::down));
    // Waits of 0.015, 0.0225, 0.03375 and 0.050625 s: the fourth sees it.
    EXPECT_NEAR(elapsed(start), 0.121875, 1e-6);
    EXPECT_GT(s.firstRowNumber().value_or(0), 1);
}

TEST_F(AXTrackListSurfaceTest, APageThatNeverShowsGivesUpAfterSixTenthsOfASecond) {
    addTracks(30);
    logic.setVisibleRows(8);
    auto& s = install();
    logic.setScrollable(false);

    const auto start = clock->monotonicNow();
    EXPECT_FALSE(s.page(PageDirection::down));
    EXPECT_EQ(logic.scrollAreaNode()->actionCount("AXScrollDownByPage"), 1);
    const double waited = elapsed(start);
    EXPECT_GE(waited, 0.6);
    EXPECT_LT(waited, 0.6 + 0.08 + 1e-9);
}

TEST_F(AXTrackListSurfaceTest, WithoutTheTrackListNothingIsReadPagedOrClicked) {
    addTracks(30);
    logic.addStack("Drums", {"Snare"});
    auto& s = install();
    logic.headerNode()->set("AXDescription", "Tracks header (old)");

    EXPECT_TRUE(s.readRows().empty());
    EXPECT_FALSE(s.page(PageDirection::down));
    EXPECT_FALSE(s.toggleFolder(31));
    EXPECT_FALSE(s.firstRowNumber().has_value());
    EXPECT_EQ(logic.scrollAreaNode()->actionCount("AXScrollDownByPage"), 0);
    EXPECT_TRUE(mouseDowns().empty());

    // The list comes back: the header is searched for afresh.
    logic.headerNode()->set("AXDescription", "Tracks header");
    EXPECT_EQ(s.readRows().size(), logic.heldNumbers().size());
}

// Stacks

TEST_F(AXTrackListSurfaceTest, AStackIsClickedOnItsTriangleThroughTheExpander) {
    logic.addTrack("Kick");
    auto drums = logic.addStack("Drums", {"Snare"});
    drums.addStack("Toms", {"Tom 1", "Tom 2"});
    auto& s = install();
    const auto centre = *logic.triangleCentre(2);

    ASSERT_TRUE(s.toggleFolder(2));
    EXPECT_TRUE(s.activated());
    EXPECT_FALSE(logic.stackOpen(2)) << "the click is made; Logic shows it a moment later";
    clock->sleep(*logic.listMotion().stackDelay);
    EXPECT_TRUE(logic.stackOpen(2));
    EXPECT_FALSE(logic.stackOpen(4));
    ASSERT_EQ(mouseDowns().size(), 1u);
    EXPECT_EQ(mouseDowns()[0].location, centre);
    EXPECT_EQ(mouseDowns()[0].flags & ModifierFlag::option, 0u);
    auto rows = s.readRows();
    EXPECT_EQ(rowFor(rows, 2)->folderOpen, true);
    EXPECT_EQ(rowFor(rows, 4)->folderOpen, false);
    EXPECT_EQ(numbersOf(rows), (std::vector<int>{1, 2, 3, 4}));

    // With Option, the stacks inside follow.
    ASSERT_TRUE(s.toggleFolderWithOption(2));
    ASSERT_EQ(mouseDowns().size(), 2u);
    EXPECT_NE(mouseDowns()[1].flags & ModifierFlag::option, 0u);
    clock->sleep(*logic.listMotion().stackDelay);
    EXPECT_FALSE(logic.stackOpen(2));
    EXPECT_EQ(rowFor(s.readRows(), 2)->folderOpen, false);
    EXPECT_EQ(logic.toggleCount(), 2);
}

TEST_F(AXTrackListSurfaceTest, AClickWhereAnotherWindowCoversTheTriangleIsNotMade) {
    logic.addStack("Drums", {"Snare"});
    auto& s = install();
    platform::WindowInfo other;
    other.ownerPid = 77;
    other.ownerName = "Sketchpad";
    other.bounds = logic.tracksArea();
    host.windows->addWindow(other);

    EXPECT_FALSE(s.toggleFolder(1));
    EXPECT_FALSE(logic.stackOpen(1));
    EXPECT_TRUE(mouseDowns().empty());
}

TEST_F(AXTrackListSurfaceTest, AStackWhoseRowWasRebuiltIsReadAgain) {
    logic.addStack("Drums", {"Snare"});
    logic.addTrack("Ghost").hidden();
    auto& s = install();
    EXPECT_EQ(rowFor(s.readRows(), 1)->folderOpen, false);

    // Showing hidden tracks rebuilds every row; the stack opens meanwhile.
    ASSERT_EQ(s.toggleHiddenTracks(true), true);
    logic.track(1).open();
    const auto rows = s.readRows();
    EXPECT_EQ(rowFor(rows, 1)->folderOpen, true);
    EXPECT_NE(rowFor(rows, 3), nullptr);
}

// Hidden tracks

TEST_F(AXTrackListSurfaceTest, HiddenTracksFollowTheCheckBoxThroughTheMenuCommand) {
    addTracks(6);
    logic.track(4).hidden();
    auto& s = install();

    EXPECT_EQ(s.toggleHiddenTracks(false), false);
    EXPECT_TRUE(s.hideToggleLog().empty()) << "already so: nothing pressed, nothing logged";

    EXPECT_EQ(s.toggleHiddenTracks(true), true);
    EXPECT_TRUE(logic.hiddenShown());
    EXPECT_EQ(host.hideViewPresses(), 1);
    EXPECT_THAT(s.hideToggleLog(), ::testing::ElementsAre("Toggle Hide View \u2192 on done in 0.25 s"));
    EXPECT_NE(rowFor(s.readRows(), 4), nullptr) << "the rebuilt list is found again";

    EXPECT_EQ(s.toggleHiddenTracks(false), false);
    EXPECT_EQ(s.hideToggleLog().back(), "Toggle Hide View \u2192 off done in 0.25 s");
    EXPECT_EQ(rowFor(s.readRows(), 4), nullptr);
}

TEST_F(AXTrackListSurfaceTest, ACommandThatChangesNothingIsLoggedAsNotDone) {
    addTracks(3);
    logic.track(2).hidden();
    auto& s = install();
    SimulatedMenuBar::setHandler(host.hideViewItem(), [] { return platform::AXError::success; });

    const auto start = clock->monotonicNow();
    EXPECT_EQ(s.toggleHiddenTracks(true), false);
    EXPECT_GE(elapsed(start), 2.0);
    EXPECT_LT(elapsed(start), 2.1);
    ASSERT_EQ(s.hideToggleLog().size(), 1u);
    EXPECT_THAT(s.hideToggleLog()[0], ::testing::MatchesRegex("Toggle Hide View \u2192 on NOT done in 2\\.0[0-9] s"));
}

TEST_F(AXTrackListSurfaceTest, WithoutTheMenuCommandOrTheCheckBoxTheStateStaysAsItWas) {
    addTracks(3);
    auto& s = install();
    host.hideViewItem()->removeFromParent();

    EXPECT_EQ(s.toggleHiddenTracks(true), false);
    EXPECT_THAT(s.hideToggleLog(), ::testing::ElementsAre("Toggle Hide View not found"));
    EXPECT_FALSE(logic.hiddenShown());

    for (const auto& child : logic.windowNode()->children())
        for (const auto& control : child->children())
            if (control->role() == "AXCheckBox") control->set("AXDescription", "Something Else");
    EXPECT_EQ(s.toggleHiddenTracks(true), std::nullopt);
    EXPECT_EQ(s.hideToggleLog().size(), 1u);
}

// Undo

TEST_F(AXTrackListSurfaceTest, UndoTitleAndUndoGoThroughLogicsEditMenu) {
    logic.addStack("Drums", {"Snare"});
    auto& s = install();
    EXPECT_EQ(s.undoTitle(), "Undo");
    EXPECT_FALSE(s.undo()) << "nothing to undo: the item is greyed out";

    ASSERT_TRUE(s.toggleFolder(1));
    clock->sleep(*logic.listMotion().stackDelay);
    EXPECT_EQ(s.undoTitle(), "Undo Close/Disclose Track Stack");
    EXPECT_TRUE(s.undo());
    EXPECT_FALSE(logic.stackOpen(1));
    EXPECT_EQ(logic.undoCount(), 1);

    logic.pushUndo("Track Name Change");
    EXPECT_EQ(s.undoTitle(), "Undo Track Name Change");
}

// Step timings

TEST_F(AXTrackListSurfaceTest, EveryStepIsTimedUnderItsLabel) {
    addTracks(30);
    logic.setVisibleRows(8);
    logic.addStack("Drums", {"Snare"});
    logic.track(5).hidden();
    auto& s = install();
    s.readsColours = true;
    logic.setCallCost(Seconds{0.001});

    struct Step {
        const char* label;
        std::function<void()> run;
        int count;
    };
    const Step steps[] = {
        {"scan: read the rows on screen", [&] { (void)s.readRowsWithoutColours(); }, 1},
        {"scan: capture for colours (in rows on screen)", [&] { (void)s.readRows(); }, 1},
        {"scan: read the rows on screen", [&] { (void)s.readRows(); }, 1},
        {"scan: page the list", [&] { (void)s.page(PageDirection::up); }, 1},
        {"scan: open/shut a folder (click)", [&] { (void)s.toggleFolder(31); }, 1},
        {"scan: show/hide hidden tracks", [&] { (void)s.toggleHiddenTracks(true); }, 1},
        {"scan: fixed pauses", [&] { s.pause(0.5); }, 1},
        // Without colours nothing is captured.
        {"scan: capture for colours (in rows on screen)", [&] { (void)s.readRowsWithoutColours(); }, 0},
    };
    for (const auto& step : steps) {
        const auto before = timing(step.label);
        step.run();
        const auto after = timing(step.label);
        EXPECT_EQ(after.count, before.count + step.count) << step.label;
        if (step.count) {
            EXPECT_GT(after.seconds, before.seconds) << step.label;
        }
    }
    EXPECT_NEAR(timing("scan: fixed pauses").seconds, 0.5, 0.01);
}

// The reader over the Logic surface

// The reader over Logic's own surface on 42 tracks with a dozen on screen,
// with Logic taking its time (the defaults) or stuck in one respect.
TEST(AXTrackListSurfaceReadTest, TheReaderWaitsForASlowListAndSaysWhatAStuckOneWouldNotDo) {
    using Motion = SimulatedLogic::ListMotion;
    struct Case {
        std::string name;
        Motion motion;
        bool reachedEnd;
        std::vector<std::string> problems;
        std::size_t rows;
    };
    const Motion slow;
    const std::vector<Case> cases{
        {"slow", slow, true, {}, 42},
        {"pages stuck", {slow.stackDelay, std::nullopt, slow.hiddenDelay}, false,
         {"Logic would not move the track list, so only the rows it holds around the screen were read."},
         18},  // held before and after the stack opened: 1 ... 18
        {"stacks stuck", {std::nullopt, slow.pageDelay, slow.hiddenDelay}, true,
         {"Folder 3 was clicked, but it did not open. Not clicked again."}, 39},
        {"hidden view stuck", {slow.stackDelay, slow.pageDelay, std::nullopt}, true,
         {"1 track number(s) are not in Logic's track list \u2014 30. Hidden tracks (Track \u203A Hide) and tracks "
          "Logic does not list are not read; show them in Logic to include them."},
         41},
    };
    for (const auto& c : cases) {
        platform::ScopedManualClock clock;
        SimulatedHost fresh;
        auto& l = fresh.logic;
        for (int n = 1; n <= 2; ++n) l.addTrack("T" + std::to_string(n));
        l.addStack("Drums", {"Kick", "Snare", "Hat"});
        for (int n = 7; n <= 42; ++n) l.addTrack("T" + std::to_string(n)).hidden(n == 30);
        l.setVisibleRows(12);
        l.setListMotion(c.motion);
        l.install();
        AXTrackListSurface list(l.pid());

        const auto result = TrackListReader::read(list, true, true);
        EXPECT_EQ(result.reachedEnd, c.reachedEnd) << c.name;
        EXPECT_EQ(result.problems, c.problems) << c.name;
        EXPECT_EQ(result.rows.size(), c.rows) << c.name;
        EXPECT_FALSE(l.stackOpen(3)) << c.name << ": put back";
        EXPECT_FALSE(l.hiddenShown()) << c.name;
        EXPECT_EQ(l.scrollPosition(), 0) << c.name;
        l.quit();
    }
}

TEST_F(AXTrackListSurfaceTest, TheReaderReadsTheWholeSessionAndPutsItBackAsItWas) {
    addTracks(12);
    auto drums = logic.addStack("Drums", {"Kick", "Snare"});
    drums.addStack("Toms", {"Tom 1", "Tom 2"});
    logic.addStack("Keys", {"Piano", "Organ"}).open();
    addTracks(20);
    logic.addStack("Horns", {"Trumpet", "Sax"});
    logic.trackNamed("Snare").hidden();
    logic.track(3).hidden();
    logic.setVisibleRows(8);
    auto& s = install();

    const auto listedBefore = logic.listedNumbers();
    std::map<int, bool> stacksBefore;
    for (int n : {13, 16, 19, 42}) stacksBefore[n] = logic.stackOpen(n);
    ASSERT_EQ(stacksBefore[19], true);

    const auto result = TrackListReader::read(s, true, true);
    EXPECT_FALSE(result.aborted);
    EXPECT_TRUE(result.reachedEnd);
    EXPECT_TRUE(result.isComplete()) << ::testing::PrintToString(result.problems);
    std::vector<int> all(44);
    for (int n = 1; n <= 44; ++n) all[static_cast<std::size_t>(n - 1)] = n;
    EXPECT_EQ(numbersOf(result.rows), all);
    EXPECT_EQ(rowFor(result.rows, 14)->name, "Kick");
    EXPECT_EQ(rowFor(result.rows, 18)->name, "Tom 2");
    EXPECT_THAT(result.hiddenNumbers, ::testing::ElementsAre(3, 15));
    EXPECT_FALSE(result.opened.empty());

    // Put back: the stacks, the hidden view and the scroll position.
    EXPECT_EQ(result.foldersRestored, true);
    EXPECT_EQ(result.hiddenViewRestored, true);
    EXPECT_TRUE(result.scrollRestored);
    for (const auto& [n, open] : stacksBefore) EXPECT_EQ(logic.stackOpen(n), open) << n;
    EXPECT_FALSE(logic.hiddenShown());
    EXPECT_EQ(logic.listedNumbers(), listedBefore);
    EXPECT_DOUBLE_EQ(logic.scrollPosition(), 0);
}

}  // namespace
}  // namespace tavrel::test
