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
//   const auto& table = TrackColors::palette(DAWKind::logic);  // the test's own
//   logic.setColourWindow({.palette = {table.begin(), table.end()}});
//   logic.trackNamed("Kick").addRegion({.name = "Kick 1", .start = 20, .length = 120});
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
// Saving and the Undo item take time by default, as in a real Logic on a
// large session: File › Save writes, a save panel shows and Close Project
// asks about unsaved changes 0.3 s after the press (setSaveTiming; zero for
// at once, none for never). After Edit › Undo the Undo item reads the bare
// "Undo" for 0.3 s before it names the step now on top (setUndoTiming).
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
// Colouring: Track › Assign Track Color… (⌥C) opens the colour window, a
// floating window (layer 3 in the window list) titled "Color": its close
// button ("AXButton" described "close") first, then a group of swatches,
// undescribed "AXButton"s in palette order row by row, drawn in the
// window's own picture in their colours. Swatches take mouse clicks, not
// presses: a click (down and up on the same swatch) gives the tracks
// selected at that moment the swatch's colour, with the undo step "Undo
// Track Color"; the window stays open. The project window's picture draws
// each row's colour strip at the row's left edge. setColourWindow gives the
// palette (Logic's table, from the test) and makes the window slow, absent,
// late to paint or deaf to clicks.
//
// Regions: each held row has a lane beside it, right of the track list
// (inside the scroll area "Tracks contents"): an "AXLayoutArea" described as
// the row is ("Track N “Name”") whose children are the track's regions,
// "AXLayoutItem"s described by the region's name (", muted" appended while
// muted), with "AXSelected" (settable unless set otherwise) and a frame. The
// picture draws a region as a bar of its colour along its top (grey while
// muted) over a darker body (lighter while selected). A click selects a
// region alone and makes its track the selected one, Shift adds, a click
// on an empty place clears; selecting tracks through the rows or the tracks
// header selects exactly their regions (setRegionsFollowTracks); Edit ›
// Select All selects every region, Edit › Select › Deselect All clears
// tracks and regions. The tracks area's own menus are the "AXMenuButton"s
// "Edit", "Functions" and "View" above the rows: "AXPress" (or
// "AXShowMenu") opens an "AXMenu" under the button with "AXMenuOpened";
// "AXCancel", a pick, or a second press closes it with "AXMenuClosed". Edit
// holds Select › All (every region) and Select Tracks › Audio, Instrument,
// Unused; Functions holds "Color Regions/Cells by Track Color" and "Name
// Regions/Cells by Track Name", which give the regions selected at the press
// their track's colour or name (undo "Undo Color Regions by Track Color",
// "Undo Name Regions by Track Name").
//
// Mixer: the control bar's "Mixer" check box shows and hides the mixer at
// the bottom of the main window (the window grows by its height): an
// "AXLayoutArea" described "Mixer" holding one "AXLayoutItem" strip for every
// track in track order (described by the track's name), then one for every
// channel added with addChannel. A strip's insert slots are "AXGroup"s
// described by their plug-in, each with an "open" and a "list" button; a
// strip that has not been in view yet reads "audio plug-in" in every slot.
// Horizontal scroll-wheel events over the mixer move the strips. Pressing a
// slot's "list" opens a plug-in menu under the application with
// "AXMenuOpened": "No Plug-in" empties the slot (the slot group goes), the
// plug-ins of its submenus replace it; undo "Undo Change Channel Strip
// Setting". Track › Delete Track deletes the selected tracks (undo "Undo
// Delete Track"); with none selected the press answers cannotComplete (a
// test retitles it "Delete Tracks" or greys it through menus()).
//
// The key signature: the control bar's "AXPopUpButton" described "Key
// Signature" shows the key ("C Major"); a press opens its menu of keys
// ("D♭ Major", "C♯ Major" …), a pick sets it (undo "Undo Key Signature
// Change"). Navigate › Go To › Position… opens the dialog window "Go To
// Position" with the rows "Current:" and "New:", each an "AXStaticText" and
// beside it an "AXGroup" of four "AXSlider"s (bar, beat, division, tick),
// the group's "AXValue" the four numbers ("5 2 1 1"); Cancel and OK.
// Setting "AXFocused" on a New part gives the field the keyboard (the
// application's "AXFocusedUIElement"): typed digits then fill that part and
// space moves to the next; Return (or OK) moves the playhead there and
// closes the dialog. Keys reach Logic only while it is frontmost and reach
// the field only while it has the focus.
//
// Every setter may be used before or after install(); after it, the
// accessibility tree follows at once. Safe to use from any thread. The
// accessibility system, window server, poster (and an attached workspace)
// must outlive it; install() takes the poster's handler and the system's hit
// test, quit() gives them up.
//
// Time: changes that take time (after(), activation, a dialog's close delay,
// a save panel adding its extension) are jobs on the process clock, which
// must be a SchedulingClock: a ManualClock in tests (a ScopedManualClock
// made before anything is scheduled or a workspace attached), a RunningClock
// in a program; after() and attaching throw std::logic_error on any other
// clock. The clock runs a change when a sleep
// reaches its time, and every accessibility call charges one, even of no
// time, so a change that has come due shows on the next call. The call that
// runs a change reads its values, but an element the change removes still
// answers that one call. Changes still waiting when Logic quits are dropped.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/LogicModel.h"
#include "Platform/SimulatedLogic/SimulatedDialog.h"
#include "Platform/SimulatedLogic/SimulatedInspector.h"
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
using SimulatedRegion = simlogic::Region;
using SimulatedChannel = simlogic::Channel;

class SimulatedBounces;
class SimulatedMixerWindows;
class SimulatedStacks;
class SimulatedMasterBounce;
class SimulatedStemExport;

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
    // Presses of its Solo button leave it off.
    SimulatedTrack& soloWillNotStay(bool on = true);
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
    // Its header row is covered by its own name field (see Track::headerCovered).
    SimulatedTrack& headerCovered(bool on = true);
    // Audio unless set.
    SimulatedTrack& kind(SimulatedTrackKind kind);
    // Regions on the track (none unless set): a track without any is unused.
    // `count` regions named after the track, 80 points long, 90 apart from
    // 10 points in, replacing any it had.
    SimulatedTrack& regions(int count);
    SimulatedTrack& addRegion(SimulatedRegion region);
    // Changes the region at the index (left to right as added), if any.
    SimulatedTrack& editRegion(std::size_t index, const std::function<void(SimulatedRegion&)>& change);
    // The plug-ins in its channel strip's insert slots, slot 1 first.
    SimulatedTrack& inserts(std::vector<std::string> plugins);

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
    // Command-Shift-G or "/" opens the Go to Folder sheet on it: a path
    // field (focused through "AXFocused", it takes the keyboard, and Delete
    // removes its last character), Cancel and Go (Return); Go takes the
    // panel to an existing folder, else says the folder can't be found.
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

    // How long Logic takes over saving and over asking before it closes, as a
    // real Logic does on a large session; none: it never happens (stuck).
    struct SaveTiming {
        // File › Save (and Command-S) writes the file this much later.
        std::optional<Seconds> saveDelay = Seconds{0.3};
        // The save panel that File › Save or Save As… asks with shows this much later.
        std::optional<Seconds> panelDelay = Seconds{0.3};
        // Close Project's question about unsaved changes shows this much later.
        std::optional<Seconds> closeAskDelay = Seconds{0.3};
    };
    // How long the Edit menu's Undo item takes to name the step on top after
    // Edit › Undo or Redo (with afterEveryStep, after every new step too).
    // Meanwhile it reads the bare "Undo", or with keepsOldTitle the title it
    // showed before. none: it never catches up (stuck).
    struct UndoTiming {
        std::optional<Seconds> titleDelay = Seconds{0.3};
        bool afterEveryStep = false;
        bool keepsOldTitle = false;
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
    // Saving, save panels and close questions take time (see SaveTiming).
    void setSaveTiming(SaveTiming timing);
    // The Undo item names the newest step late (see UndoTiming).
    void setUndoTiming(UndoTiming timing);
    // As the workspace asks Logic to open a file (a path or a file URL).
    bool openProject(const std::string& path);

    // --- Colours (see Colouring above) ----------------------------------------
    // Logic's colour window.
    struct ColourWindow {
        // The swatch colours (0xRRGGBB) in swatch order; a palette of the
        // host's own (97 colours) when empty.
        std::vector<uint32_t> palette{};
        int columns = 12;
        double swatchSize = 18;  // points, square
        double gap = 4;
        std::optional<ScreenPoint> origin{};  // over the project window's regions unless set
        bool opens = true;                    // false: the menu item is pressed but no window shows
        Seconds openDelay{0};                 // it shows this long after the menu press
        Seconds closeDelay{0};                // its close button takes it away this much later
        Seconds paintDelay{0};                // a swatch click shows on the tracks this much later
        int ignoredClicks = 0;                // the first swatch clicks change nothing
        // Clicks paint this colour instead of the swatch's (a window that
        // paints something else).
        std::optional<uint32_t> paints{};
    };
    void setColourWindow(ColourWindow spec);

    // The tracks area's own menus (see Regions above).
    struct TracksAreaMenus {
        bool functions = true;  // which menu buttons the tracks area shows
        bool edit = true;
        bool view = true;
        // The commands' titles in the Functions menu; none when empty.
        std::string colourCommand = "Color Regions/Cells by Track Color";
        std::string nameCommand = "Name Regions/Cells by Track Name";
        Seconds commandDelay{0};   // the selected regions change this much later
        bool pressOpens = true;    // false: only "AXShowMenu" opens a menu button's menu
        bool underApplication = false;  // open menus hang from the application, not the button
    };
    void setTracksAreaMenus(TracksAreaMenus spec);
    // How selecting tracks (the header rows' "AXSelected", the tracks
    // header's "AXSelectedChildren", Select Tracks) selects their regions:
    // exactly theirs, theirs besides those already selected, or none.
    enum class RegionsFollow { exactly, adding, never };
    void setRegionsFollowTracks(RegionsFollow follow);
    // Whether a region's "AXSelected" is settable (true unless set).
    void setRegionSelectionSettable(bool settable);
    // Called (outside any lock of the host) after a region command was
    // pressed: true for the colour command, false for the name command.
    void onRegionCommand(std::function<void(bool colour)> hook);

    // --- The mixer (see Mixer above) ------------------------------------------
    struct Mixer {
        bool shown = false;
        double height = 260;
        double stripWidth = 70;
        Seconds showDelay{0};      // the mixer shows this long after its button is pressed
        // A strip scrolled into view shows its plug-ins this much later;
        // until then (and while never seen) its slots read "audio plug-in".
        Seconds loadDelay{0};
        bool menusOpen = true;     // a slot's "list" control opens its plug-in menu
        std::string noPlugIn = "No Plug-in";  // the menu item that empties a slot; none when empty
        Seconds removalDelay{0};   // a slot emptied from its menu reads so this much later
    };
    void setMixer(Mixer spec);
    // A strip of no track (an aux, an output), after the tracks' strips.
    void addChannel(std::string name, std::vector<std::string> inserts = {});
    // Track › Delete Track takes this long (0 unless set).
    void setDeleteDelay(Seconds delay);

    // --- The key signature and the playhead -----------------------------------
    struct KeySignature {
        std::string value = "C Major";  // what the display shows
        // The menu's titles, in order; every spelling of every key ("C Major",
        // "D♭ Major", "C♯ Major" ... "B Minor") when empty.
        std::vector<std::string> items{};
        Seconds changeDelay{0};         // the display shows a pick this much later
        bool takesPicks = true;         // false: a pick closes the menu and changes nothing
    };
    void setKeySignature(KeySignature spec);
    struct GoToPosition {
        Seconds openDelay{0};          // the dialog shows this long after the menu press
        bool takesFocus = true;        // false: focusing the New field gives it no keyboard
        // Typed digits after this many are lost (a field that drops keys).
        std::optional<int> keepsDigits{};
        // false: Return and OK leave the dialog open and move nothing.
        bool closesOnReturn = true;
        // The playhead goes here instead of where the New field says.
        std::optional<std::vector<int>> landsAt{};
    };
    void setGoToPosition(GoToPosition spec);
    // Bar, beat, division, tick (1 1 1 1 unless set).
    void setPlayhead(std::vector<int> position);
    // Gives Logic's keyboard focus to the node (none: no element has it), as
    // the user clicking elsewhere in Logic. Keys only reach Logic while it is
    // frontmost: setFrontmost(false) (or another application activated in an
    // attached workspace) sends typing elsewhere.
    void setKeyboardFocus(MemoryAXNode::Ptr node);

    // --- Clean-up tools (LogicCleanup.cpp) -------------------------------------
    // Remove Silence: the command (greyed unless an audio region is
    // selected) opens a sheet titled "Remove Silence from Audio Region" with
    // a row per setting, each a text label and one "AXSlider" per step size
    // ("AXIncrement"/"AXDecrement" move the row's value by the slider's
    // step, all of the row's sliders reading the value), the check box
    // "Search Zero Crossing", Cancel and OK. OK records the values, cuts
    // every selected audio region into `pieces` selected pieces (the space
    // between them gone) and leaves the undo step "Remove Silence".
    struct SilenceRow {
        std::string label;
        double value = 0;
        std::vector<double> steps{1};
        double min = 0;
        double max = 100;
    };
    struct RemoveSilence {
        enum class Place { menuBar, tracksArea };
        Place place = Place::menuBar;     // the menu bar's Functions menu, or the tracks area's
        std::string title = "Remove Silence from Audio Region…";
        // Threshold (percent, or negative dB), minimum silence, pre-attack,
        // post-release, in this order; the defaults when empty.
        std::vector<SilenceRow> rows{};
        bool thresholdInDb = false;       // the default threshold row reads -40 dB, steps of 1 dB
        std::string missingLabel{};       // this row's label is left out
        bool zeroCrossingBox = true;
        std::optional<AXError> pressAnswer{};  // the command's press answers this (the window still opens)
        Seconds openDelay{0.2};
        int pieces = 2;
        bool recordsUndo = true;          // false: the Undo item stays as it was
        Seconds applyDelay{0};            // the regions change this much after OK
    };
    void setRemoveSilence(RemoveSilence spec);
    // The values each OK took, rows in order, and the check box's state.
    struct SilenceRun {
        std::vector<double> values;
        bool zeroCrossings = false;
    };
    std::vector<SilenceRun> removeSilenceRuns() const;
    SimulatedDialog removeSilenceWindow() const;

    // Where regions lie in time: a region's start and length in points are
    // seconds × pointsPerSecond. The tracks area's Edit › Split › Regions at
    // Playhead cuts the selected regions under the playhead there (undo
    // "Split Regions"), greyed out when none is under it.
    struct Timeline {
        double tempo = 120;
        double pointsPerSecond = 20;
        // A faulty split: the right part is cut once more, halfway along.
        bool splitsTwice = false;
    };
    void setTimeline(Timeline timeline);
    // The playhead's place on the lanes, in points from their left edge.
    double playheadPoints() const;

    // The Region inspector, shown and hidden by View › Inspector (which the
    // menu bar holds once this is set): a "Gain:" text with its "AXSlider"
    // described "Gain", and "AXTextField"s titled "Fade In" and "Fade Out",
    // showing the first selected region's values; a write sets every
    // selected region's, one undo step each ("Region Gain Change",
    // "Region Fade Change").
    struct Inspector {
        bool shown = false;
        bool textValues = false;    // values read as texts such as "−3.0 dB"
        bool gainLabel = true;      // false: no "Gain:" text
        double landsOff = 0;        // a write lands this far from what was written
        bool ignoresWrites = false; // a write answers success and changes nothing
        bool numbersSettable = true;  // false: only texts are taken
        Seconds showDelay{0};       // View › Inspector shows it this much later
    };
    void setInspector(Inspector spec);
    bool inspectorShown() const;
    // Presses of View › Inspector.
    int inspectorToggles() const;

    // The header rows' Mute: a press flips it, at once unless readDelay; a
    // click on it flips it when followsClicks.
    struct MuteButtons {
        bool ignoresPress = false;
        bool followsClicks = true;
        Seconds readDelay{0};
    };
    void setMuteButtons(MuteButtons spec);
    bool trackMuted(int number) const;
    // Presses and clicks that reached a Mute.
    int mutePresses() const;
    int muteClicks() const;

    // --- Windows and dialogs --------------------------------------------------
    SimulatedWindow projectWindow();
    // Another document window, in front of the others.
    SimulatedWindow addWindow(std::string title, std::optional<std::string> document = std::nullopt);
    SimulatedDialog showDialog(DialogSpec spec);
    SimulatedDialog showSavePanel(SavePanelSpec spec);
    SimulatedDialog showSavePanel();
    SimulatedDialog startBounce(BounceSpec spec);
    SimulatedDialog startBounce();

    // A sheet shaped like Bounce Regions in Place: "Destination:" with the
    // radio buttons "New Track" and "Selected Track" and the files pop-up
    // ("One File", "One File per Track", "One File per Region"); "Source:"
    // with "Leave", "Mute" and "Delete"; the six check boxes; "Normalize:"
    // with its pop-up ("Off", "Overload Protection Only", "On"); a name
    // field; Cancel and OK, which close it (the bounce itself is not done).
    struct BounceRegionsSheet {
        std::string destination = "New Track";
        std::string source = "Mute";
        std::string files = "One File";
        std::string normalize = "Off";
        std::vector<std::string> ticked{"Include Audio Tail in File", "Include Volume/Pan Automation"};
        std::vector<std::string> greyed{};   // controls shown greyed out, by English title
        std::vector<std::string> leftOut{};  // controls the sheet does not have
        std::vector<std::string> stuck{};    // presses taken but changing nothing
        // The pop-ups' items, when another Logic titles them otherwise.
        std::optional<std::vector<std::string>> fileItems{};
        std::optional<std::vector<std::string>> normalizeItems{};
    };
    SimulatedDialog showBounceRegionsSheet(BounceRegionsSheet spec);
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
    // throws std::logic_error unless the process clock is a SchedulingClock.
    void after(Seconds delay, std::function<void()> change);
    void setHiddenShown(bool shown);
    // Whether coming forward puts Logic's windows in front of other
    // applications' in the window list (true unless set).
    void setRaisesOverOthers(bool raises);
    // An undoable step; the Undo item then reads "Undo <action>".
    void pushUndo(std::string action, std::function<void()> undo = {}, std::function<void()> redo = {});
    // How long the track list takes to show what it was asked: a stack
    // opening or shutting after a click or press on its triangle, the list
    // moving after a page action, the hidden-track view changing after its
    // button, key or menu item. None: it never shows (a stuck Logic; the
    // click or press still answers as taken). The defaults are a visible
    // part of the drivers' polling windows; zero makes a change show at once.
    // Setters on the session (track(n).open(), setHiddenShown) act at once.
    struct ListMotion {
        std::optional<Seconds> stackDelay = Seconds{0.25};
        std::optional<Seconds> pageDelay = Seconds{0.1};
        std::optional<Seconds> hiddenDelay = Seconds{0.25};
    };
    void setListMotion(ListMotion motion);
    ListMotion listMotion() const;

    // Dragging header rows: the button goes down on a row (anywhere but its
    // triangle), dragged steps show where it would land, the button comes up.
    // A drop within a quarter row of a row's top edge puts the dragged track
    // (a stack with its members) before that row, within a quarter row of
    // its bottom edge after it (after the last row: at the end of the list);
    // anywhere else nothing moves. A drop on the visible list's first row's
    // top edge or last row's bottom edge scrolls the list half a screen that
    // way as the track lands. The move shows after `dropDelay` (none: never,
    // a stuck Logic) as one undo step "Move Track". `fault` spoils the next
    // `faultyDrops` drops (-1: every one): ignored (nothing moves), oneOff
    // (the track lands one place further down), intoStack (the track lands
    // at the end of the first other stack).
    enum class DragFault { none, ignored, oneOff, intoStack };
    struct Dragging {
        std::optional<Seconds> dropDelay = Seconds{0.1};
        DragFault fault = DragFault::none;
        int faultyDrops = 1;
    };
    void setDragging(Dragging dragging);
    Dragging dragging() const;
    // Drops that moved a track.
    int rowMoves() const;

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
    // The Undo title of the newest step in Logic's history ("Undo" when there
    // is nothing to undo); the Edit menu may show it late (setUndoTiming).
    std::string undoTitle() const;
    // What the Edit menu's first item reads now.
    std::string undoItemTitle() const;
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
    // Names of the soloed tracks, in list order.
    std::vector<std::string> soloedTracks() const;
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

    // The colour window while open; an empty handle otherwise.
    SimulatedDialog colourWindow() const;
    int colourWindowOpenings() const;
    // The colours the swatches show, and a swatch's frame while the window is open.
    std::vector<uint32_t> swatchColours() const;
    std::optional<ScreenRect> swatchFrame(int index) const;
    // A track's regions as they are, left to right as added.
    std::vector<SimulatedRegion> regions(int number) const;
    // Where a region is on screen while its track's lane is held.
    std::optional<ScreenRect> regionFrame(int number, std::size_t index) const;
    // Presses of the region commands (Color Regions…, Name Regions…).
    int regionCommandCount() const;
    bool mixerShown() const;
    // Points the mixer is scrolled from its left end.
    double mixerScroll() const;
    std::optional<ScreenRect> mixerFrame() const;
    // Every strip, in mixer order: the tracks' (with their names), then the channels'.
    std::vector<SimulatedChannel> strips() const;
    std::optional<ScreenRect> stripFrame(std::size_t index) const;
    std::string keySignature() const;
    std::vector<int> playhead() const;
    // The open Go To Position dialog; an empty handle otherwise.
    SimulatedDialog goToPositionDialog() const;
    // The element holding Logic's keyboard focus; null when none does.
    MemoryAXNode::Ptr keyboardFocus() const;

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
    // The inspector and the Library (SimulatedInspector.h).
    SimulatedInspector inspector();
    // Bouncing in place (SimulatedBounces.h).
    SimulatedBounces bounces();
    // The plug-in windows of the mixer's slots (SimulatedMixerWindows.h).
    SimulatedMixerWindows mixerWindows();
    // Create Track Stack (SimulatedStacks.h).
    SimulatedStacks stacks();
    // File › Bounce › Project or Section (SimulatedMasterBounce.h).
    SimulatedMasterBounce masterBounce();
    // File › Export's stems (SimulatedStemExport.h).
    SimulatedStemExport stemExport();

private:
    SimulatedTrack handle(int id) const;

    std::shared_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
