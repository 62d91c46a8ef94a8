#pragma once

// The simulated Logic's bounces in place, for tests of the bounce drivers.
//
// Tracks play audio: a file (read through the audio layer) or a generated
// tone, instrument and MIDI tracks too. A handle made by
// SimulatedLogic::bounces() adds to the menu bar File › Bounce › "Tracks in
// Place" (greyed without a selected track) and "Regions in Place" (greyed
// without a selected region).
//
// Tracks in Place opens a sheet titled "Bounce in Place": the radio buttons
// "Replace Track" and "New Track", the boxes "Bypass Effect Plug-ins" and
// "Include Volume/Pan Automation", the normalise pop-up ("Off", "Overload
// Protection Only", "On"), a name field holding the track's name, Cancel and
// OK. Regions in Place opens the sheet of SimulatedLogic::BounceRegionsSheet
// (its shape from Spec::regionsSheet), its name field proposing "<track>
// bounce".
//
// After OK the progress window ("Bouncing “<name>”", a Cancel button;
// Command-Period stops it too) shows, and the files grow part by part on the
// process clock in the project's folder (the project window's document):
// real WAV or AIFF files written with the audio layer. Then the progress
// window goes and the session changes as one undo step:
//   - Replace Track: the track becomes an audio track holding one region, its
//     name kept (or as Spec::printedNames says), undo "Bounce Track in Place";
//   - New Track: an audio track named as the name field (or
//     Spec::newTrackName) right after the track, undo "Bounce Track in Place";
//   - Regions in Place: for each track with selected regions, a new audio
//     track after it (destination "New Track", named as the name field) and
//     the source regions left, muted or deleted, undo "Bounce Regions in
//     Place". One file, one per track or one per region.
// A bounce stopped (its Cancel, Command-Period) removes what it wrote and
// changes nothing.

#include "Platform/Audio/AudioFormat.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

class SimulatedBounces {
public:
    // What a track plays.
    struct Signal {
        std::optional<std::filesystem::path> file{};  // played as it is; else a tone
        double frequency = 220;
        double peak = 0.5;  // of the tone; 0 is silence
        double seconds = 2;
        int channels = 2;
        double sampleRate = 48000;
    };

    struct Spec {
        // Below the project's folder: "Media/Audio Files", "Bounces" ...
        std::string folder = "Media/Audio Files";
        AudioFileType type = AudioFileType::wav;  // wav or aiff
        std::optional<std::string> extension{};   // the type's own unless set ("WAV")
        // Files of one bounce in place (regions: of each bounce unit); 0 writes none.
        int files = 1;
        std::set<int> silentFiles{};              // these files (from 0) hold silence
        Seconds progressDelay{0.2};               // the progress window shows this long after OK
        int parts = 4;                            // each file grows in this many parts
        Seconds partEvery{0.5};
        // A pausing writer: after this many parts it stops for `pause`, the
        // progress window still showing.
        std::optional<int> pauseAfter{};
        Seconds pause{0};
        bool stopsItself = false;  // halfway the file goes, the window closes, nothing changes
        // A question Logic asks after the first part: a modal dialog with
        // this text, "Cancel" and "Replace"; the bounce waits while it shows.
        std::optional<std::string> question{};
        bool opens = true;                    // the dialogs open at all
        // The Tracks in Place sheet: controls it lacks, controls whose presses
        // change nothing, controls that go back to their value a moment
        // after a press (the name field: after a write), by English title
        // ("Normalize" and "Name" for the pop-up and the field).
        std::vector<std::string> leftOut{};
        std::vector<std::string> stuck{};
        std::vector<std::string> springsBack{};
        std::string destination = "Replace Track";  // the radio button selected as it opens
        std::vector<std::string> ticked{"Include Volume/Pan Automation"};  // its boxes ticked as it opens
        SimulatedLogic::BounceRegionsSheet regionsSheet{};
        // Replace Track: the name Logic gives the printed track, by its name before.
        std::map<std::string, std::string> printedNames{};
        // The name Logic gives a new track whatever the name field says (the
        // Tracks in Place name field shows it too).
        std::optional<std::string> newTrackName{};
        bool staysInstrument = false;  // a replaced track keeps its kind
        // Runs (outside Logic's lock) once the first part is written: other
        // tracks changing meanwhile.
        std::function<void()> duringBounce{};
        // Runs (outside the lock) after the session changed, with the number
        // of the bounced (or new) track.
        std::function<void(int number)> afterBounce{};
    };

    // One bounce that finished.
    struct Done {
        std::string command;             // "Tracks in Place", "Regions in Place"
        std::vector<std::string> tracks;  // the tracks bounced, by name before
        std::vector<std::string> files;   // relative to the project, in writing order
        // The dialog as OK found it: control title → value ("1", "Off", the name).
        std::map<std::string, std::string> settings;
    };

    SimulatedBounces() = default;

    void setSpec(Spec spec);
    Spec spec() const;
    void setSignal(const SimulatedTrack& track, Signal signal);
    std::vector<Done> done() const;
    // Bounces stopped before they finished (a Cancel, Command-Period, or on their own).
    int stopped() const;
    bool running() const;

private:
    friend class SimulatedLogic;
    explicit SimulatedBounces(std::weak_ptr<simlogic::Host> host) : host_(std::move(host)) {}
    std::weak_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
