#pragma once

// A simulated Logic Pro for tests of the Logic drivers. It presents, through
// the in-memory accessibility service, window server and event poster, what
// the drivers read and drive in Logic: the main window with its tracks area
// (a scroll area holding the "Tracks header" group of rows around one page),
// track stacks with disclosure triangles, hidden tracks with their
// "Show/Hide Hidden Tracks" button, the menu bar with Edit › Undo, and a
// picture of the window with each row's colour strip.
//
//   ScopedManualClock clock;
//   MemoryAXSystem ax; MemoryWindowServer windows; RecordingEventPoster events;
//   SimulatedLogic logic(ax, windows, events);
//   logic.addTrack("Kick").colour(0xFF0000);
//   auto drums = logic.addStack("Drums", {"Snare", "Hat"});
//   drums.addStack("Toms", {"Tom 1", "Tom 2"});
//   logic.setVisibleRows(12);
//   logic.install();
//   ... drive it through ax.application(logic.pid()) and the poster ...
//   EXPECT_EQ(logic.undoTitle(), "Undo Close/Disclose Track Stack");
//
// Beyond the tracks: menus in English or German (setLanguage), document
// windows and their state (projectWindow, addWindow), activation that takes
// time (setActivationDelay, attach to a workspace, the session's screen
// lock), sheets, dialogs, alerts, save panels with Go to Folder, and the
// bounce window (showDialog, showSavePanel, startBounce). LogicTitles.h
// writes the string tables that go with the German titles.
//
// Logic's own menus: Logic Pro; File (Close Project; Save saves at once, or
// asks where with a save panel when the project has no file; Save As… always
// asks; Revert to Saved; all greyed out while a sheet or a modal dialog is
// open); Edit (Undo and Redo first, then Cut … Select All, Select › Deselect
// All, Select Tracks › Audio, Instrument, Unused); Track (Toggle Hide View);
// Window (Minimize, Zoom, Bring All to Front, then every document window by
// title); Help. The items carry Logic's key commands; Command-S and
// Command-Shift-S save as the menu does.
//
// Renaming: each row's name field ("AXTextField", "AXValue" and
// "AXDescription" the track's name) opens Logic's name editor when its
// "AXFocused" is set true or it is double-clicked: an "AXTextField" inside
// the field, the application's "AXFocusedUIElement" while open, showing the
// name, its "AXValue" settable. "AXConfirm" on it (or Return) names the
// track and leaves the undo step "Undo Renaming" (nothing when the name is
// unchanged); Escape (or "AXCancel") closes it without writing. setNameEditor
// makes the editor slow, absent, stale or refusing.
//
// Selecting: rows read "AXSelected"; the tracks header's "AXSelectedChildren"
// lists the selected rows it holds and is settable (rows it does not hold
// drop out of the selection). Edit › Select Tracks › "Audio", "Instrument" or
// "Unused" (no regions; track stacks never count) selects the tracks of that
// kind, all others deselected, after setSelectTracksDelay (0.1 s unless set);
// Edit › Select › "Deselect All" clears the selection at once.
//
// Projects: Logic keeps what each saved file holds: the session as it was at
// install for a project with a file, at every save (File › Save, Command-S,
// the save panel), and whenever a test calls setEdited(false) or
// setProjectPath. File › Close Project (the project window's close button
// too) closes at once without unsaved changes; with them, a sheet asks "Do you
// want to save the changes made to the project “<name>”?" with "Don’t Save",
// "Cancel" and "Save" (an untitled project's Save opens the save panel and
// stays open). Closed, Logic shows no project window and no tracks (track
// handles read number 0), Logic keeps running. Opening a saved file (the
// attached workspace's openFile of its .logicx path, or openProject) brings
// back what it held after the open delay, with no history and no unsaved
// changes; File › Revert to Saved does so at once. One project at a time.
//
// The window list: Logic's windows are listed in the window server with
// alpha 1, document and dialog windows at layer 0, floating windows at layer
// 3, newest in front; coming forward (activation, a raise, the Window menu)
// brings them in front of other applications' windows unless
// setRaisesOverOthers(false). A click lands in Logic only where the first
// window of the list that takes clicks at that point (on screen, alpha above
// 0.01, layer below 20) is Logic's; the system-wide hit test answers the
// element of that window's application there.
//
// Every setter may be used before or after install(); after it, the
// accessibility tree follows at once. Safe to use from any thread. The
// accessibility system, window server, poster (and an attached workspace)
// must outlive it; install() takes the poster's handler and the system's hit
// test, quit() gives them up.
//
// Time: changes that take time (after(), activation, a dialog's close delay,
// a save panel adding its extension) are jobs on the process clock, which
// must be a ManualClock (a ScopedManualClock made before anything is
// scheduled or a workspace attached): after() and attaching throw
// std::logic_error on any other clock. The clock runs a change when a sleep
// reaches its time, and every accessibility call charges one, even of no
// time, so a change that has come due shows on the next call. The call that
// runs a change reads its values, but an element the change removes still
// answers that one call. Changes still waiting when Logic quits are dropped.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/LogicModel.h"
#include "Platform/SimulatedLogic/SimulatedDialog.h"
#include "Platform/SimulatedLogic/SimulatedMenuBar.h"
#include "Platform/SimulatedLogic/SimulatedWindow.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Geometry.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

using SimulatedTrackKind = simlogic::TrackKind;

// A handle to one track of the simulated session. It follows the track
// when numbers change; once the track is removed, setters do nothing and
// number() reads 0.
class SimulatedTrack {
public:
    SimulatedTrack() = default;

    SimulatedTrack& colour(uint32_t rgb);  // 0xRRGGBB
    SimulatedTrack& rename(std::string name);
    SimulatedTrack& muted(bool on = true);
    SimulatedTrack& soloed(bool on = true);
    SimulatedTrack& recordEnabled(bool on = true);
    SimulatedTrack& hasFocus(bool on = true);
    SimulatedTrack& selected(bool on = true);
    // Hidden with Track › Hide: not listed unless hidden tracks are shown.
    SimulatedTrack& hidden(bool on = true);
    // Stacks: opens or shuts it without an undo step (the session's state).
    SimulatedTrack& open(bool on = true);
    // Stacks: clicks and presses reach the triangle but the stack stays as it is.
    SimulatedTrack& refusesToggle(bool on = true);
    // Replaces the row's "Track N “Name”" description with this text.
    SimulatedTrack& description(std::string raw);
    // Audio unless set.
    SimulatedTrack& kind(SimulatedTrackKind kind);
    // Regions on the track (none unless set): a track without any is unused.
    SimulatedTrack& regions(int count);

    // Members, appended at the end of this stack.
    SimulatedTrack addTrack(std::string name);
    SimulatedTrack addStack(std::string name, std::initializer_list<std::string> members = {});
    void remove();

    int id() const { return id_; }
    // The track's number in the list (every track counts, listed or not); 0
    // when removed.
    int number() const;
    bool exists() const;
    explicit operator bool() const { return exists(); }

private:
    friend class SimulatedLogic;
    SimulatedTrack(std::weak_ptr<simlogic::Host> host, int id) : host_(std::move(host)), id_(id) {}
    template <class F>
    SimulatedTrack& edit(F&& change);

    std::weak_ptr<simlogic::Host> host_;
    int id_ = 0;
};

class SimulatedLogic {
public:
    // Where things are, in screen points. The window's height follows the
    // visible rows unless a window frame is set.
    struct Layout {
        ScreenPoint windowOrigin{0, 25};
        double windowWidth = 1000;
        std::optional<double> windowHeight;
        int visibleRows = 12;
        double rowHeight = 32;
        double headerWidth = 300;  // the tracks area's width
        int heldAbove = 3;         // rows held beyond the visible ones
        int heldBelow = 3;
        std::optional<int> pageRows;  // rows one page action moves; the visible height when none
    };

    // A dialog for showDialog.
    struct DialogSpec {
        // A sheet on the main window, or a window of its own with the
        // subrole "AXDialog" or "AXFloatingWindow".
        enum class Kind { sheet, dialog, floating };
        Kind kind = Kind::sheet;
        std::string title{};                      // "AXTitle"; none when empty
        std::vector<std::string> texts{};         // message lines, one row each
        bool modal = false;                       // "AXModal"
        std::optional<std::string> subrole{};     // in place of the kind's ("AXSystemDialog")
        std::optional<std::string> description{};  // "AXDescription" ("Alert Collector")
        Seconds closeDelay{0};                    // a pressed button closes it this much later
        bool cancelCloses = true;                 // "AXCancel" on the dialog closes it
        // Pressing a button that closes the dialog answers cannotComplete,
        // as a press does when its window goes before the answer.
        bool answersLate = false;
    };

    // Logic's save panel, a sheet on the main window: "Save As:" with the
    // name field, "Tags:" with the tags field ("TagsField"), "Where:" with
    // the folder, a search field ("Search", "AXSearchField"), and the buttons
    // "New Folder", "Cancel", "Save". Save writes the project to
    // <folder>/<name>.<extension> (the project window takes that document,
    // title and a saved state, and the package folder is made when the folder
    // exists); when that file exists a "Replace" alert asks first.
    // Command-Shift-G or "/" opens the Go to Folder sheet on it.
    struct SavePanelSpec {
        std::string name{};  // the project's name when empty
        std::string folder = "/Users/me/Music/Logic";
        std::optional<std::string> nameIdentifier = "saveAsNameTextField";
        std::string extension = "logicx";
        // A name set without the extension reads back with it.
        bool showsExtension = false;
        // After a save, with the saved file's path.
        std::function<void(const std::string& path)> onSave{};
    };

    // The bounce progress window: a modal dialog window titled "Bounce" with
    // the texts in a group, and a stop button unless none.
    struct BounceSpec {
        std::vector<std::string> texts{"Bouncing \u201CUntitled\u201D", "Press Command-Period to stop."};
        std::optional<std::string> stopButton = "Cancel";
        bool stopsOnCommandPeriod = true;
    };

    // How the track-name editor behaves (see Renaming above).
    struct NameEditor {
        Seconds openDelay{0};                     // it shows this long after it was asked for
        std::optional<AXError> focusError{};      // focusing the name field answers this; nothing opens
        bool opens = true;                        // false: the focus is taken but no editor shows
        // The first openings show these texts, one each, instead of the name
        // (an editor still holding another row's name).
        std::vector<std::string> staleTexts{};
        bool valueSettable = true;                // the editor's "AXValue"
        std::optional<AXError> valueError{};      // setting the editor's value answers this
        std::optional<AXError> confirmError{};    // "AXConfirm" answers this; nothing is written
        Seconds commitDelay{0};                   // the row shows the new name this much later
    };

    // How long closing and opening a project take (see Projects above).
    struct ProjectTiming {
        Seconds closeDelay{0};                    // after "Don’t Save"
        std::optional<Seconds> openDelay = Seconds{1};  // none: an open never finishes
    };

    SimulatedLogic(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events,
                   int32_t pid = 4242);
    ~SimulatedLogic();
    SimulatedLogic(const SimulatedLogic&) = delete;
    SimulatedLogic& operator=(const SimulatedLogic&) = delete;

    // --- The session ----------------------------------------------------------
    SimulatedTrack addTrack(std::string name);
    SimulatedTrack addStack(std::string name, std::initializer_list<std::string> members = {});
    // A track put before the track now numbered `number`, beside it (in the
    // same stack); at the end of the list when there is no such number.
    SimulatedTrack insertTrack(int number, std::string name);
    // The track now numbered so, or named so (the first); empty when none.
    SimulatedTrack track(int number) const;
    SimulatedTrack trackNamed(const std::string& name) const;
    void removeTrack(int number);

    void setProjectName(std::string name);  // window title "<name> - Tracks"
    void setProjectPath(std::string path);  // AXDocument "file://<path>/"
    void setEdited(bool edited);

    // --- Renaming, selecting, projects (see above) ----------------------------
    void setNameEditor(NameEditor editor);
    // Called (outside any lock of the host) after a rename took effect, with
    // the track's number and name; a test can change the session there.
    void onRename(std::function<void(int number, const std::string& name)> hook);
    void setSelectTracksDelay(Seconds delay);
    void setProjectTiming(ProjectTiming timing);
    // As the workspace asks Logic to open a file (a path or a file URL).
    bool openProject(const std::string& path);

    // --- Windows and dialogs --------------------------------------------------
    SimulatedWindow projectWindow();
    // Another document window, in front of the others.
    SimulatedWindow addWindow(std::string title, std::optional<std::string> document = std::nullopt);
    SimulatedDialog showDialog(DialogSpec spec);
    SimulatedDialog showSavePanel(SavePanelSpec spec);
    SimulatedDialog showSavePanel();
    SimulatedDialog startBounce(BounceSpec spec);
    SimulatedDialog startBounce();
    // Open dialogs, the latest first (a save panel opened by File › Save too).
    std::vector<SimulatedDialog> dialogs() const;

    // --- The host's behaviour -------------------------------------------------
    void setLayout(const Layout& layout);
    Layout layout() const;
    void setVisibleRows(int rows);
    // Time every accessibility call on Logic's elements charges to the clock.
    void setCallCost(Seconds cost);
    // While false, scroll actions, the scroll bar and the wheel move nothing.
    void setScrollable(bool scrollable);
    // Another application comes forward (false) or Logic does (true), at once.
    void setFrontmost(bool frontmost);
    // How long Logic takes to come forward when asked (AXFrontmost set true,
    // or activated through the attached workspace); none: it never comes. A
    // locked screen (the process-wide user session) holds it back until
    // unlocked.
    void setActivationDelay(std::optional<Seconds> delay);
    // Lists Logic in the workspace as running ("com.apple.logic10" with the
    // bundle path and version), active while frontmost, watches the
    // workspace's activations of it and takes the files it is asked to open
    // (it becomes the workspace's open handler).
    void attach(MemoryWorkspace& workspace, std::string bundlePath = "/Applications/Logic Pro.app",
                std::string version = "11.1");
    // Menus, dialog titles and the Undo item in this language ("en", "de").
    void setLanguage(std::string code);
    // Runs `change` once the clock has reached now + delay (see Time above);
    // throws std::logic_error unless the process clock is a ManualClock.
    void after(Seconds delay, std::function<void()> change);
    void setHiddenShown(bool shown);
    // Whether coming forward puts Logic's windows in front of other
    // applications' in the window list (true unless set).
    void setRaisesOverOthers(bool raises);
    // An undoable step; the Undo item then reads "Undo <action>".
    void pushUndo(std::string action, std::function<void()> undo = {}, std::function<void()> redo = {});
    // Called (outside any lock of the host) after the list scrolled, and
    // after a stack was opened or shut; a test can change the session there.
    void onScroll(std::function<void()> hook);
    void onToggle(std::function<void(int number)> hook);

    // Registers the application, its window and its event handling.
    void install();
    // The process ends: every element of it becomes invalid, the window goes.
    void quit();
    // What Logic does with an input event (installed as the poster's handler;
    // public so that a test's own handler can pass events on).
    void handleEvent(const InputEvent& event);

    // --- Inspecting -----------------------------------------------------------
    int32_t pid() const;
    uint32_t windowID() const;
    // The first item of the Edit menu ("Undo" when there is nothing to undo).
    std::string undoTitle() const;
    std::string redoTitle() const;
    bool edited() const;
    // Whether a project window is open (false once the project was closed).
    bool projectOpen() const;
    // The track whose name editor is open; none when it is closed.
    std::optional<int> editingTrack() const;
    // Renames that took effect, and saves (of any kind) that wrote the file.
    int renameCount() const;
    int saveCount() const;
    // The files Logic saved or was given, by path.
    std::vector<std::string> savedFiles() const;
    // The project window's "AXDocument"; none without one.
    std::optional<std::string> document() const;
    // Bounces stopped by a button or by Command-Period.
    int bounceStops() const;
    // Stack toggles by press or click (undo not counted), and undos.
    int toggleCount() const;
    int undoCount() const;
    bool stackOpen(int number) const;
    bool hiddenShown() const;
    bool frontmost() const;
    // Points scrolled from the top of the list.
    double scrollPosition() const;
    // Page actions that moved the list.
    int pageMoves() const;
    std::vector<int> listedNumbers() const;   // every listed row
    std::vector<int> heldNumbers() const;     // rows the header group holds now
    std::vector<int> visibleNumbers() const;  // held rows whose middle is in the visible area
    std::optional<std::string> trackName(int number) const;
    std::optional<uint32_t> trackColour(int number) const;
    std::vector<int> selectedNumbers() const;

    ScreenRect windowFrame() const;
    ScreenRect tracksArea() const;  // the visible part of the list
    std::optional<ScreenRect> rowFrame(int number) const;
    std::optional<ScreenPoint> triangleCentre(int number) const;
    ScreenPoint hideButtonCentre() const;

    // The nodes, for tests and for extending the host.
    MemoryAXNode::Ptr applicationNode() const;
    MemoryAXNode::Ptr windowNode() const;
    MemoryAXNode::Ptr headerNode() const;
    MemoryAXNode::Ptr scrollAreaNode() const;
    MemoryAXNode::Ptr rowNode(int number) const;
    SimulatedMenuBar& menus();

private:
    SimulatedTrack handle(int id) const;

    std::shared_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
