// Return points on a hand-built Logic: the value types, the track structure
// and its differences, the ways back on offer, going back by Undo and
// reverting to the saved file.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/UserActivity.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace tavrel::test {
namespace {

using platform::AXError;
using platform::MemoryAXNode;
using platform::Seconds;
using ProjectSafety::ReturnOption;
using ProjectSafety::ReturnPoint;
using ProjectSafety::ReturnResult;
using ::testing::ElementsAre;

// A Logic built by hand: one project window with a tracks header, an Edit
// menu whose first item names the newest step of an undo stack, and a File
// menu with Close Project (asking whether to save when there are unsaved
// changes) and Save. Every change is a snapshot of the track list, so Undo
// puts back exactly what was there.
class HandLogic {
public:
    using Node = MemoryAXNode::Ptr;
    static constexpr int32_t pid = 5150;

    struct Track {
        std::string name;
        bool stack = false;
        std::string kind{};  // what Edit › Select Tracks picks it as: "Audio", "Instrument"
        bool operator==(const Track&) const = default;
    };

    explicit HandLogic(std::filesystem::path projectFile) : file(std::move(projectFile)) {
        platform::setWorkspace(workspace);
        app->set("AXFrontmost", true);
        auto bar = app->addChild(MemoryAXNode::make("AXMenuBar"));
        app->set("AXMenuBar", bar->element());
        auto edit = menuOf(top(bar, "Edit"));
        undoItem = item(edit, "Undo");
        undoItem->onAction("AXPress", [this] { return undo(); });
        item(edit, "Redo");
        auto selectTracks = menuOf(item(edit, "Select Tracks"));
        for (const char* kind : {"Audio", "Instrument"})
            item(selectTracks, kind)->onAction("AXPress", [this, kind] {
                selectWhere([&](const Track& track) { return track.kind == kind; });
                return AXError::success;
            });
        item(menuOf(item(edit, "Select")), "Deselect All")->onAction("AXPress", [this] {
            selectWhere([](const Track&) { return false; });
            return AXError::success;
        });
        auto fileMenu = menuOf(top(bar, "File"));
        closeItem = item(fileMenu, "Close Project");
        closeItem->onAction("AXPress", [this] { return closeProject(); });
        item(fileMenu, "Save")->onAction("AXPress", [this] {
            saved = tracks;
            setEdited(false);
            return AXError::success;
        });
        workspace->setOpenHandler([this](const platform::MemoryWorkspace::OpenRequest&) {
            if (reopenAfter) clock->schedule(Seconds(*reopenAfter), [this] { reopen(); });
            return opens;
        });
        setTracks({{"Kick"}, {"Drums", true}, {"Snare"}});
        saved = tracks;
        openWindow();
        showUndo();
    }
    ~HandLogic() { platform::resetWorkspace(); }

    // --- The session ------------------------------------------------------
    void setTracks(std::vector<Track> list) {
        tracks = std::move(list);
        rebuildRows();
    }
    // One undoable step that leaves `after` and the Undo item reading `title`.
    void change(std::string title, std::vector<Track> after) {
        undoStack.emplace_back(std::move(title), tracks);
        setTracks(std::move(after));
        setEdited(true);
        showUndo();
    }
    void rename(int index, std::string title, std::string name) {
        auto after = tracks;
        after.at(index).name = std::move(name);
        change(std::move(title), std::move(after));
    }
    void setEdited(bool on) {
        edited = on;
        if (closeButton) closeButton->set("AXEdited", on);
    }

    // --- Windows ----------------------------------------------------------
    void openWindow(std::optional<std::filesystem::path> document = std::nullopt) {
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks").set("AXDocument", "file://" + document.value_or(file).string() + "/");
        closeButton = window->addChild(MemoryAXNode::make("AXButton"));
        closeButton->set("AXSubrole", "AXCloseButton").set("AXEdited", edited);
        window->set("AXCloseButton", closeButton->element());
        auto area = window->addChild(MemoryAXNode::make("AXScrollArea"));
        header = area->addChild(MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header");
        header->onSet("AXSelectedChildren", [this](const platform::AXValue& value) {
            const auto* chosen = value.as<std::vector<platform::AXElement>>();
            if (!chosen) return AXError::illegalArgument;
            for (const auto& row : header->children())
                row->set("AXSelected", std::ranges::find(*chosen, row->element()) != chosen->end());
            return AXError::success;
        });
        syncWindows();
        rebuildRows();
    }
    void closeWindow() {
        if (window) window->destroy();
        window = header = closeButton = nullptr;
        syncWindows();
    }

    // --- Inspecting -------------------------------------------------------
    int undoPresses() const { return undoItem->actionCount("AXPress"); }
    int closePresses() const { return closeItem->actionCount("AXPress"); }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& track : tracks) list.push_back(track.name);
        return list;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    std::filesystem::path file;
    Node app = ax->addApplication(pid);
    Node window, header, closeButton, undoItem, closeItem;
    std::vector<Track> tracks, saved;
    std::vector<std::pair<std::string, std::vector<Track>>> undoStack;
    bool edited = false;
    // Close Project asks this instead of whether to save.
    std::optional<std::vector<std::string>> otherQuestion;
    int dontSavePresses = 0;
    // Opening the file: whether the workspace takes it, and when the window
    // comes back (never when none).
    bool opens = true;
    std::optional<double> reopenAfter = 2.0;
    // The reopened project shows these tracks instead of the saved ones.
    std::optional<std::vector<Track>> reopenedTracks;
    // Runs after each Undo took effect.
    std::function<void()> onUndo;

private:
    static Node top(const Node& bar, const std::string& title) {
        auto node = bar->addChild(MemoryAXNode::make("AXMenuBarItem"));
        node->set("AXTitle", title).set("AXEnabled", true);
        return node;
    }
    static Node menuOf(const Node& owner) { return owner->addChild(MemoryAXNode::make("AXMenu")); }
    static Node item(const Node& menu, const std::string& title) {
        auto node = menu->addChild(MemoryAXNode::make("AXMenuItem"));
        node->set("AXTitle", title).set("AXEnabled", true).onAction("AXPress");
        return node;
    }

    void syncWindows() {
        std::vector<platform::AXElement> windows;
        for (const auto& child : app->children())
            if (child->role() == "AXWindow") windows.push_back(child->element());
        app->set("AXWindows", std::move(windows));
    }

    void rebuildRows() {
        if (!header) return;
        for (const auto& row : header->children()) row->destroy();
        int number = 0;
        for (const auto& track : tracks) {
            auto row = header->addChild(MemoryAXNode::make("AXLayoutItem"));
            row->set("AXDescription", "Track " + std::to_string(++number) + " \u201C" + track.name + "\u201D")
                .set("AXSelected", false);
            if (track.stack) {
                auto inner = row->addChild(MemoryAXNode::make("AXGroup"));
                inner->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
            }
        }
    }

    void selectWhere(const std::function<bool(const Track&)>& picks) {
        const auto rows = header->children();
        for (std::size_t i = 0; i < rows.size() && i < tracks.size(); ++i) rows[i]->set("AXSelected", picks(tracks[i]));
    }

    void showUndo() {
        undoItem->set("AXTitle", undoStack.empty() ? "Undo" : "Undo " + undoStack.back().first)
            .set("AXEnabled", !undoStack.empty());
    }

    AXError undo() {
        if (undoStack.empty()) return AXError::cannotComplete;
        setTracks(undoStack.back().second);
        undoStack.pop_back();
        setEdited(true);
        showUndo();
        if (onUndo) onUndo();
        return AXError::success;
    }

    AXError closeProject() {
        if (!window) return AXError::cannotComplete;
        if (!edited && !otherQuestion) {
            closeWindow();
            return AXError::success;
        }
        auto sheet = window->addChild(MemoryAXNode::make("AXSheet"));
        auto addButton = [&](const std::string& title, MemoryAXNode::ActionHandler handler) {
            sheet->addChild(MemoryAXNode::make("AXButton"))->set("AXTitle", title).onAction("AXPress", handler);
        };
        auto dismiss = [sheet] {
            sheet->destroy();
            return AXError::success;
        };
        if (otherQuestion) {
            for (const auto& title : *otherQuestion) addButton(title, dismiss);
            return AXError::success;
        }
        addButton("Save", dismiss);
        addButton("Don\u2019t Save", [this] {
            ++dontSavePresses;
            closeWindow();
            return AXError::success;
        });
        addButton("Cancel", dismiss);
        return AXError::success;
    }

    void reopen() {
        undoStack.clear();
        edited = false;
        setTracks(reopenedTracks.value_or(saved));
        openWindow();
        showUndo();
    }
};

class ReturnPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
    }
    void TearDown() override {
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
    }

    static constexpr int32_t pid = HandLogic::pid;
    TempDir dir;
    HandLogic logic{dir / "Song.logicx"};
};

// --- Values -------------------------------------------------------------------

TEST(ReturnPointValue, StepsAreExactTitlesEachOnce) {
    ReturnPoint point;
    EXPECT_EQ(point.maxUndoSteps, 12);
    point.addStep("Undo Renaming");
    point.addStep("Undo Renaming");
    point.addStep("");
    point.addStep("Undo");  // nothing to undo, or a title still being filled in
    point.addStep("Undo Colour Change");
    EXPECT_THAT(point.steps, ElementsAre("Undo Renaming", "Undo Colour Change"));
    EXPECT_EQ(point.stepCount, 3) << "every change counts; titles that name no step do not";
    point.addStep("Undo Renaming", 4);  // a run's four renames at once
    EXPECT_EQ(point.stepCount, 7);
    EXPECT_EQ(point.steps.size(), 2u);

    EXPECT_TRUE(point.hasStep("Undo Renaming"));
    // A step of the same kind with other details, or another spelling, is
    // somebody else's.
    for (const char* other : {"Undo Renaming Region", "undo renaming", "Undo Renaming ", "", "Undo"})
        EXPECT_FALSE(point.hasStep(other)) << other;

    point.steps.push_back("Undo");  // even when a caller writes it in directly
    EXPECT_FALSE(point.hasStep("Undo"));
}

TEST(ReturnPointValue, OptionsAndResults) {
    std::vector<std::string> raws;
    for (auto option : ProjectSafety::allReturnOptions) {
        raws.emplace_back(ProjectSafety::rawValue(option));
        EXPECT_EQ(ProjectSafety::returnOptionFromRaw(ProjectSafety::rawValue(option)), option);
    }
    EXPECT_THAT(raws, ElementsAre("undoOperation", "revertToSaved", "keep"));
    EXPECT_EQ(ProjectSafety::returnOptionFromRaw("Keep"), std::nullopt);
    EXPECT_EQ(ProjectSafety::returnOptionFromRaw(""), std::nullopt);
    std::unordered_set<ReturnOption> set(ProjectSafety::allReturnOptions.begin(), ProjectSafety::allReturnOptions.end());
    EXPECT_EQ(set.size(), 3u);

    EXPECT_EQ(ReturnResult::done("a"), ReturnResult::done("a"));
    EXPECT_NE(ReturnResult::done("a"), ReturnResult::partial("a"));
    EXPECT_NE(ReturnResult::failed("a"), ReturnResult::failed("b"));
}

TEST(ReturnPointValue, CanRevertOnlyToTheSameSavedFile) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Music" / "Song.logicx");
    std::filesystem::create_directory_symlink(dir / "Music", dir / "Link");
    ReturnPoint point;
    point.savedBefore = true;
    point.document = dir / "Music" / "Song.logicx";

    EXPECT_TRUE(ProjectSafety::canRevert(point, dir / "Link" / "Song.logicx"));
    EXPECT_TRUE(ProjectSafety::canRevert(point, dir / "Music" / "." / "Song.logicx"));
    EXPECT_FALSE(ProjectSafety::canRevert(point, dir / "Music" / "Other.logicx"));
    EXPECT_FALSE(ProjectSafety::canRevert(point, std::nullopt));
    EXPECT_FALSE(ProjectSafety::canRevert(std::nullopt, dir / "Music" / "Song.logicx"));

    auto unsaved = point;
    unsaved.savedBefore = false;
    EXPECT_FALSE(ProjectSafety::canRevert(unsaved, dir / "Music" / "Song.logicx"));
    auto noFile = point;
    noFile.document.reset();
    EXPECT_FALSE(ProjectSafety::canRevert(noFile, dir / "Music" / "Song.logicx"));
}

// --- Differences ----------------------------------------------------------------

TEST(ReturnPointDifference, StructureSentences) {
    const std::vector<std::string> before{"Kick", "[Drums]", "Snare", "Bass"};
    struct Case {
        std::vector<std::string> now;
        std::optional<std::string> sentence;
    };
    const std::vector<Case> cases{
        {before, std::nullopt},
        {{"Kick", "[Drums]", "Snare 2", "Bass"}, "row 3 reads \"Snare 2\", \"Snare\" before"},
        {{"Kick", "Drums", "Snare", "Bass"}, "row 2 reads \"Drums\", \"[Drums]\" before"},
        {{"Kick", "[Drums]", "Snare"}, "3 rows on screen, 4 before"},
        {{}, "0 rows on screen, 4 before"},
    };
    int kindReads = 0;
    auto kinds = [&] {
        ++kindReads;
        return ProjectSafety::TrackKinds{};
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectSafety::describeDifference(c.now, before, kinds, std::nullopt), c.sentence);
    EXPECT_EQ(kindReads, 0) << "a point without kinds never reads them";
}

TEST(ReturnPointDifference, KindSentencesTakeTheFirstNameInOrder) {
    const std::vector<std::string> rows{"A"};
    const ProjectSafety::TrackKinds before{{"Bass", "audio"}, {"Keys", "instrument"}, {"Vox", "audio"}};
    struct Case {
        ProjectSafety::TrackKinds now;
        std::optional<std::string> sentence;
    };
    const std::vector<Case> cases{
        {before, std::nullopt},
        {{{"Bass", "audio"}, {"Keys", "audio"}, {"Vox", "audio"}}, "\"Keys\" is audio now, instrument before"},
        {{{"Bass", "audio"}, {"Keys", "instrument"}}, "\"Vox\" is neither kind now, audio before"},
        {{{"Bass", "audio"}, {"Keys", "instrument"}, {"Vox", "audio"}, {"Choir", "audio"}},
         "\"Choir\" is audio now, neither kind before"},
        {{{"Vox", "instrument"}}, "\"Bass\" is neither kind now, audio before"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectSafety::describeDifference(rows, rows, [&] { return c.now; }, before), c.sentence);
    // A structure difference comes first, and kinds are not read for it.
    EXPECT_EQ(ProjectSafety::describeDifference({"B"}, rows, [] { return ProjectSafety::TrackKinds{}; }, before),
              "row 1 reads \"B\", \"A\" before");
}

// --- Reading Logic ----------------------------------------------------------------

TEST_F(ReturnPointTest, TrackStructureMarksStacksAndKeepsUnnamedRows) {
    logic.setTracks({{"Kick"}, {"Drums", true}, {""}, {"", true}, {"Bass \"DI\""}});
    // A row without quote marks at all.
    logic.header->children().at(2)->set("AXDescription", "Track 3");
    EXPECT_THAT(ProjectSafety::trackStructure(pid), ElementsAre("Kick", "[Drums]", "", "[]", "Bass \"DI\""));

    // A triangle deeper than three levels below the row is not looked for.
    auto deep = logic.header->children().at(0);
    auto node = deep;
    for (int level = 0; level < 3; ++level) node = node->addChild(MemoryAXNode::make("AXGroup"));
    node->addChild(MemoryAXNode::make("AXDisclosureTriangle"));
    EXPECT_EQ(ProjectSafety::trackStructure(pid).front(), "Kick");

    logic.closeWindow();
    EXPECT_TRUE(ProjectSafety::trackStructure(pid).empty());
}

TEST_F(ReturnPointTest, MakingAPointReadsFileSavedStateUndoAndTracks) {
    logic.rename(0, "Colour Change", "Kick");
    logic.setEdited(false);
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    EXPECT_EQ(point.document, dir / "Song.logicx");
    EXPECT_TRUE(point.savedBefore);
    EXPECT_EQ(point.undoTitleBefore, "Undo Colour Change");
    EXPECT_TRUE(point.steps.empty());
    EXPECT_THAT(point.structureBefore, ElementsAre("Kick", "[Drums]", "Snare"));
    EXPECT_EQ(point.kindsBefore, std::nullopt);
    EXPECT_EQ(point.maxUndoSteps, 12);

    logic.setEdited(true);
    EXPECT_FALSE(ProjectSafety::makeReturnPoint(pid, false).savedBefore);
    logic.closeButton->failRead("AXEdited", AXError::cannotComplete);
    EXPECT_FALSE(ProjectSafety::makeReturnPoint(pid, false).savedBefore) << "unreadable counts as unsaved";

    logic.closeWindow();
    point = ProjectSafety::makeReturnPoint(pid, false);
    EXPECT_EQ(point.document, std::nullopt);
    EXPECT_FALSE(point.savedBefore);
    EXPECT_TRUE(point.structureBefore.empty());
    EXPECT_THAT(ProjectSafety::returnOptions(point, pid), ElementsAre(ReturnOption::keep));
}

TEST_F(ReturnPointTest, KindsAreAskedOfLogicAndTheSelectionPutBack) {
    logic.setTracks({{"Kick", false, "Audio"}, {"Drums", true}, {"Keys", false, "Instrument"}, {"Vox", false, "Audio"}});
    logic.header->children().at(1)->set("AXSelected", true);
    auto point = ProjectSafety::makeReturnPoint(pid, true);
    EXPECT_EQ(point.kindsBefore,
              (ProjectSafety::TrackKinds{{"Kick", "audio"}, {"Keys", "instrument"}, {"Vox", "audio"}}));
    EXPECT_EQ(logic.header->children().at(1)->getAs<bool>("AXSelected"), true) << "the user's selection is back";
    EXPECT_EQ(logic.header->children().at(0)->getAs<bool>("AXSelected"), false);

    EXPECT_EQ(ProjectSafety::difference(pid, point), std::nullopt);
    logic.tracks.at(2).kind = "Audio";  // the same rows, another kind
    EXPECT_EQ(ProjectSafety::difference(pid, point), "\"Keys\" is audio now, instrument before");

    // A point without kinds never asks Logic for them.
    auto plain = ProjectSafety::makeReturnPoint(pid, false);
    logic.tracks.at(2).kind = "";
    EXPECT_EQ(ProjectSafety::difference(pid, plain), std::nullopt);
}

TEST_F(ReturnPointTest, UndoTitleBareUndoIsReadAgainForAWhile) {
    logic.undoItem->set("AXTitle", "Undo");
    logic.clock->schedule(Seconds(1), [&] { logic.undoItem->set("AXTitle", "Undo Renaming"); });
    EXPECT_EQ(ProjectSafety::readUndoTitle(pid), "Undo Renaming");
    EXPECT_GE(logic.clock->elapsed(), Seconds(1));

    logic.undoItem->set("AXTitle", "Undo");
    const auto start = logic.clock->elapsed();
    EXPECT_EQ(ProjectSafety::readUndoTitle(pid, 3), "Undo");
    EXPECT_NEAR((logic.clock->elapsed() - start).count(), 3.0, 0.25);

    logic.undoItem->set("AXTitle", "Undo");
    logic.clock->schedule(Seconds(0.5), [&] { logic.undoItem->failRead("AXTitle", AXError::cannotComplete); });
    EXPECT_EQ(ProjectSafety::readUndoTitle(pid), "");
}

TEST_F(ReturnPointTest, WaysBackOnOffer) {
    logic.setEdited(false);
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    EXPECT_THAT(ProjectSafety::returnOptions(point, pid), ElementsAre(ReturnOption::keep)) << "no steps yet";

    logic.rename(0, "Renaming", "Kick In");
    point.addStep("Undo Renaming");
    EXPECT_THAT(ProjectSafety::returnOptions(point, pid),
                ElementsAre(ReturnOption::undoOperation, ReturnOption::revertToSaved, ReturnOption::keep));

    auto unsaved = point;
    unsaved.savedBefore = false;
    EXPECT_THAT(ProjectSafety::returnOptions(unsaved, pid), ElementsAre(ReturnOption::undoOperation, ReturnOption::keep));

    logic.rename(2, "Renaming Region", "Snare Top");  // the user's, on top
    EXPECT_THAT(ProjectSafety::returnOptions(point, pid), ElementsAre(ReturnOption::keep));

    logic.undoItem->failRead("AXTitle", AXError::cannotComplete);
    EXPECT_THAT(ProjectSafety::returnOptions(point, pid), ElementsAre(ReturnOption::keep));
}

// --- Going back by Undo ------------------------------------------------------------

TEST_F(ReturnPointTest, UndoTakesBackExactlyOurSteps) {
    logic.rename(2, "Move", "Snare");  // the user's step before ours
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    logic.rename(0, "Renaming", "Kick In");
    point.addStep("Undo Renaming");
    logic.rename(2, "Renaming", "Snare Top");
    point.addStep("Undo Renaming");

    EXPECT_EQ(ProjectSafety::undoSteps(point, pid), ReturnResult::done("Back to where it started (2 undo step(s))."));
    EXPECT_EQ(logic.undoPresses(), 2);
    EXPECT_THAT(logic.names(), ElementsAre("Kick", "Drums", "Snare"));
    ASSERT_EQ(logic.undoStack.size(), 1u) << "the user's own step stays";
    EXPECT_EQ(logic.undoStack.back().first, "Move");

    EXPECT_EQ(ProjectSafety::undoSteps(point, pid), ReturnResult::done("Back to where it started (0 undo step(s))."));
    EXPECT_EQ(logic.undoPresses(), 2);
}

TEST_F(ReturnPointTest, UndoRefusesAForeignChangeOnTop) {
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    logic.rename(0, "Renaming", "Kick In");
    point.addStep("Undo Renaming");

    // The user's later change, of the same kind but not the same step.
    logic.rename(2, "Renaming Region", "Snare Top");
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid),
              ReturnResult::failed("The last step in Logic is \"Undo Renaming Region\", which this operation did not "
                                   "make. Nothing was undone."));
    EXPECT_EQ(logic.undoPresses(), 0);
    EXPECT_THAT(logic.names(), ElementsAre("Kick In", "Drums", "Snare Top"));
}

TEST_F(ReturnPointTest, UndoStopsAtAForeignChangeBetweenOurs) {
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    logic.rename(0, "Renaming", "Kick In");
    logic.rename(1, "Track Stack Change", "Kit");  // the user's, between ours
    logic.rename(2, "Renaming", "Snare Top");
    point.addStep("Undo Renaming", 2);

    EXPECT_EQ(ProjectSafety::undoSteps(point, pid),
              ReturnResult::partial("Undid 1 step(s); the next is \"Undo Track Stack Change\", which this operation "
                                    "did not make."));
    EXPECT_EQ(logic.undoPresses(), 1);
    EXPECT_THAT(logic.names(), ElementsAre("Kick In", "Kit", "Snare"));
}

TEST_F(ReturnPointTest, NeverMorePressesThanTheOperationMadeChanges) {
    logic.rename(2, "Renaming", "Snare Top");  // the user's, with our title, before the operation
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    logic.rename(0, "Renaming", "Kick In");
    point.addStep("Undo Renaming");
    logic.onUndo = [&] {  // Undo leaves a difference behind
        auto now = logic.tracks;
        now[1].name = "Kit";
        logic.setTracks(now);
    };

    EXPECT_EQ(ProjectSafety::undoSteps(point, pid),
              ReturnResult::partial(
                  "Undid 1 step(s), every change this operation made, without getting back to where it started."));
    EXPECT_EQ(logic.undoPresses(), 1);
    EXPECT_THAT(logic.names(), ElementsAre("Kick", "Kit", "Snare Top")) << "the user's rename stays";

    point.stepCount = 0;  // titles written in by hand record no change
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid),
              ReturnResult::failed("This operation recorded no change of its own, so nothing was undone."));
    EXPECT_EQ(logic.undoPresses(), 1);
}

TEST_F(ReturnPointTest, UndoWithoutStepsOrWithoutTitleTouchesNothing) {
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    logic.rename(0, "Renaming", "Kick In");
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid),
              ReturnResult::failed(
                  "The last step in Logic is \"Undo Renaming\", which this operation did not make. Nothing was undone."));

    point.addStep("Undo Renaming");
    logic.undoItem->failRead("AXTitle", AXError::cannotComplete);
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid).kind(), ReturnResult::Kind::failed);
    EXPECT_EQ(logic.undoPresses(), 0);
}

TEST_F(ReturnPointTest, UndoLimits) {
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    for (const char* name : {"K1", "K2", "K3"}) logic.rename(0, "Renaming", name);
    point.addStep("Undo Renaming", 3);

    auto none = point;
    none.maxUndoSteps = -1;
    EXPECT_EQ(ProjectSafety::undoSteps(none, pid),
              ReturnResult::partial("Undid 0 step(s) without getting back to where it started."));
    EXPECT_EQ(logic.undoPresses(), 0);

    auto two = point;
    two.maxUndoSteps = 2;
    EXPECT_EQ(ProjectSafety::undoSteps(two, pid),
              ReturnResult::partial("Undid 2 step(s) without getting back to where it started."));
    EXPECT_EQ(logic.undoPresses(), 2);

    logic.undoItem->set("AXEnabled", false);
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid), ReturnResult::partial("Undid 0 step(s); Undo stopped responding."));
}

TEST_F(ReturnPointTest, EscStopsGoingBackButTheStopOfTheRunBeingUndoneDoesNot) {
    auto point = ProjectSafety::makeReturnPoint(pid, false);
    {
        DriveStop::Drive run;  // the run the user stopped with Esc after two renames
        logic.rename(0, "Renaming", "Kick In");
        point.addStep("Undo Renaming");
        logic.rename(2, "Renaming", "Snare Top");
        point.addStep("Undo Renaming");
        DriveStop::press();
    }
    logic.onUndo = [] { DriveStop::press(); };  // and presses it again as the first Undo lands
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid),
              ReturnResult::partial("Stopped: you pressed Esc. Undid 1 step(s)."));
    EXPECT_EQ(logic.undoPresses(), 1);
    EXPECT_FALSE(DriveStop::isPressed()) << "that stop ended with going back";

    logic.onUndo = nullptr;
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid), ReturnResult::done("Back to where it started (1 undo step(s))."));
    EXPECT_THAT(logic.names(), ElementsAre("Kick", "Drums", "Snare"));
}

// --- Reverting to the saved file ----------------------------------------------------

class RevertTest : public ReturnPointTest {
protected:
    // A saved project, then our rename.
    ReturnPoint renamed() {
        logic.setEdited(false);
        auto point = ProjectSafety::makeReturnPoint(pid, false);
        logic.rename(0, "Renaming", "Kick In");
        point.addStep("Undo Renaming");
        return point;
    }
    void expectUntouched() {
        EXPECT_EQ(logic.closePresses(), 0);
        EXPECT_EQ(logic.dontSavePresses, 0);
        EXPECT_TRUE(logic.workspace->openRequests().empty());
        EXPECT_TRUE(logic.window && logic.window->isValid());
    }
};

TEST_F(RevertTest, ClosesWithoutSavingAndReopensTheSavedFile) {
    const auto point = renamed();
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid),
              ReturnResult::done("Reopened the saved project; the track list is exactly as it was before."));
    EXPECT_EQ(logic.dontSavePresses, 1);
    EXPECT_THAT(logic.workspace->openRequests(),
                ElementsAre(platform::MemoryWorkspace::OpenRequest{(dir / "Song.logicx").string(), "com.apple.logic10"}));
    EXPECT_THAT(logic.names(), ElementsAre("Kick", "Drums", "Snare"));
}

TEST_F(RevertTest, ReopenedWithAnotherTrackList) {
    const auto point = renamed();
    logic.reopenedTracks = {{{"Kick"}, {"Drums", true}}};
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid),
              ReturnResult::partial(
                  "Reopened the saved project, but the track list differs from before: 2 rows on screen, 3 before."));
}

TEST_F(RevertTest, AskedToOpenAgainWhileNothingShows) {
    const auto point = renamed();
    logic.reopenAfter.reset();
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid, 40),
              ReturnResult::failed("The project did not reopen in time."));
    EXPECT_EQ(logic.workspace->openRequests().size(), 3u) << "first, after 10 s and after 25 s";

    logic.closeWindow();
    logic.openWindow();
    logic.rename(0, "Renaming", "Kick In");
    logic.opens = false;
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid),
              ReturnResult::failed("Logic Pro was not found to reopen the project."));
}

TEST_F(RevertTest, RefusesWithoutTouchingLogic) {
    const auto point = renamed();
    const std::string keepIt = " Use Undo, or Logic's own File > Revert.";

    auto unsaved = point;
    unsaved.savedBefore = false;
    EXPECT_EQ(ProjectSafety::revertToSaved(unsaved, pid),
              ReturnResult::failed("The operation did not start from a saved project, so there is no saved version "
                                   "that holds exactly the state before it."));
    auto noFile = point;
    noFile.document.reset();
    EXPECT_EQ(ProjectSafety::revertToSaved(noFile, pid).kind(), ReturnResult::Kind::failed);

    // No step of ours recorded: the newest step may be anyone's.
    auto noSteps = point;
    noSteps.steps.clear();
    EXPECT_EQ(ProjectSafety::revertToSaved(noSteps, pid).kind(), ReturnResult::Kind::failed);

    logic.rename(2, "Renaming Region", "Snare Top");
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid),
              ReturnResult::failed("Something else has changed in Logic since (Undo Renaming Region). Reverting would "
                                   "throw that away too, so it was not done." + keepIt));
    expectUntouched();
}

TEST_F(RevertTest, RefusesWhenTheUndoTitleCannotBeRead) {
    const auto point = renamed();
    logic.undoItem->failRead("AXTitle", AXError::cannotComplete);
    const auto result = ProjectSafety::revertToSaved(point, pid);
    EXPECT_EQ(result.kind(), ReturnResult::Kind::failed);
    EXPECT_THAT(result.sentence(), ::testing::HasSubstr("could not be read"));
    expectUntouched();
}

TEST_F(RevertTest, RefusesAnotherProjectOrNoCloseProject) {
    const auto point = renamed();
    logic.closeWindow();
    logic.openWindow(dir / "Other.logicx");
    logic.rename(0, "Renaming", "X");
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid),
              ReturnResult::failed("Logic's front window is no longer this project."));
    logic.closeWindow();
    logic.openWindow();

    logic.closeItem->set("AXEnabled", false);
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid), ReturnResult::failed("Close Project is not available."));
    expectUntouched();
}

TEST_F(RevertTest, AnotherQuestionIsCancelled) {
    const auto point = renamed();
    logic.otherQuestion = std::vector<std::string>{"OK", "Cancel"};
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid),
              ReturnResult::failed("Logic asked something other than whether to save. Cancelled; nothing was closed."));
    EXPECT_EQ(logic.closePresses(), 1);
    EXPECT_EQ(logic.dontSavePresses, 0);
    EXPECT_TRUE(logic.window->isValid());
    EXPECT_TRUE(logic.window->children().size() == 2u) << "the sheet went";
}

TEST_F(RevertTest, AChangeWhileWaitingForTheUserStopsIt) {
    const auto point = renamed();
    auto session = std::make_shared<platform::MemoryUserSession>();
    platform::setUserSession(session);
    session->noteInput();
    // The user keeps working for a moment, and renames another track.
    logic.clock->schedule(Seconds(0.3), [&] {
        session->noteInput();
        logic.rename(2, "Renaming Region", "Snare Top");
    });
    const auto result = ProjectSafety::revertToSaved(point, pid);
    platform::resetUserSession();
    EXPECT_EQ(result.kind(), ReturnResult::Kind::failed);
    EXPECT_THAT(result.sentence(), ::testing::StartsWith("Something else has changed in Logic since (Undo Renaming Region)"));
    expectUntouched();
}

}  // namespace
}  // namespace tavrel::test
