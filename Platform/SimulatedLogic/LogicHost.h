#pragma once

// The inside of SimulatedLogic: the session model, the layout on screen, the
// accessibility nodes that present them and what Logic does when driven.
// Handlers hold the host weakly, so elements that outlive it fail quietly.

#include "Platform/SimulatedLogic/LogicModel.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace tavrel::platform::simlogic {

// Where everything is at one moment.
struct Geometry {
    ScreenRect window;
    ScreenRect toolbar;     // the strip above the rows, holding the hide button
    ScreenRect area;        // the visible part of the list
    ScreenRect hideButton;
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

    // --- Time and activation (LogicSchedule.cpp) -----------------------------
    // Runs `change` (without the lock) once the clock reaches now + delay.
    void after(Seconds delay, std::function<void()> change);
    // Runs the changes that are due; from the watching clock, so it gives up
    // at once when another thread holds the lock.
    void runDue();
    // Asked to come forward (AXFrontmost set, or activated): after the
    // activation delay, unless the screen is locked. Call with the lock held.
    void requestActivation();
    // Keeps the workspace's entry for Logic in step. Call with the lock held.
    void syncWorkspace();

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

    // --- Dialogs (LogicDialogs.cpp) ------------------------------------------
    // Call with the lock held; the dialog shows at once when installed.
    int openDialog(SimulatedLogic::DialogSpec spec, int parentDialog = 0);
    int openSavePanel(SimulatedLogic::SavePanelSpec spec);
    int openBounce(const SimulatedLogic::BounceSpec& spec);
    void openGoToFolder(int panel);
    DialogRecord* findDialog(int id);
    // Controls; the lock held.
    MemoryAXNode::Ptr addText(DialogRecord& dialog, std::string text);
    MemoryAXNode::Ptr addButton(DialogRecord& dialog, std::string title, std::function<void()> onPress, bool closes);
    MemoryAXNode::Ptr addCheckBox(DialogRecord& dialog, std::string title, bool checked);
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

    // --- The accessibility view (LogicView.cpp); call with the lock held ----
    Geometry geometry() const;
    // Makes the tree, the window and the picture follow the model.
    void refresh();

    // --- The picture (LogicPicture.cpp) -------------------------------------
    void render(WindowImage& image) const;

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

    // Changes waiting for their time; `watching` is read without the lock.
    struct Scheduled {
        MonoTime due;
        uint64_t order = 0;
        std::function<void()> change;
    };
    std::vector<Scheduled> scheduled;
    uint64_t nextOrder = 0;
    std::shared_ptr<Clock> watchClock;
    std::atomic<bool> watching{false};

    std::vector<WindowRecord> windowStack;  // front to back
    std::map<int, DialogRecord> dialogs;
    std::map<int, DialogRecord> closedDialogs;  // kept for their answers
    int nextId = 2;  // 1 is the project window

    struct RowNodes {
        MemoryAXNode::Ptr row, triangle, field, mute, solo, record, focus;
    };
    MemoryAXNode::Ptr app, window, menuBar, controlBar, toolbar, hideButton, area, header, scrollBar;
    std::map<int, RowNodes> rows;  // by track id, while the row is held
    std::unique_ptr<SimulatedMenuBar> menus;
    MemoryAXNode::Ptr undoItem, redoItem, saveItem, saveAsItem;
    uint32_t windowID = 0;

private:
    // LogicView.cpp
    void buildApplication();
    void buildTracksArea();
    RowNodes makeRow(const Track& track);
    void updateRow(RowNodes& nodes, const Track& track, const ShownRow& shown, const ScreenRect& frame,
                   const Geometry& g);
    void applyCost(const MemoryAXNode::Ptr& node) const;

    // LogicWindows.cpp
    void wireDocumentNode(const MemoryAXNode::Ptr& node, int id);
    // LogicSchedule.cpp
    void watchTheClock();
    void unwatchTheClock();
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
