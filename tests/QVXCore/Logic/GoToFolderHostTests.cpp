// Pointing Logic's save panel at a folder through its Go to Folder sheet,
// against the simulated Logic: the folder reached, and each way it fails
// with its sentence.

#include "LogicMenuTestTrees.h"
#include "SimulatedLogicTest.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/GoToFolder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tavrel::test {
namespace {

using platform::SimulatedDialog;
using platform::SimulatedLogic;

struct GoToCase {
    const char* label;
    const char* folder;  // under the test's folder; made unless it starts with "missing"
    // Prepares Logic; gives the dialog to point (a save panel unless it says otherwise).
    std::function<std::optional<SimulatedDialog>(SimulatedLogic&)> prepare;
    std::optional<std::string> sentence;  // none: the panel shows the folder
};

class GoToFolderHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        logic.attach(*workspace);
        logic.addTrack("Kick");
        logic.install();
    }
    void TearDown() override { logic.quit(); }

    ScopedWorkspace workspace;
    TempDir dir;
};

TEST_F(GoToFolderHostTest, ThePanelShowsTheFolderOrTheSentenceSaysWhyNot) {
    const std::vector<GoToCase> cases{
        {"an existing folder", "Kopien \u00E9t\u00E9", {}, std::nullopt},
        {"a folder that is not there", "missing", {},
         "after Go to Folder, the panel's Where: reads \"Logic\", not the new folder"},
        {"Esc pressed during the run", "Esc",
         [](SimulatedLogic&) {
             DriveStop::press();
             return std::nullopt;
         },
         "Stopped: you pressed Esc."},
        {"a sheet that is no save panel", "Other",
         [](SimulatedLogic& l) {
             SimulatedLogic::DialogSpec spec;
             spec.title = "Tempo";
             auto sheet = l.showDialog(spec);
             sheet.addButton("Cancel");
             return std::optional<SimulatedDialog>(sheet);
         },
         "\u21E7\u2318G did not open the Go to Folder sheet (attempt 3; in front afterwards: Logic)"},
        {"Logic kept behind another application", "Behind",
         [](SimulatedLogic& l) {
             l.setActivationDelay(std::nullopt);
             l.setFrontmost(false);
             return std::nullopt;
         },
         "Logic would not come to the front, so no key was sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto folder = dir / c.folder;
        if (!std::string_view(c.folder).starts_with("missing")) std::filesystem::create_directories(folder);
        DriveStop::Drive drive;
        std::optional<SimulatedDialog> dialog;
        if (c.prepare) dialog = c.prepare(logic);
        if (!dialog) dialog = logic.showSavePanel();
        const auto panel = dialog->node()->element();

        EXPECT_EQ(LogicDialog::goToFolder(folder, panel, logic.pid()), c.sentence);
        if (!c.sentence) {
            EXPECT_EQ(dialog->folder(), folder.string());
        }
        EXPECT_EQ(logic.dialogs().size(), 1u) << "the panel stays open; any Go to Folder sheet is gone";

        for (auto& open : logic.dialogs()) open.close();
        logic.setActivationDelay(platform::Seconds(0));
        logic.setFrontmost(true);
    }
}

// Another window of Logic that opens as ⇧⌘G goes out (a plug-in's, a
// question) is no Go to Folder sheet: its field gets no path, and it gets no
// Delete, no Return and no Cancel.
TEST_F(GoToFolderHostTest, AWindowThatOpensAtTheKeyIsNotTakenForTheSheet) {
    const auto folder = dir / "Bounces";
    std::filesystem::create_directories(folder);
    SimulatedLogic::DialogSpec tempo;
    tempo.title = "Tempo";
    auto sheet = logic.showDialog(tempo);
    sheet.addButton("Cancel");
    const auto panel = sheet.node()->element();

    std::optional<SimulatedDialog> other;
    platform::MemoryAXNode::Ptr field;
    auto* scheduler = platform::schedulingClock();
    ASSERT_TRUE(scheduler);
    const auto watch = scheduler->onEverySleep([&] {
        if (other) return;
        for (const auto& event : events->events())
            if (event.type == platform::InputEventType::keyDown && event.keyCode == 5) {
                SimulatedLogic::DialogSpec spec;
                spec.kind = SimulatedLogic::DialogSpec::Kind::dialog;
                spec.title = "Rename";
                other = logic.showDialog(spec);
                field = other->addTextField({"Old name"});
                other->addButton("Cancel");
                other->addButton("OK");
                return;
            }
    });

    // The window keeps the focus, so the later attempts send no key.
    EXPECT_EQ(LogicDialog::goToFolder(folder, panel, logic.pid()),
              "the export panel is not Logic's focused window, so no key was sent");
    scheduler->cancel(watch);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isOpen());
    EXPECT_TRUE(other->presses().empty());
    EXPECT_EQ(field->getAs<std::string>("AXValue"), "Old name");
    for (const auto& event : events->events())
        EXPECT_TRUE(event.keyCode != 51 && event.keyCode != 36) << "Delete or Return reached Logic";
}

}  // namespace
}  // namespace tavrel::test
