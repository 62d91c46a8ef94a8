// A save panel pointed at a folder through Go to Folder, on the simulated
// Logic: the path pasted or typed, the pasteboard given back, the three tries
// and the sentences.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using platform::InputEvent;
using platform::InputEventType;
using platform::SimulatedDialog;
using platform::SimulatedLogic;
using Entry = StemExporter::PathEntry;

class GoToFolderTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        platform::setPasteboard(board);
        logic.attach(*workspace);
        logic.addTrack("Kick");
        logic.install();
        // Every key Logic is sent, with the time it came.
        events->setHandler([this](const InputEvent& event) {
            if (event.type == InputEventType::keyDown) {
                keys.push_back({event.keyCode, event.flags, platform::clock().monotonicNow()});
                if (onKey) onKey(event);
            }
            logic.handleEvent(event);
        });
    }
    void TearDown() override {
        logic.quit();
        platform::resetPasteboard();
    }

    struct Key {
        uint16_t code;
        uint64_t flags;
        platform::MonoTime at;
    };
    std::shared_ptr<platform::MemoryPasteboard> board = std::make_shared<platform::MemoryPasteboard>();
    ScopedWorkspace workspace;
    TempDir dir;
    std::vector<Key> keys;
    std::function<void(const InputEvent&)> onKey;
};

TEST_F(GoToFolderTest, APastedPathTakesThePanelThereAndThePasteboardGetsItsItemsBack) {
    const auto folder = dir.path() / "Master 2026";
    std::filesystem::create_directories(folder);
    platform::PasteboardItem picture{{{"public.png", {0x89, 'P', 'N', 'G'}}}};
    platform::PasteboardItem words{{{std::string(platform::Pasteboard::plainTextType), {'h', 'i'}}}};
    board->write({picture, words});

    auto panel = logic.showSavePanel();
    int raises = 0;
    panel.node()->onAction("AXRaise", [&] {
        ++raises;
        return platform::AXError::success;
    });
    DriveStop::Drive drive;
    EXPECT_EQ(StemExporter::goToFolder(folder, panel.node()->element(), logic.pid(), Entry::paste), std::nullopt);
    EXPECT_EQ(panel.folder(), folder.string());
    EXPECT_EQ(raises, 0) << "a panel that has the focus is not raised";
    EXPECT_EQ(board->items(), (std::vector<platform::PasteboardItem>{picture, words}));

    // An empty pasteboard stays empty.
    board->clear();
    EXPECT_EQ(StemExporter::goToFolder(dir.path(), panel.node()->element(), logic.pid(), Entry::paste), std::nullopt);
    EXPECT_TRUE(board->items().empty());
}

TEST_F(GoToFolderTest, ANonAsciiPathIsTypedWithTheInsertionPointAtItsUtf16End) {
    const auto folder = dir.path() / "Kopien \u00E9t\u00E9 \U0001F3B5";
    std::filesystem::create_directories(folder);
    std::optional<platform::AXRange> atDelete;
    onKey = [&](const InputEvent& event) {
        if (event.keyCode == 51)
            if (auto field = logic.keyboardFocus()) atDelete = field->getAs<platform::AXRange>("AXSelectedTextRange");
    };
    auto panel = logic.showSavePanel();
    DriveStop::Drive drive;
    EXPECT_EQ(StemExporter::goToFolder(folder, panel.node()->element(), logic.pid(), Entry::setAndBackspace),
              std::nullopt);
    EXPECT_EQ(panel.folder(), folder.string());
    // The note is two UTF-16 units, one code point, four bytes.
    const std::string typed = folder.string() + "/";
    const int64_t units = static_cast<int64_t>(typed.size()) - 2 /*é é*/ * 1 - 2;
    ASSERT_TRUE(atDelete);
    EXPECT_EQ(atDelete->location, units);
    EXPECT_EQ(atDelete->length, 0);
}

TEST_F(GoToFolderTest, TwoShortcutsThenASlashAndTheThirdAttemptsSentence) {
    // A sheet that is no save panel: nothing opens the Go to Folder sheet.
    SimulatedLogic::DialogSpec spec;
    spec.title = "Tempo";
    auto sheet = logic.showDialog(spec);
    sheet.addButton("Cancel");
    DriveStop::Drive drive;
    const auto start = platform::clock().monotonicNow();
    EXPECT_EQ(StemExporter::goToFolder(dir.path(), sheet.node()->element(), logic.pid(), Entry::paste),
              "\"/\" did not open the Go to Folder sheet (attempt 3; in front afterwards: Logic)");
    const auto end = platform::clock().monotonicNow();
    ASSERT_EQ(keys.size(), 3u);
    using platform::ModifierFlag::command;
    using platform::ModifierFlag::shift;
    EXPECT_EQ(keys[0].code, 5);
    EXPECT_EQ(keys[0].flags & (command | shift), command | shift);
    EXPECT_EQ(keys[1].code, 5);
    EXPECT_EQ(keys[2].code, 44);
    EXPECT_EQ(keys[2].flags & command, 0u);
    auto seconds = [](platform::MonoTime a, platform::MonoTime b) {
        return std::chrono::duration<double>(b - a).count();
    };
    EXPECT_LT(seconds(start, keys[0].at), 0.1);
    EXPECT_GE(seconds(keys[0].at, keys[1].at), 2.5);
    EXPECT_LT(seconds(keys[0].at, keys[1].at), 2.8);
    EXPECT_GE(seconds(keys[2].at, end), 4.0);
    EXPECT_LT(seconds(keys[2].at, end), 4.3);

    // Typing it in: every try uses the shortcut.
    keys.clear();
    EXPECT_EQ(StemExporter::goToFolder(dir.path(), sheet.node()->element(), logic.pid(), Entry::setAndBackspace),
              "\u21E7\u2318G did not open the Go to Folder sheet (attempt 3; in front afterwards: Logic)");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2].code, 5);
}

TEST_F(GoToFolderTest, EscBetweenTriesStopsBeforeTheNextKey) {
    SimulatedLogic::DialogSpec spec;
    spec.title = "Tempo";
    auto sheet = logic.showDialog(spec);
    DriveStop::Drive drive;
    onKey = [](const InputEvent&) { DriveStop::press(); };
    EXPECT_EQ(StemExporter::goToFolder(dir.path(), sheet.node()->element(), logic.pid(), Entry::paste),
              "Stopped: you pressed Esc.");
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(GoToFolderTest, AFolderThePanelCannotReachReadsBackWithAQuestionMark) {
    auto panel = logic.showSavePanel();
    DriveStop::Drive drive;
    EXPECT_EQ(StemExporter::goToFolder(dir.path() / "missing", panel.node()->element(), logic.pid(), Entry::paste),
              "after Go to Folder, the panel's Where: reads \"?\", not the new folder");
    EXPECT_EQ(logic.dialogs().size(), 1u) << "the panel stays; the Go to Folder sheet is gone";
}

TEST_F(GoToFolderTest, ATitledWherePopUpIsReadBack) {
    // The master bounce's save panel has a "Where:" pop-up of its own.
    auto master = logic.masterBounce();
    master.setSpec({.panelFolder = "/Users/me/Music/Logic/Bounces"});
    ASSERT_EQ(LogicMenu::pressOrExplain({"File", "Bounce", "Project or Section"}, logic.pid(), 2), std::nullopt);
    ASSERT_EQ(logic.dialogs().size(), 1u);
    auto buttons = LogicDialog::controls(logic.dialogs().front().node()->element());
    for (const auto& c : buttons)
        if (c.control.role == "AXButton" && c.control.title == "Bounce") (void)c.element.performAction("AXPress");
    ASSERT_EQ(logic.dialogs().size(), 1u);
    auto panel = logic.dialogs().front();
    DriveStop::Drive drive;
    EXPECT_EQ(StemExporter::goToFolder(dir.path() / "missing", panel.node()->element(), logic.pid(), Entry::paste),
              "after Go to Folder, the panel's Where: reads \"Bounces\", not the new folder");
    EXPECT_EQ(StemExporter::goToFolder(dir.path(), panel.node()->element(), logic.pid(), Entry::paste), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
