#pragma once

// The simulated Logic's File › Bounce › Project or Section, for tests of the
// master bounce. A handle made by SimulatedLogic::masterBounce() adds the
// menu item.
//
// The item opens the Bounce window, a sheet on the project window: the
// destination boxes "PCM", "MP3" and "M4A: AAC" (titled, or bare with a
// static text beside each), the pop-ups (normalise, file format, resolution,
// sample rate, interleaved/split, dither, and the mode as a pop-up or the
// radio buttons "Offline" and "Realtime"), "Include Audio Tail", the boxes
// that would add the bounce elsewhere, Cancel and Bounce. Bounce opens the
// save panel, a sheet: "Save As:" with the name field, a "Where:" pop-up,
// New Folder, Cancel and Bounce (Go to Folder works on it as on any save
// panel). Its Bounce closes it and starts the bounce: after a moment the
// progress window ("Bouncing “<name>”", Cancel; Command-Period stops it too)
// shows, the Edit menu cannot be read, and real files grow part by part on
// the process clock in the panel's folder: for PCM the pop-ups' type, depth
// and rate (the project's 48 kHz when left), split into ".L"/".R" when asked,
// for MP3 and AAC compressed files, each the sum of the sounding tracks
// (SimulatedBounces' signals; muted tracks are silent, soloed ones alone).

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

class SimulatedMasterBounce {
public:
    struct Spec {
        bool bareBoxes = false;                 // untitled boxes, each with a static text after it
        std::string pcmTitle = "PCM";           // "Uncompressed" in some Logics
        bool aacBox = true;
        std::vector<std::string> ticked{"PCM", "Include Audio Tail", "Add to Project"};  // as it opens
        // The PCM pop-ups show only after PCM is ticked again.
        bool formatPopUpAfterRetick = false;
        std::vector<std::string> rateItems{"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz"};
        std::vector<std::string> normalizeItems{"Off", "Overload Protection Only", "On"};
        std::string dither = "None";            // the dither pop-up's choice as it opens
        // Pop-ups left out, by key: "normalize", "fileType", "resolution",
        // "sampleRate", "channels", "dither".
        std::vector<std::string> missingPopUps{};
        enum class Mode { radios, popUp, none };
        Mode mode = Mode::radios;
        bool audioTailBox = true;
        std::vector<std::string> sideEffects{"Add to Project", "Add to Audio Library", "Add to Apple Music Library"};
        // Controls whose presses change nothing, by English title.
        std::vector<std::string> stuck{};
        std::string confirm = "Bounce";         // the window's button; "OK" in some Logics
        // The save panel.
        std::string panelFolder = "/Users/me/Music/Logic/Bounces";
        bool panelConfirm = true;               // false: only New Folder and Cancel
        bool panelClosesItself = false;         // closes 1.2 s after Go to Folder took it, starting the bounce
        // The bounce.
        bool writes = true;                     // false: nothing shows and nothing is written (a stall)
        std::optional<std::string> writtenName{};  // Logic writes under this name, not the typed one
        Seconds progressDelay{0.2};
        int parts = 4;
        Seconds partEvery{0.5};
        bool growsForever = false;              // the files never stop growing
        bool editMenuUnreadableWhileBusy = true;
        bool editMenuUnreadable = false;        // a Logic whose Edit menu never reads
        // A question Logic asks after the first part (a modal dialog with
        // Cancel and Replace); the bounce waits while it shows.
        std::optional<std::string> question{};
    };

    struct Done {
        std::map<std::string, std::string> settings;  // the window's controls as Bounce found them
        std::vector<std::string> files;               // paths, in writing order
    };

    SimulatedMasterBounce() = default;
    void setSpec(Spec spec);
    std::vector<Done> done() const;
    int stopped() const;
    bool running() const;
    // The Bounce window's settings as its Bounce was pressed (empty before).
    std::map<std::string, std::string> pressedSettings() const;

private:
    friend class SimulatedLogic;
    explicit SimulatedMasterBounce(std::weak_ptr<simlogic::Host> host) : host_(std::move(host)) {}
    std::weak_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
