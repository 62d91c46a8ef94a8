// Other open projects with unsaved changes, found and cleared out of the way
// on the simulated Logic, and closing the front project.

#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Organise/ProjectsInTheWay.h"

#include "OrganiseHostFixture.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXError;
using platform::SimulatedLogic;
using platform::SimulatedMenuBar;

class ProjectsInTheWayHostTest : public test::OrganiseHostTest {
protected:
    std::string fileURL(const std::filesystem::path& path) const { return "file://" + path.string() + "/"; }
    // File › Save answered, a moment later, by a question instead of a save.
    void saveAsks(std::vector<std::string> texts, std::string title = {}) {
        SimulatedMenuBar::setHandler(logic.menus().item({"File", "Save"}), [this, texts, title] {
            logic.after(platform::Seconds{2}, [this, texts, title] {
                auto sheet = logic.showDialog(
                    {.kind = SimulatedLogic::DialogSpec::Kind::sheet, .title = title, .texts = texts});
                sheet.addButton("Replace");
                sheet.addButton("Cancel");
            });
            return AXError::success;
        });
    }
};

TEST_F(ProjectsInTheWayHostTest, OnlyOtherProjectsKnownToBeEditedAreInTheWay) {
    const auto other = folder / "Other.logicx";
    std::filesystem::create_directories(other);
    logic.addWindow("Other - Tracks", fileURL(other)).edited();
    logic.addWindow("Unknown - Tracks", fileURL(folder / "Unknown.logicx")).closeButton(false);
    logic.addWindow("Clean - Tracks", fileURL(folder / "Clean.logicx"));
    logic.projectWindow().edited();
    const auto link = folder / "Linked.logicx";
    std::filesystem::create_directory_symlink(project, link);

    const auto found = ProjectsInTheWay::find(logic.pid(), {link});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, other);
    EXPECT_EQ(ProjectsInTheWay::find(logic.pid(), {}).size(), 2u) << "without the run's own, the project is in the way";
}

TEST_F(ProjectsInTheWayHostTest, BringingAProjectForwardMakesItsWindowMain) {
    logic.addWindow("Other - Tracks", fileURL(folder / "Other.logicx"));
    EXPECT_FALSE(logic.projectWindow().isMain());
    EXPECT_TRUE(ProjectsInTheWay::bringToFront(project, logic.pid()));
    EXPECT_TRUE(logic.projectWindow().isMain());
    EXPECT_FALSE(ProjectsInTheWay::bringToFront(folder / "Elsewhere.logicx", logic.pid()));
}

TEST_F(ProjectsInTheWayHostTest, SavingWhereItStands) {
    logic.trackNamed("Pad").rename("Pads");
    logic.setEdited(true);
    EXPECT_EQ(ProjectsInTheWay::clear(project, logic.pid()), std::nullopt);
    EXPECT_FALSE(logic.edited());
    EXPECT_EQ(ProjectsInTheWay::clear(folder / "Elsewhere.logicx", logic.pid()),
              "Elsewhere could not be brought to the front in Logic.");
}

TEST_F(ProjectsInTheWayHostTest, AFailedSaveSaysWhatLogicAskedCutAt200Characters) {
    logic.setEdited(true);
    const std::string longText(230, 'x');
    saveAsks({"The project was changed by another application.", longText}, "Save");
    const std::string question =
        "Save \u2014 The project was changed by another application. \u2014 " + longText;
    EXPECT_EQ(ProjectsInTheWay::clear(project, logic.pid()),
              "Logic did not confirm saving Song. Logic asked: \"" + question.substr(0, 200 + 4) +
                  "\" (Replace / Cancel), cancelled. Save it in Logic, then export.");
    EXPECT_TRUE(logic.dialogs().empty()) << "Logic's questions are cancelled";
    EXPECT_TRUE(logic.edited());

    SimulatedMenuBar::setHandler(logic.menus().item({"File", "Save"}), [] { return AXError::success; });
    EXPECT_EQ(ProjectsInTheWay::clear(project, logic.pid()), "Logic did not confirm saving Song.");
}

TEST_F(ProjectsInTheWayHostTest, ClosingWithoutSavingLeavesTheFileAsLastSaved) {
    logic.trackNamed("Pad").rename("Pads");
    logic.setEdited(true);
    EXPECT_EQ(ProjectsInTheWay::close(project, ProjectsInTheWay::Choice::closeWithoutSaving, logic.pid()),
              std::nullopt);
    EXPECT_FALSE(logic.projectOpen());
    EXPECT_EQ(logic.saveCount(), 0);
    ASSERT_TRUE(logic.openProject(project.string()));
    clock->sleep(platform::Seconds{2});
    EXPECT_TRUE(logic.trackNamed("Pad"));
    EXPECT_FALSE(logic.trackNamed("Pads"));
}

TEST_F(ProjectsInTheWayHostTest, SavingAndClosing) {
    logic.trackNamed("Pad").rename("Pads");
    logic.setEdited(true);
    EXPECT_EQ(ProjectsInTheWay::close(project, ProjectsInTheWay::Choice::saveAndClose, logic.pid()), std::nullopt);
    EXPECT_FALSE(logic.projectOpen());
    EXPECT_EQ(logic.saveCount(), 1);
}

TEST_F(ProjectsInTheWayHostTest, ClosingSentences) {
    struct Case {
        std::string what;
        std::function<void(SimulatedLogic&)> setUp;
        bool save;
        std::string_view summary;
    };
    const std::vector<Case> cases{
        {"a save that does not confirm",
         [](SimulatedLogic& host) {
             SimulatedMenuBar::setHandler(host.menus().item({"File", "Save"}), [] { return AXError::success; });
         },
         true, LogicExportEnvironment::saveNotConfirmed},
        {"another question",
         [](SimulatedLogic& host) {
             SimulatedMenuBar::setHandler(host.menus().item({"File", "Close Project"}), [&host] {
                 host.showDialog({.texts = {"Keep the plug-in settings?"}}).addButton("Keep");
                 return AXError::success;
             });
         },
         false, LogicExportEnvironment::askedUnexpected},
        {"a question about saving while saving",
         [](SimulatedLogic& host) {
             SimulatedMenuBar::setHandler(host.menus().item({"File", "Close Project"}), [&host] {
                 host.showDialog({.texts = {"Save the changes?"}}).addButton("Don\u2019t Save");
                 return AXError::success;
             });
         },
         true, LogicExportEnvironment::askedUnexpected},
        {"never asks, never closes", [](SimulatedLogic& host) { host.setSaveTiming({.closeAskDelay = std::nullopt}); },
         false, LogicExportEnvironment::notClosedInTime},
        {"greyed out",
         [](SimulatedLogic& host) {
             SimulatedMenuBar::setEnabled(host.menus().item({"File", "Close Project"}), false);
         },
         false, LogicExportEnvironment::closeUnavailable},
    };
    logic.quit();
    int32_t pid = 5150;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimulatedLogicTest::resetLogicState();
        SimulatedLogic host(*ax, *windows, *events, ++pid);
        host.addTrack("Pad");
        host.setProjectName("Song");
        host.setProjectPath(project.string());
        host.install();
        host.setEdited(true);
        c.setUp(host);
        const auto report = LogicExportEnvironment(host.pid()).close(c.save);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.summary, c.summary);
        EXPECT_TRUE(host.projectOpen());
        EXPECT_TRUE(host.dialogs().empty());
        host.quit();
    }
}

TEST_F(ProjectsInTheWayHostTest, NothingInFrontToClose) {
    logic.projectWindow().close();
    EXPECT_EQ(LogicExportEnvironment(logic.pid()).close(false).summary, LogicExportEnvironment::nothingInFront);
}

}  // namespace
}  // namespace tavrel
