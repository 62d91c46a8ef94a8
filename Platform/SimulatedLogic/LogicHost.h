#pragma once

// The inside of SimulatedLogic: the session model, the layout on screen, the
// accessibility nodes that present them and what Logic does when driven.
// Handlers hold the host weakly, so elements that outlive it fail quietly.

#include "Platform/SimulatedLogic/LogicModel.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace tavrel::platform::simlogic {

// Where everything is at one moment.
struct Geometry {
    ScreenRect window;
    ScreenRect toolbar;     // the strip above the rows, holding the hide button
    ScreenRect area;        // the visible part of the list
    ScreenRect hideButton;
    ScreenRect controlBar;
    ScreenRect arrange;     // the visible part of the lanes, right of the list
    std::optional<ScreenRect> mixer;  // while the mixer shows
    std::optional<ScreenRect> inspector, library;  // while they show (LogicInspector.cpp)
    double rowHeight = 0;
    double scrollTop = 0;   // points scrolled from the top of the list
    double maxScroll = 0;
    std::vector<ShownRow> shown;
    std::size_t firstHeld = 0, endHeld = 0;  // held rows: shown[firstHeld, endHeld)

    ScreenRect row(std::size_t index) const;
    ScreenRect content() const;
    bool onScreen(const ScreenRect& row) const;
};

// Parts of a row, placed within its frame.
ScreenRect triangleRect(const ScreenRect& row, int depth);
ScreenRect nameFieldRect(const ScreenRect& row, int depth);
ScreenRect controlRect(const ScreenRect& row, int slot);  // Mute 0, Solo 1, Record Enable 2, Has Focus 3
// A track's lane beside its row, and a region on it.
ScreenRect laneRect(const ScreenRect& row, const ScreenRect& arrange);
ScreenRect regionRect(const ScreenRect& lane, const Region& region);

// The deepest element whose frame holds the point, later siblings on top,
// nothing outside a scroll area showing through it.
MemoryAXNode::Ptr clippedHit(const MemoryAXNode::Ptr& root, ScreenPoint point);

// One top-level window: a document window (the project window is one) or
// a dialog's window. Sheets hang on their window and are not listed here.
struct WindowRecord {
    int id = 0;
    MemoryAXNode::Ptr node;
    bool document = true;
    // Document windows only.
    MemoryAXNode::Ptr closeButton;
    MemoryAXNode::Ptr menuEntry;  // its item in the Window menu
    std::string title;
    std::optional<std::string> documentText;  // AXDocument as Logic gives it
    bool edited = false;
    bool minimized = false;
    bool away = false;  // on another desktop: neither listed nor main
    bool hasCloseButton = true;
};

// One open dialog, sheet or dialog window, and what its controls do.
struct DialogRecord {
    int id = 0;
    MemoryAXNode::Ptr node;
    SimulatedLogic::DialogSpec spec;
    bool isSheet = false;
    int parentDialog = 0;  // a sheet on another dialog (Go to Folder on a save panel)
    std::optional<std::string> answer;
    // Layout: rows of controls top to bottom, buttons along the bottom.
    ScreenPoint origin;
    int rows = 0;
    double rowX = 0;
    std::vector<MemoryAXNode::Ptr> buttons;
    MemoryAXNode::Ptr defaultButton;  // what Return presses
    // Save panels.
    bool savePanel = false;
    SimulatedLogic::SavePanelSpec panel;
    MemoryAXNode::Ptr nameField, folderPopUp;
    int goToFolder = 0;  // its open Go to Folder sheet
    // Go to Folder sheets.
    MemoryAXNode::Ptr pathField;
    bool notFoundShown = false;
    // Bounce progress windows.
    bool bounce = false;
    bool stopsOnCommandPeriod = true;
    // The Go To Position dialog: its two position fields.
    MemoryAXNode::Ptr currentField, newField;
    // Radio buttons by group: pressing one selects it alone in its group.
    std::map<std::string, std::vector<std::weak_ptr<MemoryAXNode>>> radioGroups;
    // English titles of the controls pressed (buttons, boxes, radio
    // buttons, pop-ups), in order; greyed ones are not listed.
    std::vector<std::string> presses;
    // Controls whose presses are taken but change nothing.
    std::set<std::string> stuck;
};

// A menu the host opened under a control (a tracks-area menu button, the
// key signature display, an insert slot): its node and what closes it.
struct OpenMenu {
    MemoryAXNode::Ptr menu;
    std::string owner;  // "area:Edit", "key", "slot" ...
};

// The typing state of the Go To Position dialog's New field.
struct PositionEntry {
    std::vector<int> shown{1, 1, 1, 1};  // what the field shows
    std::vector<std::string> typed;       // the parts typed since the field took the keyboard
    std::size_t part = 0;                 // the part typing goes into
    int digits = 0;                       // digits taken since then
};

// The name editor open on a track's row.
struct NameEditorState {
    int trackId = 0;
    MemoryAXNode::Ptr node;  // an "AXTextField" inside the row's name field
};

// What a saved project file holds.
struct InspectorState;
struct MixerWindowState;
struct BounceState;
struct StackingState;
struct MasterBounceState;
struct StemExportState;

struct SavedProject {
    LogicModel model;  // without its undo history
    std::string name;
};

class Host : public std::enable_shared_from_this<Host> {
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    Host(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events, int32_t pid);

    // --- Lifecycle (LogicHost.cpp) -------------------------------------------
    // Once quit, the process stays gone: a later install does nothing.
    void install();
    void quit();
    // The menu bar with Logic's own items, made on first use.
    void ensureMenus();
    // Titles the menus show for the language.
    void applyLanguage();
    std::string shownUndoTitle(const std::string& title) const;

    // --- Logic's own behaviour (LogicHost.cpp); each takes the lock ---------
    // Moves the list by whole pages (+1 down, -1 up); whether it moved.
    bool page(int direction);
    bool scrollTo(double top);
    void toggleStack(int id, bool allNested);
    AXError undo();
    AXError redo();
    void setHiddenShown(bool shown);
    void handleEvent(const InputEvent& event);
    // File › Save (asks where when the project has no file) and Save As….
    AXError save(bool askWhere);
    // Whether a sheet or a modal dialog holds the document commands back.
    bool documentCommandsBlocked() const;

    // --- The list taking its time (LogicMotion.cpp); each takes the lock ----
    // A page action: the list moves after the page delay (never when stuck);
    // whether it will move.
    bool requestPage(int direction);
    // A click or press on a stack's triangle: the stack changes after the
    // stack delay (never when stuck).
    void requestToggle(int id, bool allNested);
    // The hidden-track button, key or menu item: the view changes after the
    // hidden delay (never when stuck).
    void requestHiddenToggle();

    // --- Dragging header rows (LogicDragging.cpp) ----------------------------
    // Where a drop puts the dragged track, and which way the list then scrolls.
    struct RowDrop {
        int id = 0;
        int parent = 0;
        std::optional<int> before;
        int scroll = 0;  // -1 up, +1 down
    };
    // Call with the lock held.
    void pressRow(ScreenPoint point, const Geometry& g);
    void dragRow(ScreenPoint point, const Geometry& g);
    std::optional<RowDrop> releaseRow(ScreenPoint point, const Geometry& g);
    // The drop shows after its delay (never when stuck); takes the lock.
    void requestRowMove(RowDrop drop);
    void applyRowMove(const RowDrop& drop);

    // --- Renaming (LogicEditing.cpp); each takes the lock --------------------
    // The row's name field was focused or double-clicked: the editor opens
    // after its delay, unless it never does.
    void requestNameEditor(int id);
    void openNameEditor(int id);
    // Escape: the editor goes without writing.
    void closeNameEditor();
    // AXConfirm or Return: the editor goes and the name takes effect.
    AXError commitNameEditor();
    // Names the track, with an undo step "Renaming"; the rename hook runs
    // after, outside the lock.
    void applyRename(int id, std::string name);

    // --- Selection (LogicSelection.cpp) --------------------------------------
    // Edit › Select Tracks › kind ("Audio", "Instrument", "Unused").
    AXError pressSelectTracks(const std::string& kind);
    void applySelectTracks(const std::string& kind);
    void deselectAll();

    // --- Projects (LogicProject.cpp); each takes the lock -------------------
    // The path of the project window's file; none without one.
    std::optional<std::string> projectFile();
    // Records the session as what the project's file holds.
    void keepSaved();
    // File › Close Project: closes, or asks first when there are unsaved changes.
    AXError requestClose();
    // The project goes: its window, its tracks and its history.
    void closeProject();
    // As the workspace asks Logic to open a file; whether Logic took it.
    bool openProject(const std::string& path);
    // The saved file's session becomes the open project (at once).
    void loadProject(const std::string& path);
    AXError revertToSaved();

    // --- Saving, close questions and the Undo item (LogicSaving.cpp) --------
    // Call with the lock held. File › Save of a project with a file: the
    // file is written after the save delay.
    void requestWrite();
    // Writes the project's file at once.
    void writeProject();
    // Logic asks where to save: a save panel after the panel delay.
    void requestSavePanel();
    // Close Project with unsaved changes: the question after its delay.
    void requestCloseQuestion();
    // The sheet asking whether to save the changes.
    void askAboutUnsavedChanges();
    // What the Undo item reads now, catching up with the history after the
    // title delay.
    std::string undoItemTitle();
    // Runs `change` after the delay (under the lock), at once when zero,
    // never when none.
    void later(const std::optional<Seconds>& delay, std::function<void()> change);

    // --- Time and activation (LogicSchedule.cpp) -----------------------------
    // Runs `change` (without the lock) once the clock reaches now + delay,
    // unless the process has quit by then. Needs the process clock to be a
    // ManualClock; throws std::logic_error otherwise.
    void after(Seconds delay, std::function<void()> change);
    // Asked to come forward (AXFrontmost set, or activated): after the
    // activation delay, unless the screen is locked. Call with the lock held.
    void requestActivation();
    // Keeps the workspace's entry for Logic in step. Call with the lock held.
    void syncWorkspace();
    // While installed and attached, every sleep on the clock first looks
    // at the workspace's activations. Call with the lock held.
    void watchWorkspace();
    void unwatchWorkspace();

    // --- Windows (LogicWindows.cpp); call with the lock held -----------------
    WindowRecord& projectRecord();
    WindowRecord* findWindow(int id);
    WindowRecord* findWindow(const MemoryAXNode::Ptr& node);
    // The front document window that is neither minimized nor away.
    WindowRecord* mainWindow();
    int addDocumentWindow(std::string title, std::optional<std::string> documentText);
    void toFront(int id);
    void closeWindow(int id);
    void refreshWindows();
    // Logic's windows in the window list: registered, placed and titled as
    // the records say; brought in front of others' when Logic comes forward.
    void syncWindowServer();

    // --- Hit testing (LogicHost.cpp) ------------------------------------------
    // The first window of the window list that takes clicks at the point:
    // on screen, not transparent (alpha above 0.01), below layer 20.
    std::optional<WindowInfo> windowAt(ScreenPoint point) const;
    // Whether a click at the point reaches Logic.
    bool ownsPoint(ScreenPoint point) const;
    // The record id of Logic's front window that takes clicks at the point
    // (1 for the project window); 0 when none of Logic's does.
    int logicWindowAt(ScreenPoint point) const;
    // Draws one of Logic's windows for the window server.
    void renderWindow(int id, WindowImage& image) const;
    // The element at a point, as the accessibility service asks: within the
    // application when one is given, else system-wide through the window list.
    MemoryAXNode::Ptr hitTest(const MemoryAXNode::Ptr& application, ScreenPoint point);

    // --- Dialogs (LogicDialogs.cpp) ------------------------------------------
    // Call with the lock held; the dialog shows at once when installed.
    int openDialog(SimulatedLogic::DialogSpec spec, int parentDialog = 0);
    int openSavePanel(SimulatedLogic::SavePanelSpec spec);
    int openBounce(const SimulatedLogic::BounceSpec& spec);
    void openGoToFolder(int panel);
    // Delete typed into a focused Go to Folder path field; whether it took
    // it. Call with the lock held.
    bool typeIntoGoToFolder(uint16_t keyCode);
    // Command-A or Command-V for the focused text field (LogicPasting.cpp);
    // whether it took it. Call with the lock held.
    bool pasteIntoFocus(uint16_t keyCode);
    DialogRecord* findDialog(int id);
    // Controls; the lock held.
    MemoryAXNode::Ptr addText(DialogRecord& dialog, std::string text);
    MemoryAXNode::Ptr addButton(DialogRecord& dialog, std::string title, std::function<void()> onPress, bool closes);
    MemoryAXNode::Ptr addCheckBox(DialogRecord& dialog, std::string title, bool checked);
    MemoryAXNode::Ptr addRadioButton(DialogRecord& dialog, std::string title, std::string group, bool selected);
    // Notes a press on a control of the dialog; false when the control is
    // greyed out or stuck, so the press must change nothing.
    bool takePress(int dialogId, const MemoryAXNode& control, const std::string& title);
    MemoryAXNode::Ptr addPopUp(DialogRecord& dialog, std::vector<std::string> items, std::string selected,
                               std::string title);
    MemoryAXNode::Ptr addTextField(DialogRecord& dialog, const SimulatedDialog::TextField& field);
    std::vector<MemoryAXNode::Ptr> addSteppers(DialogRecord& dialog, double value, std::vector<double> steps,
                                               double min, double max);
    void newRow(DialogRecord& dialog);
    // Posts "AXUIElementDestroyed", then takes the dialog (and sheets on it) away.
    void closeDialog(int id);
    // A button's press: its answer, its handler (without the lock), then closing.
    AXError pressButton(int dialog, const std::string& title, const std::function<void()>& onPress, bool closes);
    // Stops the first bounce that heeds Command-Period; whether one did.
    bool stopBounceByKey();

    // --- Colours (LogicColours.cpp); each takes the lock ---------------------
    // Track › Assign Track Color…: the colour window opens after its delay.
    AXError requestColourWindow();
    void openColourWindow();
    std::vector<uint32_t> swatchColours() const;
    // A swatch's frame in the open colour window.
    std::optional<ScreenRect> swatchRect(int index);
    // The swatch under a point of the open colour window.
    std::optional<int> swatchAt(ScreenPoint point);
    // A click on a swatch: the selected tracks take its colour.
    void clickSwatch(int index);
    void renderColourWindow(WindowImage& image) const;
    // The tracks area's region commands: the selected regions take their
    // track's colour, or its name, after the command delay.
    AXError pressRegionCommand(bool colour);
    // The command's change, after the command delay (call with the lock held).
    void scheduleRegionCommand(bool colour);

    // --- Regions and the tracks area's menus (LogicArrange.cpp) --------------
    // Regions follow their tracks' selection as set (call with the lock held).
    void followTrackSelection();
    void selectAllRegions();
    void deselectAllRegions();
    // A click in the lanes: a region is selected alone (Shift: toggled), an
    // empty place deselects every region. Call with the lock held.
    void clickRegions(ScreenPoint point, uint64_t flags);
    // Builds the tracks-area menu buttons (call with the lock held).
    void buildAreaMenus();
    AXError openAreaMenu(const std::string& title, bool showMenu);
    // Builds a menu of items under `holder` (a submenu for a title whose
    // handler is empty and whose children are given); posts nothing.
    struct MenuEntry {
        std::string title;
        std::function<AXError()> onPress{};
        std::vector<MenuEntry> submenu{};
        bool enabled = true;
    };
    MemoryAXNode::Ptr makeMenu(const std::vector<MenuEntry>& entries, ScreenPoint at, const std::string& owner);
    // Closes an open menu of that owner: "AXMenuClosed", then it goes.
    void closeOpenMenu(const std::string& owner);
    MemoryAXNode::Ptr openMenuOf(const std::string& owner) const;

    // --- The mixer and deleting tracks (LogicMixer.cpp) ----------------------
    AXError pressMixerButton();
    void showMixer(bool shown);
    bool scrollMixer(double delta);
    // Strips in mixer order: (track id or minus (1 + channel index), name, inserts).
    struct StripInfo {
        int key = 0;
        std::string name;
        std::vector<std::string> inserts;
    };
    std::vector<StripInfo> stripList() const;
    ScreenRect stripRect(const Geometry& g, std::size_t index) const;
    AXError openSlotMenu(int key, std::size_t slot);
    void chooseForSlot(int key, std::size_t slot, std::optional<std::string> plugin);
    AXError deleteSelectedTracks();
    // Call with the lock held.
    void refreshMixer(const Geometry& g);

    // --- Key signature and Go To Position (LogicControls.cpp) ----------------
    AXError openKeyMenu();
    void pickKey(const std::string& title);
    std::vector<std::string> keyItems() const;
    AXError requestGoToPosition();
    void openGoToPosition();
    void refreshGoToPosition();
    // A key for the Go To Position dialog; whether it took it. Call with the lock held.
    bool typeIntoPosition(uint16_t keyCode);
    void confirmGoToPosition();
    // Keyboard focus: the application's "AXFocusedUIElement" (null: none).
    void setFocus(const MemoryAXNode::Ptr& node);
    MemoryAXNode::Ptr focus() const;

    // --- Clean-up tools (LogicCleanup.cpp) ------------------------------------
    bool audioRegionSelected() const;
    AXError pressRemoveSilence();
    void openRemoveSilence();
    void confirmRemoveSilence(int dialog);
    std::vector<MemoryAXNode::Ptr> addSliders(DialogRecord& dialog, double value, std::vector<double> steps,
                                              double min, double max);
    double playheadPoints() const;
    bool canSplit() const;
    AXError splitAtPlayhead();
    AXError pressInspector();
    // Call with the lock held.
    void refreshInspector(const Geometry& g);
    void refreshCleanupMenus();
    AXError writeInspector(const std::string& control, const AXValue& value);
    AXError pressMute(int id);
    // A click on a row's Mute; whether it hit one (call with the lock held).
    bool clickMute(ScreenPoint point, const Geometry& g);
    // Records a change of the tracks since `before` as one undo step.
    void recordStep(const std::string& action, TrackTable before);

    std::optional<SimulatedLogic::RemoveSilence> silenceSpec;
    std::vector<SimulatedLogic::SilenceRun> silenceRuns;
    int silenceDialog = 0;
    MemoryAXNode::Ptr silenceItem;
    SimulatedLogic::Timeline timeline;
    std::optional<SimulatedLogic::Inspector> inspectorSpec;
    MemoryAXNode::Ptr inspector, inspectorItem;
    int inspectorToggles = 0;
    SimulatedLogic::MuteButtons muteSpec;
    int mutePresses = 0, muteClicks = 0;

    // --- The accessibility view (LogicView.cpp); call with the lock held ----
    Geometry geometry() const;
    // Makes the tree, the window and the picture follow the model.
    void refresh();
    // The project window's part of it: the tracks area and its rows.
    void refreshTracks(const Geometry& g);

    // --- The picture (LogicPicture.cpp) -------------------------------------
    void render(WindowImage& image) const;
    // The mixer's part of it (LogicMixer.cpp); call with the lock held.
    void renderMixer(WindowImage& image, const Geometry& g) const;

    mutable std::recursive_mutex mutex;

    MemoryAXSystem& ax;
    MemoryWindowServer& windows;
    RecordingEventPoster& events;
    const int32_t pid;

    LogicModel model;
    SimulatedLogic::Layout layout;
    double scrollTop = 0;
    bool installed = false;
    bool gone = false;
    bool scrollable = true;
    bool frontmost = true;
    bool edited = false;
    std::string projectName = "Untitled";
    std::string language = "en";
    Seconds callCost{0};
    int pageMoves = 0;
    int bounceStops = 0;
    std::function<void()> scrollHook;
    std::function<void(int)> toggleHook;

    // Activation.
    std::optional<Seconds> activationDelay = Seconds{0};
    bool activationPending = false;
    MemoryWorkspace* workspace = nullptr;
    RunningApplication identity;
    std::size_t seenActivations = 0;

    // Changes made with after() run only while this is what it was then:
    // quitting drops them.
    uint64_t epoch = 0;
    // The every-sleep job that notices the workspace's activations.
    SchedulingClock* watchedClock = nullptr;
    SchedulingClock::JobId watchJob = 0;

    std::vector<WindowRecord> windowStack;  // front to back
    std::map<int, DialogRecord> dialogs;
    std::map<int, DialogRecord> closedDialogs;  // kept for their answers
    // Window-list ids of the windows other than the project window's.
    std::map<int, uint32_t> serverIds;
    bool raisesOverOthers = true;
    bool raiseWanted = false;
    bool wasFrontmost = false;

    // The list taking its time.
    SimulatedLogic::ListMotion motion;
    std::optional<double> pendingTop;    // where the page actions not yet shown leave the list
    std::optional<bool> pendingHidden;   // the hidden-track view once its pending change shows

    // Dragging header rows.
    SimulatedLogic::Dragging dragging;
    std::optional<int> draggedRow;      // the track the button went down on
    bool dragStepped = false;           // a dragged step came since
    int rowMoves = 0;

    // Renaming.
    SimulatedLogic::NameEditor nameEditorSpec;
    std::optional<NameEditorState> editor;
    int editorOpenings = 0;
    int renames = 0;
    std::function<void(int, const std::string&)> renameHook;

    // Selection.
    Seconds selectTracksDelay{0.1};

    // Projects: what each saved file holds, by path.
    std::map<std::string, SavedProject> files;
    SimulatedLogic::ProjectTiming projectTiming;
    int saves = 0;
    int closeAlert = 0;  // the sheet asking about unsaved changes
    // Saving, close questions and the Undo item taking time.
    SimulatedLogic::SaveTiming saveTiming;
    SimulatedLogic::UndoTiming undoTiming;
    bool writePending = false, panelPending = false, closeQuestionPending = false;
    std::optional<uint64_t> undoStampShown;  // the history the Undo item has caught up with
    std::string undoShown;                   // what it reads
    std::optional<uint64_t> undoStampPending;  // the history it is catching up with
    std::optional<uint64_t> undoStampPressed;  // the history Edit › Undo or Redo left
    int nextId = 2;  // 1 is the project window

    // Colours.
    SimulatedLogic::ColourWindow colourSpec;
    int colourDialog = 0;  // the open colour window; 0 when none
    int colourOpenings = 0;
    bool colourPending = false;
    int swatchClicks = 0;
    std::optional<int> swatchPressed;  // the swatch a mouse press went down on
    std::vector<MemoryAXNode::Ptr> swatchNodes;

    // Regions and the tracks area.
    SimulatedLogic::TracksAreaMenus areaSpec;
    SimulatedLogic::RegionsFollow regionsFollow = SimulatedLogic::RegionsFollow::exactly;
    bool regionSelectionSettable = true;
    int regionCommands = 0;
    std::function<void(bool)> regionCommandHook;
    std::vector<OpenMenu> openMenus;

    // The mixer.
    SimulatedLogic::Mixer mixerSpec;
    double mixerLeft = 0;  // points scrolled from the mixer's left end
    bool mixerPending = false;
    std::set<int> loadedStrips, loadingStrips;  // by strip key
    Seconds deleteDelay{0};

    // The key signature and the playhead.
    SimulatedLogic::KeySignature keySpec;
    SimulatedLogic::GoToPosition gotoSpec;
    std::vector<int> playheadPosition{1, 1, 1, 1};
    int gotoDialog = 0;
    bool gotoPending = false;
    PositionEntry entry;
    std::weak_ptr<MemoryAXNode> focusNode;

    struct RowNodes {
        MemoryAXNode::Ptr row, triangle, field, mute, solo, record, focus;
    };
    MemoryAXNode::Ptr app, window, menuBar, controlBar, toolbar, hideButton, area, header, scrollBar;
    std::map<int, RowNodes> rows;  // by track id, while the row is held
    // The lanes beside the rows (a scroll area of "Track N" layout areas)
    // and the regions on them, by region id; the tracks area's menu buttons.
    MemoryAXNode::Ptr arrange;
    struct LaneNodes {
        MemoryAXNode::Ptr lane;
        std::map<int, MemoryAXNode::Ptr> regions;
    };
    std::map<int, LaneNodes> lanes;  // by track id, while the row is held
    std::map<std::string, MemoryAXNode::Ptr> areaButtons;
    // The control bar's Mixer button and key display; the mixer area and its
    // strips (by strip key, each with its slot groups).
    MemoryAXNode::Ptr mixerButton, keyDisplay, mixerArea;
    struct StripNodes {
        MemoryAXNode::Ptr strip, mute, volume;
        std::vector<MemoryAXNode::Ptr> slots;
    };
    std::map<int, StripNodes> stripNodes;
    std::unique_ptr<SimulatedMenuBar> menus;
    // The inspector's channel strips and the Library, made on first use
    // (LogicInspector.h); the region part of the inspector is `inspector`.
    std::shared_ptr<InspectorState> strips;
    // The bounces in place (LogicBouncing.h), made on first use.
    std::shared_ptr<BounceState> bouncing;
    // The plug-in windows of the mixer's slots (LogicMixerWindows.h), made on first use.
    std::shared_ptr<MixerWindowState> mixerWindows;
    // Create Track Stack (LogicStacking.cpp), made on first use.
    std::shared_ptr<StackingState> stacking;
    // The master bounce (LogicMasterBounce.cpp), made on first use.
    std::shared_ptr<MasterBounceState> mastering;
    // File › Export (LogicStemExporting.cpp), made on first use.
    std::shared_ptr<StemExportState> stemExporting;
    MemoryAXNode::Ptr undoItem, redoItem, saveItem, saveAsItem, revertItem, closeItem;
    uint32_t windowID = 0;

private:
    // LogicView.cpp
    void buildApplication();
    // The project window's contents: the control bar and the tracks area.
    void buildProjectWindow();
    void buildTracksArea();
    RowNodes makeRow(const Track& track);
    void updateRow(RowNodes& nodes, const Track& track, const ShownRow& shown, const ScreenRect& frame,
                   const Geometry& g);
    void applyCost(const MemoryAXNode::Ptr& node) const;
    // LogicArrange.cpp
    void refreshLanes(const Geometry& g);
    MemoryAXNode::Ptr makeRegionNode(int trackId, int regionId);

    // LogicWindows.cpp
    void wireDocumentNode(const MemoryAXNode::Ptr& node, int id);
    // LogicSchedule.cpp
    void finishActivation();
    void noticeActivations();
    // LogicDialogs.cpp
    void layoutDialog(DialogRecord& dialog);
    MemoryAXNode::Ptr place(DialogRecord& dialog, MemoryAXNode::Ptr control, double width);
    // Save pressed on a panel; `replacing` once the user agreed to replace.
    void finishSave(int panel, bool replacing);
    // Go pressed (or Return typed) on a Go to Folder sheet.
    void goToFolder(int sheet);

    // The wanted scroll offset within the list's limits.
    double clampScroll(double top) const;
    // What a click at a point would hit: a stack's id, or -1 for the hide
    // button; none for anything else.
    std::optional<int> clickTarget(ScreenPoint point) const;

    std::optional<int> pressTarget_;
    uint64_t pressFlags_ = 0;
};

}  // namespace tavrel::platform::simlogic
