// Renaming through the name editor, Logic's own track selection commands,
// and the project as a file: saving, closing, reopening, reverting.

#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "RawReads.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;

constexpr uint16_t kEscape = 53;
constexpr uint16_t kReturn = 36;
constexpr uint16_t kS = 1;

class SimulatedLogicSessionTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    MemoryWorkspace workspace;
    SimulatedLogic logic{ax, windows, events};

    AXElement app() { return ax.application(logic.pid()); }
    AXElement mainWindow() { return element(app(), "AXMainWindow"); }
    AXElement header() {
        return find(mainWindow(), [](const AXElement& e) {
                   return text(e, "AXRole") == "AXGroup" && text(e, "AXDescription") == "Tracks header";
               })
            .value_or(AXElement());
    }
    AXElement row(int number) {
        const auto prefix = "Track " + std::to_string(number);
        for (const auto& child : kids(header())) {
            const auto description = text(child, "AXDescription");
            if (description == prefix || description.starts_with(prefix + " ")) return child;
        }
        return AXElement();
    }
    AXElement nameField(int number) {
        for (const auto& child : kids(row(number)))
            if (text(child, "AXRole") == "AXTextField") return child;
        return AXElement();
    }
    std::vector<std::string> descriptions() {
        std::vector<std::string> out;
        for (const auto& child : kids(header())) out.push_back(text(child, "AXDescription"));
        return out;
    }
    // A menu item by its path of titles.
    AXElement item(const std::vector<std::string>& path) { return menuItem(app(), path); }
    void key(uint16_t code, uint64_t flags = 0) {
        events.post(InputEvent::key(code, true, flags).toProcess(logic.pid()));
        events.post(InputEvent::key(code, false, flags).toProcess(logic.pid()));
    }
    std::vector<int> selectedRows() {
        std::vector<int> out;
        for (const auto& selected : elements(header(), "AXSelectedChildren"))
            out.push_back(std::stoi(text(selected, "AXDescription").substr(6)));
        return out;
    }
};

// --- Renaming --------------------------------------------------------------------

TEST_F(SimulatedLogicSessionTest, FocusingTheNameFieldOpensAnEditorWhoseConfirmRenamesWithAnUndoStep) {
    logic.addTrack("Kick");
    logic.addTrack("Snare");
    logic.install();
    const auto field = nameField(2);
    EXPECT_EQ(text(field, "AXDescription"), "Snare");
    EXPECT_FALSE(element(app(), "AXFocusedUIElement"));

    ASSERT_EQ(field.setAttribute("AXFocused", true), AXError::success);
    const auto editor = element(app(), "AXFocusedUIElement");
    ASSERT_TRUE(editor);
    EXPECT_EQ(text(editor, "AXRole"), "AXTextField");
    EXPECT_EQ(element(editor, "AXParent"), field);
    EXPECT_EQ(text(editor, "AXValue"), "Snare");
    EXPECT_EQ(editor.isAttributeSettable("AXValue"), true);
    EXPECT_EQ(logic.editingTrack(), 2);

    // Writing the value alone changes nothing; confirming does.
    ASSERT_EQ(editor.setAttribute("AXValue", "Snare Top"), AXError::success);
    EXPECT_EQ(logic.trackName(2), "Snare");
    ASSERT_EQ(editor.performAction("AXConfirm"), AXError::success);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Track 1 \u201CKick\u201D", "Track 2 \u201CSnare Top\u201D"}));
    EXPECT_EQ(editor.copyAttribute("AXRole").error(), AXError::invalidUIElement);
    EXPECT_FALSE(element(app(), "AXFocusedUIElement"));
    EXPECT_EQ(text(menuItems(item({"Edit"})).at(0), "AXTitle"), "Undo Renaming");
    EXPECT_TRUE(logic.edited());
    EXPECT_EQ(logic.renameCount(), 1);

    // Edit › Undo and Redo walk the step.
    ASSERT_EQ(menuItems(item({"Edit"})).at(0).performAction("AXPress"), AXError::success);
    EXPECT_EQ(logic.trackName(2), "Snare");
    EXPECT_EQ(logic.undoTitle(), "Undo");
    EXPECT_EQ(text(menuItems(item({"Edit"})).at(1), "AXTitle"), "Redo Renaming");
    ASSERT_EQ(menuItems(item({"Edit"})).at(1).performAction("AXPress"), AXError::success);
    EXPECT_EQ(logic.trackName(2), "Snare Top");

    // The same name again leaves no step.
    nameField(1).setAttribute("AXFocused", true);
    element(app(), "AXFocusedUIElement").performAction("AXConfirm");
    EXPECT_EQ(logic.undoTitle(), "Undo Renaming");
    EXPECT_EQ(logic.renameCount(), 1);
}

TEST_F(SimulatedLogicSessionTest, EscapeClosesTheEditorUnwrittenAndReturnOrADoubleClickWork) {
    logic.addTrack("Kick");
    std::vector<std::pair<int, std::string>> renamed;
    logic.onRename([&](int number, const std::string& name) { renamed.emplace_back(number, name); });
    logic.install();

    nameField(1).setAttribute("AXFocused", true);
    element(app(), "AXFocusedUIElement").setAttribute("AXValue", "Bass");
    key(kEscape);
    EXPECT_EQ(logic.editingTrack(), std::nullopt);
    EXPECT_EQ(logic.trackName(1), "Kick");
    EXPECT_EQ(logic.undoTitle(), "Undo");

    // A double-click on the name opens it too; Return confirms, and Return
    // presses no dialog button meanwhile.
    const auto frame = *logic.rowFrame(1);
    const ScreenPoint onName{frame.minX() + 40, frame.minY() + frame.size.height / 2};
    events.post(InputEvent::mouse(InputEventType::leftMouseDown, onName, 2));
    events.post(InputEvent::mouse(InputEventType::leftMouseUp, onName, 2));
    ASSERT_EQ(logic.editingTrack(), 1);
    element(app(), "AXFocusedUIElement").setAttribute("AXValue", "Kick In");
    key(kReturn);
    EXPECT_EQ(logic.trackName(1), "Kick In");
    EXPECT_EQ(renamed, (std::vector<std::pair<int, std::string>>{{1, "Kick In"}}));
}

TEST_F(SimulatedLogicSessionTest, AnEditorCanBeSlowStaleOrRefusing) {
    logic.addTrack("Kick");
    logic.addTrack("Snare");
    logic.install();
    auto focused = [&] { return element(app(), "AXFocusedUIElement"); };

    // Slow to open, and first showing another row's name.
    logic.setNameEditor({.openDelay = 0.3s, .staleTexts = {"Kick"}});
    nameField(2).setAttribute("AXFocused", true);
    EXPECT_FALSE(focused());
    clock->sleep(0.3s);
    ASSERT_TRUE(focused());
    EXPECT_EQ(text(focused(), "AXValue"), "Kick");
    key(kEscape);
    nameField(2).setAttribute("AXFocused", true);
    clock->sleep(0.3s);
    EXPECT_EQ(text(focused(), "AXValue"), "Snare");
    key(kEscape);

    // A value it will not take, and a confirm it refuses.
    logic.setNameEditor({.valueSettable = false});
    nameField(2).setAttribute("AXFocused", true);
    EXPECT_EQ(focused().isAttributeSettable("AXValue"), false);
    key(kEscape);
    logic.setNameEditor({.valueError = AXError::cannotComplete, .confirmError = AXError::actionUnsupported});
    nameField(2).setAttribute("AXFocused", true);
    EXPECT_EQ(focused().setAttribute("AXValue", "X"), AXError::cannotComplete);
    EXPECT_EQ(focused().performAction("AXConfirm"), AXError::actionUnsupported);
    EXPECT_EQ(logic.editingTrack(), 2) << "a refused confirm leaves the editor open";
    key(kEscape);

    // Focus refused, or taken without an editor.
    logic.setNameEditor({.focusError = AXError::attributeUnsupported});
    EXPECT_EQ(nameField(2).setAttribute("AXFocused", true), AXError::attributeUnsupported);
    logic.setNameEditor({.opens = false});
    EXPECT_EQ(nameField(2).setAttribute("AXFocused", true), AXError::success);
    clock->sleep(2s);
    EXPECT_FALSE(focused());

    // The row shows the new name only a while after the confirm.
    logic.setNameEditor({.commitDelay = 0.5s});
    nameField(2).setAttribute("AXFocused", true);
    focused().setAttribute("AXValue", "Snare Top");
    focused().performAction("AXConfirm");
    EXPECT_EQ(text(row(2), "AXDescription"), "Track 2 \u201CSnare\u201D");
    clock->sleep(0.5s);
    EXPECT_EQ(text(row(2), "AXDescription"), "Track 2 \u201CSnare Top\u201D");
    EXPECT_EQ(logic.renameCount(), 1);
}

// --- Selecting -------------------------------------------------------------------

TEST_F(SimulatedLogicSessionTest, SelectTracksPicksByKindAndRegionsAfterItsDelay) {
    logic.addTrack("Kick").regions(4);
    logic.addTrack("Synth").kind(SimulatedTrackKind::instrument).regions(2);
    logic.addTrack("Spare");
    logic.addStack("Drums", {"Tom"}).open();  // the stack never counts; its empty member does
    logic.addTrack("Pad").kind(SimulatedTrackKind::instrument);
    logic.track(1).selected();
    logic.install();
    EXPECT_EQ(selectedRows(), std::vector<int>{1});

    ASSERT_EQ(item({"Edit", "Select Tracks", "Unused"}).performAction("AXPress"), AXError::success);
    EXPECT_EQ(selectedRows(), std::vector<int>{1}) << "Logic takes a moment";
    clock->sleep(0.1s);
    EXPECT_EQ(selectedRows(), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(flag(row(3), "AXSelected"), true);
    EXPECT_EQ(flag(row(1), "AXSelected"), false);

    logic.setSelectTracksDelay(0s);
    item({"Edit", "Select Tracks", "Instrument"}).performAction("AXPress");
    EXPECT_EQ(logic.selectedNumbers(), (std::vector<int>{2, 6}));
    item({"Edit", "Select Tracks", "Audio"}).performAction("AXPress");
    EXPECT_EQ(logic.selectedNumbers(), (std::vector<int>{1, 3, 5}));
    item({"Edit", "Select", "Deselect All"}).performAction("AXPress");
    EXPECT_TRUE(logic.selectedNumbers().empty());

    // Selecting rows directly: exactly those.
    ASSERT_EQ(header().setAttribute("AXSelectedChildren", std::vector<AXElement>{row(2), row(5)}), AXError::success);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 5}));
    EXPECT_EQ(header().setAttribute("AXSelectedChildren", std::vector<AXElement>{}), AXError::success);
    EXPECT_TRUE(logic.selectedNumbers().empty());
}

// --- The project as a file -------------------------------------------------------

TEST_F(SimulatedLogicSessionTest, ClosingWithUnsavedChangesAsksAndReopeningBringsBackTheSavedFile) {
    const std::string file = "/Users/me/Music/Song.logicx";
    logic.setProjectName("Song");
    logic.setProjectPath(file);
    logic.addTrack("Kick");
    logic.addTrack("Snare");
    logic.attach(workspace);
    logic.install();
    EXPECT_EQ(logic.savedFiles(), std::vector<std::string>{file});

    logic.track(2).rename("Snare Top");
    logic.pushUndo("Renaming");
    EXPECT_EQ(flag(mainWindow(), "AXEdited"), true);

    // Close Project asks, a moment later; Cancel keeps the project as it is.
    ASSERT_EQ(item({"File", "Close Project"}).performAction("AXPress"), AXError::success);
    EXPECT_NE(text(kids(mainWindow()).back(), "AXRole"), "AXSheet");
    clock->sleep(300ms);
    auto sheet = kids(mainWindow()).back();
    ASSERT_EQ(text(sheet, "AXRole"), "AXSheet");
    EXPECT_EQ(text(kids(sheet).at(0), "AXValue"), "Do you want to save the changes made to the project \u201CSong\u201D?");
    EXPECT_TRUE(titled(sheet, "AXButton", "Save"));
    titled(sheet, "AXButton", "Cancel").performAction("AXPress");
    EXPECT_TRUE(logic.projectOpen());

    // Don't Save: the window and the tracks go, Logic keeps running.
    item({"File", "Close Project"}).performAction("AXPress");
    clock->sleep(300ms);
    sheet = kids(mainWindow()).back();
    ASSERT_EQ(titled(sheet, "AXButton", "Don\u2019t Save").performAction("AXPress"), AXError::success);
    EXPECT_FALSE(logic.projectOpen());
    EXPECT_FALSE(mainWindow());
    EXPECT_TRUE(elements(app(), "AXWindows").empty());
    EXPECT_EQ(logic.track(1).number(), 0);
    EXPECT_EQ(flag(item({"File", "Close Project"}), "AXEnabled"), false);

    // The workspace opens the file with Logic: the saved state comes back after a moment.
    EXPECT_FALSE(workspace.openFile("/Users/me/Music/Other.logicx", "com.apple.logic10"));
    ASSERT_TRUE(workspace.openFile(file, "com.apple.logic10"));
    EXPECT_FALSE(mainWindow());
    clock->sleep(1s);
    ASSERT_TRUE(mainWindow());
    EXPECT_EQ(text(mainWindow(), "AXDocument"), "file://" + file + "/");
    EXPECT_EQ(text(mainWindow(), "AXTitle"), "Song - Tracks");
    EXPECT_EQ(flag(mainWindow(), "AXEdited"), false);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Track 1 \u201CKick\u201D", "Track 2 \u201CSnare\u201D"}));
    EXPECT_EQ(logic.undoTitle(), "Undo");
    EXPECT_EQ(logic.track(1).number(), 1) << "handles follow their tracks again";
}

TEST_F(SimulatedLogicSessionTest, SavingKeepsTheFileAndSaveOnTheCloseSheetClosesAfterSaving) {
    const std::string file = "/Users/me/Music/Song.logicx";
    logic.setProjectPath(file);
    logic.addTrack("Kick");
    logic.install();

    // Command-S saves what is there now; Revert to Saved takes later changes back.
    logic.track(1).rename("Kick In");
    logic.setEdited(true);
    key(kS, ModifierFlag::command);
    EXPECT_TRUE(logic.edited()) << "Logic writes a moment later";
    clock->sleep(300ms);
    EXPECT_FALSE(logic.edited());
    EXPECT_EQ(logic.saveCount(), 1);
    logic.track(1).rename("Kick Out");
    logic.setEdited(true);
    EXPECT_EQ(flag(item({"File", "Revert to Saved"}), "AXEnabled"), true);
    item({"File", "Revert to Saved"}).performAction("AXPress");
    EXPECT_EQ(logic.trackName(1), "Kick In");
    EXPECT_FALSE(logic.edited());

    // Without unsaved changes Close Project closes at once; Save on the sheet saves first.
    logic.track(1).rename("Kick Sub");
    logic.setEdited(true);
    item({"File", "Close Project"}).performAction("AXPress");
    clock->sleep(300ms);
    titled(kids(mainWindow()).back(), "AXButton", "Save").performAction("AXPress");
    EXPECT_FALSE(logic.projectOpen());
    logic.setProjectTiming({.openDelay = 0s});
    ASSERT_TRUE(logic.openProject("file://" + file + "/"));
    EXPECT_EQ(logic.trackName(1), "Kick Sub");
    ASSERT_EQ(item({"File", "Close Project"}).performAction("AXPress"), AXError::success);
    EXPECT_FALSE(logic.projectOpen()) << "nothing unsaved: no question";

    // An open that never finishes.
    logic.setProjectTiming({.openDelay = std::nullopt});
    EXPECT_TRUE(logic.openProject(file));
    clock->sleep(60s);
    EXPECT_FALSE(logic.projectOpen());
}

// Saving, its panel, the question before closing and the Undo item's title
// each take their time, or never come (stuck).
struct SlowChange {
    std::string label;
    // Sets the change's delay (none: never).
    std::function<void(SimulatedLogic&, std::optional<Seconds>)> slow;
    // Presses through the application element.
    std::function<void(SimulatedLogic&, const AXElement&)> act;
    std::function<bool(const SimulatedLogic&)> happened;
    std::optional<Seconds> delay{};
};

std::ostream& operator<<(std::ostream& out, const SlowChange& c) { return out << c.label; }

class SimulatedLogicSlowTest : public SimulatedLogicSessionTest, public ::testing::WithParamInterface<SlowChange> {};

TEST_P(SimulatedLogicSlowTest, TakesItsTimeOrNeverComes) {
    const auto& c = GetParam();
    logic.setProjectPath("/Users/me/Music/Song.logicx");
    logic.addTrack("Kick");
    logic.install();
    logic.pushUndo("Track Color");
    logic.pushUndo("Renaming");
    logic.setEdited(true);
    c.slow(logic, c.delay);

    c.act(logic, app());
    EXPECT_FALSE(c.happened(logic)) << "not at once";
    clock->sleep(0.25s);
    EXPECT_FALSE(c.happened(logic));
    clock->sleep(c.delay ? 0.05s : 60s);
    EXPECT_EQ(c.happened(logic), c.delay.has_value());
}

std::vector<SlowChange> slowChanges() {
    const std::vector<SlowChange> changes{
        {"SaveWritesTheFile", [](SimulatedLogic& l, auto d) { l.setSaveTiming({.saveDelay = d}); },
         [](auto&, const AXElement& a) { menuItem(a, {"File", "Save"}).performAction("AXPress"); },
         [](const auto& l) { return !l.edited() && l.saveCount() == 1; }},
        {"SaveAsShowsItsPanel", [](SimulatedLogic& l, auto d) { l.setSaveTiming({.panelDelay = d}); },
         [](auto&, const AXElement& a) { menuItem(a, {"File", "Save As\u2026"}).performAction("AXPress"); },
         [](const auto& l) { return l.dialogs().size() == 1; }},
        {"CloseProjectAsksAboutUnsavedChanges",
         [](SimulatedLogic& l, auto d) { l.setSaveTiming({.closeAskDelay = d}); },
         [](auto&, const AXElement& a) { menuItem(a, {"File", "Close Project"}).performAction("AXPress"); },
         [](const auto& l) { return l.dialogs().size() == 1 && l.projectOpen(); }},
        {"UndoItemNamesTheStepUndoUncovered", [](SimulatedLogic& l, auto d) { l.setUndoTiming({.titleDelay = d}); },
         [](auto& l, const AXElement& a) {
             menuItem(a, {"Edit", "Undo Renaming"}).performAction("AXPress");
             EXPECT_EQ(l.undoItemTitle(), "Undo") << "bare while Logic names the step";
         },
         [](const auto& l) { return l.undoItemTitle() == "Undo Track Color"; }},
    };
    std::vector<SlowChange> cases;
    for (const auto& change : changes) {
        for (const char* suffix : {"Slowly", "Never"}) {
            auto c = change;
            c.delay = std::string_view(suffix) == "Slowly" ? std::optional<Seconds>(0.3s) : std::nullopt;
            c.label = change.label + suffix;
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, SimulatedLogicSlowTest, ::testing::ValuesIn(slowChanges()),
                         [](const auto& info) { return info.param.label; });

TEST_F(SimulatedLogicSessionTest, AnOldUndoTitleCanLingerInsteadOfTheBareWord) {
    logic.addTrack("Kick");
    logic.install();
    logic.pushUndo("Track Color");
    logic.pushUndo("Renaming");
    logic.setUndoTiming({.titleDelay = 0.3s, .keepsOldTitle = true});
    item({"Edit", "Undo Renaming"}).performAction("AXPress");
    EXPECT_EQ(logic.undoItemTitle(), "Undo Renaming") << "the title of the step already undone";
    EXPECT_EQ(logic.undoTitle(), "Undo Track Color");
    clock->sleep(0.3s);
    EXPECT_EQ(logic.undoItemTitle(), "Undo Track Color");
    logic.pushUndo("Renaming");
    EXPECT_EQ(logic.undoItemTitle(), "Undo Renaming") << "a new step names itself at once";
}

// --- Time ----------------------------------------------------------------------------

TEST(SimulatedLogicTime, ChangesThatTakeTimeRunOnTheManualClockAndGoWithLogic) {
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic(ax, windows, events);
    int runs = 0;
    EXPECT_THROW(logic.after(1s, [&] { ++runs; }), std::logic_error) << "no manual clock installed";

    ScopedManualClock clock;
    logic.install();
    logic.after(1s, [&] { ++runs; });
    logic.after(2s, [&] { ++runs; });
    clock->sleep(1s);
    EXPECT_EQ(runs, 1);
    logic.quit();
    clock->sleep(5s);
    EXPECT_EQ(runs, 1) << "dropped when Logic quit";
}

}  // namespace
}  // namespace tavrel::platform
