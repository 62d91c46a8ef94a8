#pragma once

// Live's File › Export Audio/Video beside the simulated Live's window: the
// export window with Live's control descriptions, its save panel with Go to
// Folder, a progress window while Live renders, and question windows. The
// set is held elsewhere (in tests, the stub Live under our script) and read
// through `Set`; opening an ".als" file through the workspace loads it there.
//
//   SimulatedLive live(*ax, *windows, *events);
//   live.attach(*workspace);
//   live.install();
//   SimulatedLiveExport exporting(live, *workspace, {.read = ..., .load = ...});
//   exporting.install();
//
// The export window ("AXWindow", titled "Export Audio/Video") holds the pop-up
// "Rendered Track Chooser" ("All Individual Tracks", "All Tracks" hidden
// behind it, "Main" — or "Master" for an older Live), six steppers described
// "Start of Rendered Sample (Bar)" … "Length of Rendered Sample (Sixteenths)"
// (numbers, or empty texts when the window shows none; the range is then
// the set's loop), seven switches whose "AXValue" reads "On" or "Off", the
// pop-ups "Sample Rate", "File Type", "Bit Depth" and "Dither Options", and
// the buttons Export and Cancel (by "AXDescription").
//
// Export shows the save panel as a sheet of the export window (or, with
// `nameFieldFloating`, as a floating window). Command-Shift-G on it opens Go
// to Folder; its path field takes a value and Delete; Return goes there.
// Save closes both and starts the render: on the process clock (a
// ManualClock) Live writes one file each `secondsPerFile`: for "All
// Individual Tracks" one a track (named "<name> <track>"), one for each
// return and one for Main; for Main one "<name>.wav"/".aif" when Encode PCM
// is on and "<name>.mp3" when Encode MP3 is on; at the window's rate, depth
// and range at the set's tempo. A track sounds (a quiet sine) when it has
// clips in the arrangement, is not muted and, when any track is soloed, is
// soloed; every other file is silent. A progress window shows meanwhile.
// A file already in the folder is never replaced: Live's takes " 2" after
// its name.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

class SimulatedLiveExport {
public:
    struct Track {
        std::string name;
        bool soloed = false;
        bool muted = false;
        bool hasArrangementClips = false;
        std::string group;  // the group track it is in; a group sounds when one of its tracks does
    };
    struct Song {
        std::vector<Track> tracks;
        std::vector<std::string> returns{"A-Reverb", "B-Delay"};
        double tempo = 120;
        int numerator = 4;
        int denominator = 4;
        double loopStart = 0;
        double loopLength = 16;
    };
    struct Set {
        std::function<Song()> read;
        // Loads the set file; false when it cannot.
        std::function<bool(const std::string& path)> load;
    };
    struct Options {
        bool rangeShowsNumbers = true;
        // What the window's range shows when it opens (bar, beat, sixteenth).
        std::vector<long long> openStart{1, 1, 1};
        std::optional<std::vector<long long>> openLength;  // none: the loop's
        bool nameFieldFloating = false;
        bool saveButton = true;  // false: the panel confirms with "Export"
        // Given: the panel's buttons besides Cancel, by title (an empty one
        // has none), in place of Save or Export.
        std::vector<std::string> panelButtons;
        // The name field reads back with ".wav" added, as a panel that shows
        // extensions does; Live's file still takes the name without it.
        bool nameShowsExtension = false;
        // Save starts the render but leaves the panel and the export window
        // open, as a Live that hangs on them.
        bool saveKeepsPanel = false;
        bool folderConfirmCloses = false;
        bool showsSavePanel = true;
        bool oldMainName = false;  // "Master" in place of "Main"
        double secondsPerFile = 1;
        double openSeconds = 2;  // from the request until the set shows
        bool render = true;      // false: Live writes nothing
        bool silent = false;     // Live renders every file silent
        // Tracks whose files peak at full scale.
        std::vector<std::string> loudTracks;
        // false: File › Export Audio/Video shows a dialog of Live's in place
        // of the export window, as a Live without audio does.
        bool exportWindowOpens = true;
        bool exportItemEnabled = true;
    };

    SimulatedLiveExport(SimulatedLive& live, MemoryWorkspace& workspace, Set set, Options options);
    SimulatedLiveExport(SimulatedLive& live, MemoryWorkspace& workspace, Set set);
    ~SimulatedLiveExport();
    SimulatedLiveExport(const SimulatedLiveExport&) = delete;
    SimulatedLiveExport& operator=(const SimulatedLiveExport&) = delete;

    // The menu bar, Live's open handler, key handling.
    void install();
    void setOptions(Options options);
    // Greys a switch of the export windows opened from now.
    void setGreyed(std::string switchName);

    // A window asking something; a press on a button answers and closes it.
    MemoryAXNode::Ptr showQuestion(std::string title, std::vector<std::string> texts,
                                   std::vector<std::string> buttons);
    // The buttons pressed on question windows, in order.
    std::vector<std::string> answers() const;
    // A window with a progress indicator, until closed.
    MemoryAXNode::Ptr showProgress();
    // Closes one of the windows above, as Live does.
    void closeWindow(const MemoryAXNode::Ptr& window);

    int exportWindowsOpened() const;
    int rendersStarted() const;
    std::optional<std::filesystem::path> lastFolder() const;
    MemoryAXNode::Ptr exportWindow() const;
    MemoryAXNode::Ptr savePanel() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tavrel::platform
