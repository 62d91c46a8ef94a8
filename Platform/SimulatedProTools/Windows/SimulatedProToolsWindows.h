#pragma once

// The windows of the simulated Pro Tools as the in-memory accessibility
// service presents them, for tests of the drivers that read Pro Tools'
// screen: the main window titled with the edition and version, the
// Dashboard, the session's Edit and Mix windows, the menu bar with
// File › Bounce Mix…, the Bounce Mix dialog and any other dialog a test puts
// up. It shows the session of a SimulatedProTools: the window titles carry
// the session's name and the Mix window has one strip for each of its tracks.
//
//   ScopedManualClock clock;
//   ScopedMemoryAccessibility ax;
//   SimulatedProTools pt;
//   pt.openNewSession({.name = "Song", .folder = dir / "Song"});
//   pt.addTrack({.name = "Kick", .format = "TF_Mono"});
//   SimulatedProToolsWindows windows(pt, *ax);       // pid 4242, as pt.application()
//   windows.setEdition("Ultimate").setVersion("2024.10.1");
//   windows.route("Kick", {.path = "Kick", .reaches = "Out 1-2"});
//   ... read it through ax->application(windows.pid()) ...
//
// The application element lists its windows front to back in "AXWindows"
// (and holds them as children after its "AXMenuBar"): the open dialogs,
// newest first; the Mix window "Mix: <session>" and the Edit window
// "Edit: <session>" while a session is open; the Dashboard while shown; and
// the main window. Every window is an "AXWindow" with an "AXTitle"; dialogs
// and the Dashboard have the subrole "AXDialog", the others
// "AXStandardWindow".
//
// The Mix window holds a scroll area ("AXScrollArea" described "Mix") of
// strips, one "AXGroup" described by the track's name for every track but
// basic folders, in track order. Each strip holds the track's name as an
// "AXStaticText" and an "AXGroup" described "I/O" with two "AXPopUpButton"s:
// "Audio Input Path selector" titled "No Input (<format>)" and
// "Audio Output Path selector" titled "<path> (<format>)", followed by
// " -> <where it leads>" when the route says so. Unless routed otherwise a
// track goes to the session's main output. The pop-ups have no menu.
//
// File › Bounce Mix… (enabled while a session is open) brings up, after the
// dialog's open delay, a dialog window "Bounce Mix" in front: groups of
// labelled controls (File Name text field; File Type, Format, Bit Depth and
// Sample Rate pop-ups; then the "Mix Source" pop-up, whose "AXValue" is the
// source as "<name> (Stereo)", the session's main output unless set), and
// the buttons "Cancel" (its "AXCancelButton") and "Bounce". Any button, or
// "AXCancel" on the window, closes it; the button's title is kept as the
// dialog's answer.
//
// Hiding: a hidden Pro Tools lists no windows. hide() and unhide() change
// what the attached workspace reports for the application (its `hidden`)
// after the delays set; the windows come back only after the unhide delay.
// The attached workspace's setHidden for pid() does the same.
//
// Time: a delay other than zero is a job on the process clock, which must
// then be a ManualClock (std::logic_error otherwise); it runs when a sleep
// reaches its time. Safe to use from any thread. The accessibility system,
// the simulated Pro Tools and an attached workspace must outlive it; the
// application leaves the accessibility system when it is destroyed.
//
// The session's tracks and name are read when the windows are made, on
// every setter, and on refresh(): a test that changes the session through
// the simulated Pro Tools afterwards calls refresh().

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Geometry.h"
#include "Platform/WindowServer/MemoryWindowServer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

class MemoryWorkspace;
class SimulatedProTools;

class SimulatedProToolsWindows {
public:
    // What a track's Output Path selector shows.
    struct Route {
        std::string path{};                   // "Out 1-2", "Mix Bus"
        std::optional<std::string> reaches{};  // shown after " -> "
        std::optional<std::string> format{};   // "Stereo"; the track's own format when none
        // The selector's title exactly, in place of the text made from the
        // fields above (several lines, an odd format ...).
        std::optional<std::string> shownAs{};
    };

    // The dialog that File › Bounce Mix… brings up.
    struct BounceMixDialog {
        std::string title = "Bounce Mix";
        Seconds openDelay{0.5};
        bool opens = true;  // false: the press does nothing
        // The Mix Source pop-up's value; none: "<main output> (Stereo)".
        std::optional<std::string> source{};
        bool hasSourcePopUp = true;
    };

    // A dialog put up by a test. Pressing any of its buttons closes it.
    struct Dialog {
        std::string title{};
        std::vector<std::string> texts{};  // "AXStaticText"s, in order
        std::vector<std::string> buttons{"OK"};
        std::string subrole = "AXDialog";
    };

    SimulatedProToolsWindows(SimulatedProTools& pt, MemoryAXSystem& ax, int32_t pid = 4242);
    ~SimulatedProToolsWindows();
    SimulatedProToolsWindows(const SimulatedProToolsWindows&) = delete;
    SimulatedProToolsWindows& operator=(const SimulatedProToolsWindows&) = delete;

    int32_t pid() const;
    MemoryAXNode::Ptr applicationNode() const;

    // Reads the session again (name, tracks, main output).
    void refresh();

    // --- Windows ------------------------------------------------------------
    // The main window's title: "Pro Tools <edition> <version>", or
    // "Pro Tools <version>" without an edition. Edition "Studio" and the
    // simulated release unless set.
    SimulatedProToolsWindows& setEdition(std::optional<std::string> word);
    SimulatedProToolsWindows& setVersion(std::optional<std::string> version);
    // Exactly this title; none goes back to the made one.
    SimulatedProToolsWindows& setMainWindowTitle(std::optional<std::string> title);
    SimulatedProToolsWindows& showMainWindow(bool shown = true);
    SimulatedProToolsWindows& showDashboard(bool shown = true);
    SimulatedProToolsWindows& showMixWindow(bool shown = true);
    std::string mainWindowTitle() const;

    // The track's Output Path selector; none goes back to the main output.
    SimulatedProToolsWindows& route(const std::string& track, std::optional<Route> route);

    // --- Dialogs --------------------------------------------------------------
    SimulatedProToolsWindows& setBounceMixDialog(BounceMixDialog dialog);
    // The dialog in front of the others; its window node.
    MemoryAXNode::Ptr showDialog(Dialog dialog);
    // As the user dismissing it: closes without an answer.
    void closeDialog(const MemoryAXNode::Ptr& dialog);
    // Open dialogs, newest first (the Bounce Mix dialog included).
    std::vector<MemoryAXNode::Ptr> openDialogs() const;
    // Titles of the buttons that answered dialogs, in order.
    std::vector<std::string> answers() const;
    // How often File › Bounce Mix… was pressed while enabled.
    int bounceMixPresses() const;

    // --- The Mix window on screen -------------------------------------------
    // The Mix window has a frame, its strips stand side by side `stripWidth`
    // apart (as many show as its width holds), and each strip has a name
    // button at its foot: an "AXPopUpButton" described "Track name" whose
    // "AXValue" is the track's name. A strip is dragged by its name button:
    // the button goes down on it, dragged steps follow, and it comes up
    // within a quarter strip of a strip's left edge (before that strip) or
    // right edge (after it; after the last: at the end). The session's track
    // moves `dropDelay` later (none: never) and GetTrackList reports it. A
    // drop on the left edge of the first strip showing, or on the right edge
    // of the last, scrolls the strips half a window that way; "AXScrollToVisible"
    // on a name button scrolls its strip to the middle. Window › Mix shows the
    // Mix window.
    struct MixScreen {
        ScreenRect frame{{0, 60}, {1080, 420}};
        double stripWidth = 90;
        std::optional<Seconds> dropDelay = Seconds{0.1};
    };
    SimulatedProToolsWindows& setMixScreen(MixScreen screen);
    // Lists the Mix window in the window server while it shows and takes
    // the poster's events. Both must outlive the windows.
    void showOnScreen(MemoryWindowServer& server, RecordingEventPoster& events);
    void handleEvent(const InputEvent& event);
    // Points the strips are scrolled from the left; drops that moved a track.
    double mixScroll() const;
    int stripMoves() const;

    // --- Hiding ---------------------------------------------------------------
    // Keeps the workspace's entry for pid() (when it lists one) in step
    // with hiding, and takes the workspace's hide and show requests for
    // pid(). Detached by passing nothing.
    void attach(MemoryWorkspace* workspace);
    // hide: the windows go at once, the application reports hidden after
    // the delay. unhide: the application reports shown at once, the windows
    // come back after the delay.
    SimulatedProToolsWindows& setHideDelay(Seconds delay);
    SimulatedProToolsWindows& setUnhideDelay(Seconds delay);
    void hide();
    void unhide();
    // What the application reports.
    bool isHidden() const;
    int hideRequests() const;
    int unhideRequests() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tavrel::platform
