#pragma once

// A simulated Ableton Live as the accessibility service, the window list and
// the event poster show it, for tests of the drivers that look at Live's
// windows. The set itself lives elsewhere (in tests, the stub of Live's
// object model under our control-surface script); Live reads it through a
// Session and changes it through the Session's move.
//
//   ScopedManualClock clock;
//   SimulatedLive live(*ax, *windows, *events);
//   live.setSession({.tracks = ..., .selected = ..., .move = ...});
//   live.attach(*workspace);   // "com.ableton.live", listed as running
//   live.install();
//
// The application holds one standard window ("AXWindow", subrole
// "AXStandardWindow", titled with the set's name) with a frame, listed in
// the window server. Inside it, the arrangement ("AXGroup" described
// "Arrangement") holds one element per track in view (not inside a folded
// group, not scrolled away): role "AXGroup", "AXDescription" "Track Title
// Bar", "AXValue" the track's name, one above the other `rowHeight` apart
// from the top of the arrangement, `visibleRows` of them at most. The arrangement scrolls to
// the selected track whenever the selection changes, putting it in the
// middle (in whole rows). Live looks at the set again when a sleep of the
// process clock (a ManualClock in tests, a RunningClock in the program) begins after time has moved,
// as Live redraws; the title bars stay the same elements while their count
// does.
//
// Title bars take drags: the button goes down on one, dragged steps follow,
// and it comes up within a quarter row of a title bar's top edge (before
// that track) or bottom edge (after it; after the last: at the end). The
// Session's move then runs with the set's indexes, once, and the
// arrangement looks at the set again. A drop on the top edge of the first
// title bar showing, or the bottom edge of the last, scrolls half a window
// that way.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Geometry.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

class SimulatedLive {
public:
    struct Track {
        std::string name;
        bool shows = true;  // false inside a folded group
        bool operator==(const Track&) const = default;
    };
    struct Session {
        // The set's tracks in order, and the selected one's index.
        std::function<std::vector<Track>()> tracks;
        std::function<std::optional<std::size_t>()> selected;
        // Moves the track at the index before the track at `before`, or to
        // the end; one undo step of the set.
        std::function<void(std::size_t index, std::optional<std::size_t> before)> move;
    };
    // The window is as high as the arrangement's visible rows and a footer.
    struct Layout {
        ScreenPoint windowOrigin{0, 25};
        double windowWidth = 1200;
        double footer = 40;
        double arrangementTop = 64;  // from the window's top
        double rowHeight = 36;
        int visibleRows = 12;
        double titleBarX = 1000;     // from the window's left
        double titleBarWidth = 180;
    };

    SimulatedLive(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events,
                  int32_t pid = 5151);
    ~SimulatedLive();
    SimulatedLive(const SimulatedLive&) = delete;
    SimulatedLive& operator=(const SimulatedLive&) = delete;

    void setSession(Session session);
    void setLayout(Layout layout);
    void setSetName(std::string name);
    // Lists Live in the workspace as running (started at `launched`, when given).
    void attach(MemoryWorkspace& workspace, std::string bundleIdentifier = "com.ableton.live",
                std::string version = "12.1.5", std::optional<WallTime> launched = std::nullopt);
    // The application, its window and its event handling.
    void install();
    void quit();
    // Looks at the set again now.
    void refresh();
    void handleEvent(const InputEvent& event);

    // Events other than the title bars' drags (keys) go here.
    void setOtherEventHandler(std::function<void(const InputEvent& event)> handler);
    MemoryAXNode::Ptr applicationNode() const;

    int32_t pid() const;
    double scrollPosition() const;  // points from the top
    int drops() const;              // drops that asked the set to move a track
    // A track's title bar (by the set's index) while it shows in the window.
    std::optional<ScreenRect> titleBarFrame(std::size_t index) const;
    MemoryAXNode::Ptr windowNode() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tavrel::platform
