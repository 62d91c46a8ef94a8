#include "LogicMenuTestTrees.h"

#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace tavrel::test {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::MemoryAXNode;
using platform::Seconds;
using TrackSelection::Pick;
using TrackSelection::PressOutcome;
using TrackSelection::Selection;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Node = MemoryAXNode::Ptr;

constexpr int32_t pid = 4242;

// Logic's main window with a tracks header of rows "Track N “Name”", its
// menu bar with Edit > Select > Deselect All and Edit > Select Tracks >
// Unused, and a clock on which Logic's answers arrive late.
class TrackSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        TracksAreaMenus::resetForTests();
        Stopwatch::reset();

        window = tree.app->addChild(MemoryAXNode::make("AXWindow"));
        tree.app->set("AXMainWindow", window->element());
        area = window->addChild(MemoryAXNode::make("AXScrollArea"));
        header = area->addChild(MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header").set("AXSelectedChildren", std::vector<AXElement>{});
        header->onSet("AXSelectedChildren", [this](const AXValue& value) {
            const auto* chosen = value.as<std::vector<AXElement>>();
            if (!chosen) return AXError::illegalArgument;
            writes.push_back(*chosen);
            if (!takes || takes(*chosen)) {
                for (auto& [number, row] : rows)
                    row->set("AXSelected", std::ranges::find(*chosen, row->element()) != chosen->end());
            }
            return AXError::success;
        });
        for (int number : {1, 2, 3, 4, 5, 6, 7}) addRow(number, fmt::format("Track {}", number));

        auto edit = tree.top("Edit");
        auto select = MenuTree::item(edit, "Select");
        deselectAll = MenuTree::item(select, "Deselect All");
        deselectAll->onAction("AXPress", [this] {
            select_({});
            return AXError::success;
        });
        auto tracks = MenuTree::item(edit, "Select Tracks");
        unused = MenuTree::item(tracks, "Unused");
    }
    void TearDown() override {
        LogicLocale::resetForTests();
        TracksAreaMenus::resetForTests();
        Stopwatch::reset();
    }

    Node addRow(int number, const std::string& name) {
        auto row = header->addChild(MemoryAXNode::make("AXLayoutItem"));
        row->set("AXDescription", fmt::format("Track {} \u201C{}\u201D", number, name)).set("AXSelected", false);
        rows[number] = row;
        return row;
    }

    // Logic's own selection change (not a write through the header).
    void select_(const Selection& numbers) {
        std::vector<AXElement> chosen;
        for (auto& [number, row] : rows) {
            row->set("AXSelected", numbers.contains(number));
            if (numbers.contains(number)) chosen.push_back(row->element());
        }
        header->set("AXSelectedChildren", chosen);
    }

    Selection shown() const {
        Selection numbers;
        for (const auto& [number, row] : rows)
            if (row->getAs<bool>("AXSelected") == true) numbers.insert(number);
        return numbers;
    }

    // Pressing Unused makes Logic change the selection at these moments
    // after the press.
    void logicAnswers(std::vector<std::pair<double, Selection>> steps) {
        unused->onAction("AXPress", [this, steps] {
            for (const auto& [delay, numbers] : steps)
                clock->schedule(Seconds(delay), [this, numbers] { select_(numbers); });
            return AXError::success;
        });
    }

    platform::ScopedMemoryAccessibility ax;
    platform::ScopedManualClock clock;
    double elapsed() const { return clock->elapsed().count(); }
    ScopedWorkspace workspace;
    MenuTree tree{*ax, pid};
    Node window, area, header, deselectAll, unused;
    std::map<int, Node> rows;
    std::vector<std::vector<AXElement>> writes;
    // Whether Logic takes a written selection; always when empty.
    std::function<bool(const std::vector<AXElement>&)> takes;
};

// --- The tracks header ------------------------------------------------------

TEST_F(TrackSelectionTest, HeaderIsTheGroupDescribedExactlyTracksHeader) {
    EXPECT_EQ(TrackSelection::tracksHeader(pid), std::optional(header->element()));

    struct Case {
        std::string role, description;
        bool found;
    };
    const std::vector<Case> cases{
        {"AXGroup", "Tracks header", true},
        {"AXGroup", "Tracks header 2", false},
        {"AXGroup", "Tracks h", false},
        {"AXGroup", "tracks header", false},
        {"AXScrollArea", "Tracks header", false},
    };
    for (const auto& c : cases) {
        header->set("AXRole", c.role).set("AXDescription", c.description);
        EXPECT_EQ(TrackSelection::tracksHeader(pid).has_value(), c.found) << c.role << " " << c.description;
    }
}

TEST_F(TrackSelectionTest, HeaderSearchKeepsToItsDepthNodeAndTimeBudget) {
    // Depth: the window is 0; the header may sit at 12, not at 13.
    for (int depth : {12, 13}) {
        header->removeFromParent();
        Node parent = window;
        for (int level = 1; level < depth; ++level) parent = parent->addChild(MemoryAXNode::make("AXGroup"));
        parent->addChild(header);
        EXPECT_EQ(TrackSelection::tracksHeader(pid).has_value(), depth == 12) << "depth " << depth;
    }

    // Nodes: window, filler group and its leaves come before the header.
    for (int leaves : {5997, 5998}) {
        for (auto& child : window->children()) child->removeFromParent();
        auto filler = window->addChild(MemoryAXNode::make("AXGroup"));
        for (int i = 0; i < leaves; ++i) filler->addChild(MemoryAXNode::make("AXStaticText"));
        window->addChild(header);
        EXPECT_EQ(TrackSelection::tracksHeader(pid).has_value(), leaves == 5997) << leaves << " leaves";
    }

    // Time: a slow tree ends the search after 6 seconds.
    for (int slowLeaves : {4, 8}) {
        for (auto& child : window->children()) child->removeFromParent();
        auto filler = window->addChild(MemoryAXNode::make("AXGroup"));
        for (int i = 0; i < slowLeaves; ++i) filler->addChild(MemoryAXNode::make("AXStaticText"))->callCost(Seconds(0.5));
        window->addChild(header);
        const double start = elapsed();
        EXPECT_EQ(TrackSelection::tracksHeader(pid).has_value(), slowLeaves == 4) << slowLeaves << " slow leaves";
        EXPECT_LT(elapsed() - start, 7.0);
    }
}

TEST_F(TrackSelectionTest, NoMainWindowMeansNoHeader) {
    tree.app->remove("AXMainWindow");
    window->removeFromParent();
    EXPECT_FALSE(TrackSelection::tracksHeader(pid).has_value());
    EXPECT_FALSE(TrackSelection::tracksHeader(pid + 1).has_value());
}

TEST_F(TrackSelectionTest, RowsAreKeyedByTheNumberAfterTrack) {
    for (auto& child : header->children()) child->removeFromParent();
    rows.clear();
    const std::vector<std::pair<std::optional<std::string>, std::optional<int>>> cases{
        {"Track 12 \u201CBass\u201D", 12},
        {"Track 3", 3},
        {"Track 7x \"odd\"", 7},
        {"Track  12 \u201CBass\u201D", std::nullopt},
        {"track 12 \u201CBass\u201D", std::nullopt},
        {"Track twelve", std::nullopt},
        {"Track ", std::nullopt},
        {"Track 99999999999", std::nullopt},
        {"Tracks header", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    std::vector<int> expected;
    for (const auto& [description, number] : cases) {
        auto row = header->addChild(MemoryAXNode::make("AXLayoutItem"));
        if (description) row->set("AXDescription", *description);
        if (number) expected.push_back(*number);
    }
    std::vector<int> numbers;
    for (const auto& row : TrackSelection::trackHeaders(header->element())) numbers.push_back(row.number);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(TrackSelection::trackHeaders(header->element()).front().element, header->children()[0]->element());
}

TEST_F(TrackSelectionTest, SelectedNumbersAreRowsReadingSelectedTrue) {
    rows[2]->set("AXSelected", true);
    rows[5]->set("AXSelected", true);
    rows[6]->set("AXSelected", "yes");
    rows[7]->failRead("AXSelected", AXError::cannotComplete);
    EXPECT_EQ(TrackSelection::selectedNumbers(header->element()), (Selection{2, 5}));
    EXPECT_EQ(TrackSelection::currentSelection(nullptr, pid), (Selection{2, 5}));

    header->set("AXDescription", "Somewhere else");
    EXPECT_EQ(TrackSelection::currentSelection(nullptr, pid), Selection{});
    EXPECT_FALSE(TrackSelection::readSelection(nullptr, pid).has_value()) << "unreadable is not empty";
}

// --- Selecting ----------------------------------------------------------------

TEST_F(TrackSelectionTest, SelectWritesExactlyTheRowsAndReadsThemBack) {
    const double start = elapsed();
    EXPECT_TRUE(TrackSelection::select({4, 2}, header->element()));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0], ElementsAre(rows[2]->element(), rows[4]->element()));
    EXPECT_EQ(shown(), (Selection{2, 4}));
    EXPECT_GE(elapsed() - start, 0.25);

    EXPECT_TRUE(TrackSelection::select({}, header->element()));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[1].empty());
    EXPECT_EQ(shown(), Selection{});
}

TEST_F(TrackSelectionTest, SelectRefusesATrackWithoutARowAndTouchesNothing) {
    rows[5]->removeFromParent();
    rows[2]->set("AXSelected", true);
    EXPECT_FALSE(TrackSelection::select({3, 5}, header->element()));
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(shown(), (Selection{2}));
    EXPECT_FALSE(TrackSelection::select({3, 42}, header->element()));
    EXPECT_TRUE(writes.empty());
}

TEST_F(TrackSelectionTest, SelectFailsWhenLogicDoesNotTakeTheSelection) {
    takes = [](const std::vector<AXElement>&) { return false; };
    EXPECT_FALSE(TrackSelection::select({3}, header->element()));
    EXPECT_EQ(writes.size(), 1u);
}

TEST_F(TrackSelectionTest, SelectFirmlyRetriesASetAfterOneTrackAlone) {
    // Logic takes several tracks only right after one was chosen alone.
    std::size_t lastSize = 0;
    takes = [&](const std::vector<AXElement>& chosen) {
        const bool ok = chosen.size() < 2 || lastSize == 1;
        lastSize = chosen.size();
        return ok;
    };
    const double start = elapsed();
    EXPECT_TRUE(TrackSelection::selectFirmly({3, 6}, header->element()));
    EXPECT_EQ(shown(), (Selection{3, 6}));
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].size(), 1u);
    EXPECT_GE(elapsed() - start, 0.25 + 0.25 + 0.6);

    // One track gets no second try; a failed single track ends the retry.
    select_({});
    takes = [](const std::vector<AXElement>&) { return false; };
    writes.clear();
    EXPECT_FALSE(TrackSelection::selectFirmly({3}, header->element()));
    EXPECT_EQ(writes.size(), 1u);
    writes.clear();
    EXPECT_FALSE(TrackSelection::selectFirmly({3, 6}, header->element()));
    EXPECT_EQ(writes.size(), 2u) << "the single track failed, so the set is not written again";
}

// --- Pressing Select Tracks ---------------------------------------------------

// The tracks area's own Edit menu button: pressing it shows its menu with
// Select Tracks > Unused; AXCancel or pressing an item closes it.
struct TracksAreaEdit {
    Node button, menu, item;
    bool itemEnabled = true;
    bool closesOnPress = true;
    AXError pressAnswer = AXError::success;
    int presses = 0;

    void install(const Node& window) {
        button = window->insertChild(0, MemoryAXNode::make("AXMenuButton"));
        button->set("AXTitle", "Edit");
        button->onAction("AXPress", [this] {
            if (!menu) open();
            return AXError::success;
        });
    }
    void open() {
        menu = button->addChild(MemoryAXNode::make("AXMenu"));
        auto tracks = menu->addChild(MemoryAXNode::make("AXMenuItem"));
        tracks->set("AXTitle", "Select Tracks");
        auto submenu = tracks->addChild(MemoryAXNode::make("AXMenu"));
        item = submenu->addChild(MemoryAXNode::make("AXMenuItem"));
        item->set("AXTitle", "Unused").set("AXEnabled", itemEnabled);
        item->onAction("AXPress", [this] {
            ++presses;
            if (closesOnPress) close();
            return pressAnswer;
        });
        menu->onAction("AXCancel", [this] {
            close();
            return AXError::success;
        });
    }
    void close() {
        if (menu) menu->destroy();
        menu = nullptr;
    }
};

TEST_F(TrackSelectionTest, PressGoesThroughTheMenuBarFirst) {
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::pressed);
    EXPECT_EQ(unused->actionCount("AXPress"), 1);

    unused->set("AXEnabled", false);
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::greyed);
    EXPECT_EQ(unused->actionCount("AXPress"), 1);
}

TEST_F(TrackSelectionTest, PressFallsBackToTheTracksAreaEditMenu) {
    unused->removeFromParent();
    TracksAreaEdit edit;
    edit.install(window);

    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::pressed);
    EXPECT_EQ(edit.presses, 1);
    EXPECT_FALSE(edit.menu) << "the press closed the menu";

    edit.itemEnabled = false;
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::greyed);
    EXPECT_EQ(edit.presses, 1);
    EXPECT_FALSE(edit.menu) << "a greyed item's menu is closed again";

    EXPECT_EQ(TrackSelection::pressSelectTracks("Instrument", pid), PressOutcome::failed);
    EXPECT_FALSE(edit.menu) << "a missing item's menu is closed again";

    // A press that leaves its menu open: closed after 15 looks.
    edit.itemEnabled = true;
    edit.closesOnPress = false;
    const double start = elapsed();
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::pressed);
    EXPECT_FALSE(edit.menu);
    EXPECT_GE(elapsed() - start, 15 * 0.05);
}

// -25204 (cannot complete) is a press that took only when it can have
// closed its own menu: the tracks area's menu seen closed. A menu-bar item
// pressed where no menu is open, or a menu still open, had no window to
// close: Logic did not answer, and its unchanged selection is no pick.
TEST_F(TrackSelectionTest, CannotCompleteCountsOnlyWhenThePressClosedItsMenu) {
    unused->onAction("AXPress", [] { return AXError::cannotComplete; });
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::failed)
        << "the menu bar's press answered late and the tracks area has no Edit menu";

    TracksAreaEdit edit;
    edit.install(window);
    edit.pressAnswer = AXError::cannotComplete;
    edit.closesOnPress = false;
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::failed);
    EXPECT_EQ(edit.presses, 1);
    EXPECT_FALSE(edit.menu) << "the menu left open is closed again";

    edit.closesOnPress = true;
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::pressed);
    EXPECT_EQ(edit.presses, 2);
}

TEST_F(TrackSelectionTest, ALateAnswerWithTheSelectionUnchangedIsNoPick) {
    select_({2, 5});
    unused->onAction("AXPress", [] { return AXError::cannotComplete; });
    const auto pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.outcome, Pick::Outcome::pressFailed);
    EXPECT_FALSE(pick.answer().has_value());
    EXPECT_EQ(shown(), (Selection{2, 5}));
}

TEST_F(TrackSelectionTest, PressFailsWithoutAnyWayToTheCommand) {
    unused->removeFromParent();
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::failed);

    TracksAreaEdit edit;
    edit.install(window);
    edit.button->onAction("AXPress", [] { return AXError::actionUnsupported; });
    TracksAreaMenus::resetForTests();
    EXPECT_EQ(TrackSelection::pressSelectTracks("Unused", pid), PressOutcome::failed) << "the menu never opens";
}

// --- Asking Logic's pick ------------------------------------------------------

TEST_F(TrackSelectionTest, PickIsReadAndTheSelectionBeforePutBack) {
    select_({2});
    logicAnswers({{0.1, {4, 7}}});
    const auto pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.outcome, Pick::Outcome::picked);
    EXPECT_EQ(pick.answer(), (Selection{4, 7}));
    EXPECT_TRUE(pick.restored);
    EXPECT_TRUE(pick.sentence.empty());
    EXPECT_EQ(shown(), (Selection{2}));
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 0);

    const auto steps = Stopwatch::entries();
    for (auto label : {TrackSelection::readBeforeStep, TrackSelection::pressStep, TrackSelection::readPickStep,
                       TrackSelection::putBackStep})
        EXPECT_EQ(steps.count(std::string(label)), 1u) << label;
    EXPECT_EQ(std::string(TrackSelection::readPickStep), "select tracks: read Logic's pick");
    EXPECT_EQ(std::string(TrackSelection::putBackStep), "select tracks: put the selection back");
    EXPECT_EQ(std::string(TrackSelection::readBeforeStep), "select tracks: read the selection before");
    EXPECT_EQ(std::string(TrackSelection::pressStep), "select tracks: press the command");
}

TEST_F(TrackSelectionTest, ASlowOrStepwiseAnswerIsWaitedFor) {
    struct Case {
        std::string name;
        std::vector<std::pair<double, Selection>> steps;
        Selection expected;
    };
    const std::vector<Case> cases{
        {"answer after 1 s, far beyond the first 0.35 s", {{1.0, {3, 5}}}, {3, 5}},
        {"filled in over 0.3 s", {{0.1, {3}}, {0.25, {3, 5}}, {0.4, {3, 5, 6}}}, {3, 5, 6}},
        {"first cleared, then picked", {{0.05, {}}, {0.15, {6}}}, {6}},
    };
    for (const auto& c : cases) {
        select_({1});
        logicAnswers(c.steps);
        const auto pick = TrackSelection::selectTracks("Unused", pid);
        EXPECT_EQ(pick.answer(), std::optional(c.expected)) << c.name;
        EXPECT_EQ(shown(), (Selection{1})) << c.name;
    }
}

// Logic swapping between two picks every 0.1 s until the wait has ended.
std::vector<std::pair<double, Selection>> flicker() {
    std::vector<std::pair<double, Selection>> steps;
    for (int i = 1; i <= 22; ++i) steps.push_back({i * 0.1, i % 2 ? Selection{3} : Selection{4}});
    return steps;
}

// Logic picking exactly what is selected changes nothing: once the whole
// wait has passed without a change, the unchanged selection is its answer.
TEST_F(TrackSelectionTest, AnUnchangedSelectionIsLogicsPick) {
    struct Case {
        std::string name;
        Selection before;
        std::vector<std::pair<double, Selection>> steps;
    };
    const std::vector<Case> cases{
        {"Logic picks what was selected", {2, 5}, {{0.1, {2, 5}}}},
        {"Logic leaves the selection as it was", {2}, {}},
        {"nothing selected and nothing picked", {}, {}},
        {"cleared for a moment, then the same again", {3}, {{0.05, {}}, {0.1, {3}}}},
    };
    for (const auto& c : cases) {
        select_(c.before);
        logicAnswers(c.steps);
        const double start = elapsed();
        const auto pick = TrackSelection::selectTracks("Unused", pid);
        EXPECT_EQ(pick.outcome, Pick::Outcome::picked) << c.name;
        EXPECT_EQ(pick.answer(), std::optional(c.before)) << c.name;
        EXPECT_TRUE(pick.sentence.empty()) << c.name;
        EXPECT_GE(elapsed() - start, TrackSelection::pickAnswerSeconds) << c.name << ": the whole wait is waited";
        EXPECT_EQ(shown(), c.before) << c.name;
    }
}

TEST_F(TrackSelectionTest, APickThatNeverSettlesOrCannotBeReadIsNoAnswer) {
    struct Case {
        std::string name;
        std::vector<std::pair<double, Selection>> steps;
        bool headerGoes;  // the tracks header stops answering after the press
        std::string sentenceStart;
    };
    const std::vector<Case> cases{
        {"the selection keeps changing", flicker(), false,
         "Logic's track selection was still changing 2 seconds after "},
        {"the selection cannot be read", {}, true, "Logic's track selection could not be read within 2 seconds of "},
    };
    for (const auto& c : cases) {
        header->set("AXDescription", "Tracks header");
        select_({2});
        logicAnswers(c.steps);
        if (c.headerGoes) clock->schedule(Seconds(0.01), [this] { header->set("AXDescription", "Tracks"); });
        const double start = elapsed();
        const auto pick = TrackSelection::selectTracks("Unused", pid);
        EXPECT_EQ(pick.outcome, Pick::Outcome::noAnswer) << c.name;
        EXPECT_FALSE(pick.answer().has_value()) << c.name;
        EXPECT_FALSE(pick.answered()) << c.name;
        EXPECT_THAT(pick.sentence, StartsWith(c.sentenceStart)) << c.name;
        EXPECT_THAT(pick.sentence, HasSubstr("Edit > Select Tracks > Unused")) << c.name;
        EXPECT_THAT(pick.sentence, ::testing::HasSubstr("then try again.")) << c.name;
        EXPECT_LT(elapsed() - start, 4.0) << c.name << ": the wait is bounded";
        clock->sleep(Seconds(3));  // let a late answer land before the next case
    }
}

TEST_F(TrackSelectionTest, TheSelectionBeforeIsPutBackEvenWithoutAnAnswer) {
    select_({2, 5});
    logicAnswers(flicker());
    const auto pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.outcome, Pick::Outcome::noAnswer);
    EXPECT_TRUE(pick.restored);
    EXPECT_EQ(shown(), (Selection{2, 5}));
    ASSERT_FALSE(writes.empty());
    EXPECT_THAT(writes.back(), ElementsAre(rows[2]->element(), rows[5]->element()));
}

TEST_F(TrackSelectionTest, AnEmptySelectionBeforeEndsWithDeselectAll) {
    logicAnswers({{0.1, {3}}});
    const auto pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.answer(), (Selection{3}));
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(shown(), Selection{});
    EXPECT_TRUE(pick.restored);
}

TEST_F(TrackSelectionTest, ASelectionThatCannotBeRestoredIsClearedAndSaidSo) {
    // Track 9 was selected before but has no row now (scrolled away).
    logicAnswers({{0.1, {3}}});
    const auto pick = TrackSelection::selectTracks("Unused", pid, nullptr, Selection{9});
    EXPECT_EQ(pick.answer(), (Selection{3}));
    EXPECT_FALSE(pick.restored);
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 1);
    EXPECT_EQ(shown(), Selection{}) << "not left on Logic's pick";
    EXPECT_THAT(pick.sentence, HasSubstr("could not all be selected again"));
    EXPECT_EQ(Stopwatch::entries().count(std::string(TrackSelection::readBeforeStep)), 0u)
        << "a given selection is not timed as read again";

    // Nothing selected although the caller said 9: what Logic shows, not
    // the caller's stale selection, is what an unchanged pick answers.
    logicAnswers({});
    const auto stale = TrackSelection::selectTracks("Unused", pid, nullptr, Selection{9});
    EXPECT_EQ(stale.outcome, Pick::Outcome::picked);
    EXPECT_EQ(stale.answer(), Selection{});
}

TEST_F(TrackSelectionTest, AGreyedCommandPicksNothingAndTouchesNothing) {
    select_({2});
    unused->set("AXEnabled", false);
    const auto pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.outcome, Pick::Outcome::greyed);
    EXPECT_EQ(pick.answer(), Selection{});
    EXPECT_TRUE(pick.sentence.empty());
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 0);
    EXPECT_EQ(shown(), (Selection{2}));
    EXPECT_EQ(Stopwatch::entries().count(std::string(TrackSelection::readPickStep)), 0u);
}

TEST_F(TrackSelectionTest, NoHeaderOrNoCommandGivesNoPick) {
    unused->removeFromParent();
    select_({2});
    auto pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.outcome, Pick::Outcome::pressFailed);
    EXPECT_FALSE(pick.answer().has_value());
    EXPECT_THAT(pick.sentence, StartsWith("Edit > Select Tracks > Unused could not be pressed in Logic."));
    EXPECT_TRUE(writes.empty()) << "nothing changed, so nothing is put back";
    EXPECT_EQ(shown(), (Selection{2}));

    header->set("AXDescription", "Tracks");
    pick = TrackSelection::selectTracks("Unused", pid);
    EXPECT_EQ(pick.outcome, Pick::Outcome::noTracksHeader);
    EXPECT_FALSE(pick.answer().has_value());
    EXPECT_THAT(pick.sentence, StartsWith("Logic's tracks area could not be found, so "));
    EXPECT_EQ(deselectAll->actionCount("AXPress"), 0);
}

TEST_F(TrackSelectionTest, AFailedPressThatChangedTheSelectionStillPutsItBack) {
    select_({2});
    unused->onAction("AXPress", [this] {
        select_({6});
        return AXError::actionUnsupported;
    });
    const auto pick = TrackSelection::selectTracks("Unused", pid);
    // The menu bar's press failed; the tracks area has no Edit menu.
    EXPECT_EQ(pick.outcome, Pick::Outcome::pressFailed);
    EXPECT_EQ(shown(), (Selection{2}));
    EXPECT_TRUE(pick.restored);
}

}  // namespace
}  // namespace tavrel::test
