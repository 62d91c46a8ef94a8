// Saving before a change on a hand-built Logic: saved at once, File › Save
// pressed and waited for, refusals with their sentences, the "where to save"
// panel refused or answered with the copy folder, and the time-out.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/UserActivity.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::test {
namespace {

using platform::AXError;
using platform::MemoryAXNode;
using platform::Seconds;
using ProjectSafety::SaveOutcome;

// Logic with one project window and File › Save; what Save does is up to
// the test (by default the project is saved at once).
class SaveLogic {
public:
    using Node = MemoryAXNode::Ptr;
    static constexpr int32_t pid = 6160;

    SaveLogic() {
        app->set("AXFrontmost", true);
        auto bar = app->addChild(MemoryAXNode::make("AXMenuBar"));
        app->set("AXMenuBar", bar->element());
        auto file = bar->addChild(MemoryAXNode::make("AXMenuBarItem"));
        file->set("AXTitle", "File").set("AXEnabled", true);
        saveItem = file->addChild(MemoryAXNode::make("AXMenu"))->addChild(MemoryAXNode::make("AXMenuItem"));
        saveItem->set("AXTitle", "Save").set("AXEnabled", true).onAction("AXPress", [this] {
            if (onSave) return onSave();
            setEdited(false);
            return AXError::success;
        });
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks");
        closeButton = window->addChild(MemoryAXNode::make("AXButton"));
        window->set("AXCloseButton", closeButton->element());
        setEdited(true);
        syncWindows();
    }

    void setEdited(bool on) { closeButton->set("AXEdited", on); }
    bool edited() const { return closeButton->getAs<bool>("AXEdited").value_or(true); }
    int savePresses() const { return saveItem->actionCount("AXPress"); }

    // A sheet on the window with a title and Cancel.
    Node sheet(const std::string& title) {
        auto node = window->addChild(MemoryAXNode::make("AXSheet"));
        node->set("AXTitle", title);
        node->addChild(MemoryAXNode::make("AXButton"))->set("AXTitle", "Cancel").onAction("AXPress", [node] {
            node->destroy();
            return AXError::success;
        });
        return node;
    }
    // A window of its own with this subrole.
    Node windowWith(const std::string& subrole, const std::string& title) {
        auto node = app->addChild(MemoryAXNode::make("AXWindow"));
        node->set("AXSubrole", subrole).set("AXTitle", title);
        syncWindows();
        return node;
    }
    // Logic's save panel: the name field holding `name`, and Save, which
    // saves (the project then reads saved) and closes the panel.
    Node savePanel(const std::string& name) {
        auto panel = sheet("Save");
        nameField = panel->addChild(MemoryAXNode::make("AXTextField"));
        nameField->set("AXIdentifier", "saveAsNameTextField").set("AXValue", name).settable("AXValue");
        panel->addChild(MemoryAXNode::make("AXButton"))->set("AXTitle", "Save").onAction("AXPress", [this, panel] {
            savedAs = nameField->getAs<std::string>("AXValue");
            panel->destroy();
            setEdited(false);
            return AXError::success;
        });
        return panel;
    }

    void syncWindows() {
        std::vector<platform::AXElement> windows;
        for (const auto& child : app->children())
            if (child->role() == "AXWindow") windows.push_back(child->element());
        app->set("AXWindows", std::move(windows));
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    Node app = ax->addApplication(pid);
    Node window, closeButton, saveItem, nameField;
    std::function<AXError()> onSave;
    std::optional<std::string> savedAs;
};

class SaveBeforeChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        ProjectSafety::resetSaveStateForTests();
    }
    void TearDown() override {
        ProjectSafety::resetSaveStateForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
    }

    static constexpr int32_t pid = SaveLogic::pid;
    SaveLogic logic;
    TempDir dir;
};

TEST_F(SaveBeforeChangeTest, ASavedProjectIsSavedAtOnce) {
    logic.setEdited(false);
    logic.sheet("Bounce");  // not even looked at
    EXPECT_TRUE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(logic.savePresses(), 0);
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), std::nullopt);
    EXPECT_EQ(ProjectSafety::isSaved(pid), true);
}

TEST_F(SaveBeforeChangeTest, PressesSaveAndWaitsForLogic) {
    EXPECT_EQ(ProjectSafety::isSaved(pid), false);
    logic.onSave = [&] {
        logic.clock->schedule(Seconds(1.5), [&] { logic.setEdited(false); });
        return AXError::success;
    };
    const auto outcome = ProjectSafety::saveProject(pid, 20);
    EXPECT_EQ(outcome, (SaveOutcome{.saved = true, .problem = std::nullopt, .askedWhere = false, .presses = 1}));
    EXPECT_FALSE(logic.edited());
    EXPECT_LT(logic.clock->elapsed(), Seconds(3));
}

TEST_F(SaveBeforeChangeTest, EscStopsASaveButTheStopOfAnEarlierRunDoesNot) {
    {
        DriveStop::Drive run;  // a run the user stopped
        DriveStop::press();
    }
    EXPECT_TRUE(ProjectSafety::save(pid, 20)) << ProjectSafety::lastSaveProblem().value_or("");
    EXPECT_EQ(logic.savePresses(), 1);

    logic.setEdited(true);
    logic.onSave = [] {
        DriveStop::press();  // Esc while Logic is slow to save
        return AXError::success;
    };
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), "Stopped: you pressed Esc. The project was not saved.");
    EXPECT_EQ(logic.savePresses(), 2) << "not pressed again";
    EXPECT_FALSE(DriveStop::isPressed()) << "the stop ended with the save";
}

TEST_F(SaveBeforeChangeTest, RefusesWhileLogicShowsADialog) {
    logic.sheet("Bounce");
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), "Logic is showing \u201CBounce\u201D. Answer it in Logic, then run again.");
    EXPECT_FALSE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_EQ(logic.savePresses(), 0);

    // The next save starts with a clean slate.
    logic.window->children().back()->destroy();
    EXPECT_TRUE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), std::nullopt);
}

TEST_F(SaveBeforeChangeTest, GreyedOutSave) {
    logic.saveItem->set("AXEnabled", false);
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(),
              "File \u203A Save is greyed out in Logic. Click the project's main window in Logic, then run again.");

    // A floating window that holds Logic (modal) is named instead.
    logic.windowWith("AXFloatingWindow", "Tempo")->set("AXModal", true);
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), "Logic is showing \u201CTempo\u201D. Answer it in Logic, then run again.");
}

TEST_F(SaveBeforeChangeTest, AskedWhereToSaveWithoutACopyFolder) {
    SaveLogic::Node panel;
    logic.onSave = [&] {
        panel = logic.savePanel("Song");
        return AXError::success;
    };
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_TRUE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_EQ(ProjectSafety::lastSaveProblem(),
              "Logic asked where to save this project (\u201CSave\u201D): it may come from an older Logic, or sit in a "
              "folder Logic can't write to. Save it once yourself with File \u203A Save As, then run again.");
    EXPECT_FALSE(panel->isValid()) << "the panel was cancelled";
    EXPECT_EQ(logic.savePresses(), 1);
}

TEST_F(SaveBeforeChangeTest, AnotherSheetAfterSaveIsLeftForTheUser) {
    // A question that comes up with the press, with a Save button of its own
    // but no name field: not the panel that asks where.
    SaveLogic::Node question;
    logic.onSave = [&] {
        question = logic.sheet("Tempo");
        question->addChild(MemoryAXNode::make("AXButton"))->set("AXTitle", "Save");
        return AXError::success;
    };
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_TRUE(question->isValid()) << "not cancelled";
    EXPECT_FALSE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), "Logic is showing \u201CTempo\u201D. Answer it in Logic, then run again.");
    EXPECT_EQ(logic.savePresses(), 1);

    // Logic saved all the same: the sheet stays, the save counts.
    question->destroy();
    logic.onSave = [&] {
        question = logic.sheet("Tempo");
        logic.setEdited(false);
        return AXError::success;
    };
    EXPECT_TRUE(ProjectSafety::save(pid, 20));
    EXPECT_TRUE(question->isValid());
}

TEST_F(SaveBeforeChangeTest, AFloatingWindowAfterSaveIsIgnored) {
    logic.onSave = [&] {
        logic.windowWith("AXFloatingWindow", "Saving");
        logic.clock->schedule(Seconds(2), [&] { logic.setEdited(false); });
        return AXError::success;
    };
    EXPECT_TRUE(ProjectSafety::save(pid, 20));
    EXPECT_FALSE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_EQ(logic.savePresses(), 1);
}

TEST_F(SaveBeforeChangeTest, TimeOutNamesTheRealLimit) {
    logic.onSave = [] { return AXError::success; };  // Logic never saves
    struct Case {
        double limit;
        int presses;
        std::string sentence;
    };
    // Presses more than 4 s apart, three at most.
    for (const auto& c : {Case{20, 3, "Logic didn't save the project within 20 seconds."},
                          Case{6, 2, "Logic didn't save the project within 6 seconds."},
                          Case{2.5, 1, "Logic didn't save the project within 2.5 seconds."}}) {
        const int before = logic.savePresses();
        const auto outcome = ProjectSafety::saveProject(pid, c.limit);
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.problem, c.sentence);
        EXPECT_EQ(ProjectSafety::lastSaveProblem(), c.sentence);
        EXPECT_EQ(logic.savePresses() - before, c.presses) << c.limit;
    }
}

TEST_F(SaveBeforeChangeTest, NoMainWindowIsTreatedAsUnsaved) {
    logic.window->destroy();
    logic.syncWindows();
    EXPECT_EQ(ProjectSafety::isSaved(pid), std::nullopt);
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), "Logic didn't save the project within 20 seconds.");
    EXPECT_EQ(logic.savePresses(), 3);
}

TEST_F(SaveBeforeChangeTest, FreeNamesInTheCopyFolder) {
    EXPECT_EQ(ProjectSafety::freeProjectName(dir.path(), "Project"), "Project");
    std::filesystem::create_directories(dir / "Project.logicx");
    EXPECT_EQ(ProjectSafety::freeProjectName(dir.path(), "Project"), "Project 2");
    std::ofstream(dir / "Project 2.logicx") << "x";
    std::filesystem::create_directories(dir / "Project 4.logicx");
    EXPECT_EQ(ProjectSafety::freeProjectName(dir.path(), "Project"), "Project 3");
    EXPECT_EQ(ProjectSafety::freeProjectName(dir / "missing", "Project"), "Project");
}

TEST_F(SaveBeforeChangeTest, TheCopyFolderAnswersThePanel) {
    const auto folder = dir / "Copies" / "Run";
    std::filesystem::create_directories(folder / "Song.logicx");
    std::filesystem::create_directories(folder / "Song 2.logicx");
    std::vector<std::filesystem::path> visited;
    ProjectSafety::setFolderNavigator([&](const std::filesystem::path& to, const platform::AXElement&, int32_t) {
        visited.push_back(to);
        return std::optional<std::string>{};
    });
    logic.onSave = [&] {
        logic.savePanel("Song.logicx");
        return AXError::success;
    };
    {
        ProjectSafety::ScopedSaveCopyFolder copy(folder);
        EXPECT_TRUE(ProjectSafety::save(pid, 20));
    }
    EXPECT_EQ(ProjectSafety::saveCopyFolder(), std::nullopt);
    EXPECT_EQ(logic.savedAs, "Song 3");
    EXPECT_THAT(visited, ::testing::ElementsAre(folder));
    EXPECT_FALSE(ProjectSafety::lastSaveAskedWhere());
}

TEST_F(SaveBeforeChangeTest, APanelTheCopyFolderCannotTakeIsCancelled) {
    const auto folder = dir / "Copies";
    SaveLogic::Node panel;
    logic.onSave = [&] {
        panel = logic.savePanel("");
        return AXError::success;
    };
    ProjectSafety::setSaveCopyFolder(folder);
    // Logic's own Go to Folder cannot reach this panel (it is not in the focused window).
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_TRUE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_FALSE(panel->isValid());
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder is made first";
    EXPECT_EQ(logic.nameField->getAs<std::string>("AXValue"), "Project") << "an empty name becomes Project";

    // The navigator cannot reach the folder.
    ProjectSafety::setFolderNavigator([](const auto&, const auto&, int32_t) {
        return std::optional<std::string>("The Go to Folder sheet did not open.");
    });
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    EXPECT_TRUE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_FALSE(panel->isValid());
    EXPECT_EQ(logic.savedAs, std::nullopt);
}

TEST_F(SaveBeforeChangeTest, ResetClearsTheSharedValues) {
    logic.sheet("Bounce");
    EXPECT_FALSE(ProjectSafety::save(pid, 20));
    ProjectSafety::setSaveCopyFolder(dir.path());
    ProjectSafety::resetSaveStateForTests();
    EXPECT_EQ(ProjectSafety::lastSaveProblem(), std::nullopt);
    EXPECT_FALSE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_EQ(ProjectSafety::saveCopyFolder(), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
