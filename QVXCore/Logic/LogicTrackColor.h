#pragma once

#include "Platform/System/Geometry.h"
#include "QVXCore/Accessibility/WindowPixels.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Colouring Logic's tracks through Logic's own colour window: screen by
// screen in track order, reading each track's colour from the window's
// pixels first, clicking one swatch for all the tracks on a screen that want
// it, and (in verification mode) reading the colours back. What changed is
// kept as Change records so that putBack can give the tracks their earlier
// colours again. Runs block the calling background thread; nothing throws.
namespace LogicTrackColor {

// --- Values ----------------------------------------------------------------

// A track to colour: its number and name as a scan saw them, and the
// colour wanted for it, 0xRRGGBB.
struct Target {
    int number = 0;
    std::string name;
    int colour = 0;
    bool operator==(const Target&) const = default;
};

// One track and the swatch to click for it.
struct PlanEntry {
    int number = 0;
    std::string name;
    int index = 0;
    bool operator==(const PlanEntry&) const = default;
};

// One track's colour change, as swatch indexes of Logic's colour window.
struct Change {
    int number = 0;
    std::string name;
    // What the track showed before, when it was read and lay near a swatch.
    std::optional<int> before;
    int after = 0;
    bool operator==(const Change&) const = default;
};

// A track of the plan that a run passed over, and why. Callers get these in
// the outcome, so that a run which could not reach every track never reads
// as having coloured them all.
struct LeftAlone {
    enum class Why {
        notOnScreen,     // its row could not be brought on screen
        renamed,         // its row shows another name than the scan saw
        notCaptured,     // Logic's window could not be captured to read its colour
        outOfTurns,      // the run reached its limit of screens first
        notFoundByName,  // put back only: its name is not in the list exactly once
    };
    int number = 0;
    std::string name;
    Why why = Why::notOnScreen;
    bool operator==(const LeftAlone&) const = default;
};

// How a colouring or a put-back ended.
struct Outcome {
    enum class Kind {
        coloured,  // the run ended normally: `changes`
        refused,   // nothing was done: `message`
        stopped,   // stopped part-way: `changes` recorded before the stop, `message` why
    };

    Kind kind = Kind::coloured;
    // Sorted by track number.
    std::vector<Change> changes;
    std::string message;
    // Tracks passed over without a change, in the order the run met them.
    std::vector<LeftAlone> leftAlone;
    // Whether the run read the colours it clicked back from Logic
    // (verification mode); when not, `after` is only what was clicked.
    bool readBack = false;

    static Outcome coloured(std::vector<Change> changes, std::vector<LeftAlone> leftAlone = {}, bool readBack = false);
    static Outcome refused(std::string message);
    static Outcome stopped(std::vector<Change> done, std::string why, std::vector<LeftAlone> leftAlone = {},
                           bool readBack = false);

    bool isColoured() const { return kind == Kind::coloured; }
    bool isRefused() const { return kind == Kind::refused; }
    bool isStopped() const { return kind == Kind::stopped; }
    // The stop's names for the two payloads.
    const std::vector<Change>& done() const { return changes; }
    const std::string& why() const { return message; }

    // Finished sentences for the user: what was coloured (and whether it was
    // read back), the refusal or the stop, and every track left alone.
    std::vector<std::string> sentences() const;
    // The sentences joined by spaces.
    std::string summary() const;

    bool operator==(const Outcome&) const = default;
};

// What to do after a swatch click was read back.
struct AfterClick {
    enum class Kind { stop, done, clickAgain };
    Kind kind = Kind::done;
    int track = 0;  // stop only: the first track that read otherwise

    static AfterClick stop(int track) { return {Kind::stop, track}; }
    static AfterClick done() { return {Kind::done, 0}; }
    static AfterClick clickAgain() { return {Kind::clickAgain, 0}; }

    bool operator==(const AfterClick& other) const {
        return kind == other.kind && (kind != Kind::stop || track == other.track);
    }
};

// Called with a track number and a finished sentence about a track the run
// left alone.
using Note = std::function<void(int number, const std::string& text)>;

// A track header row on screen: its quoted name and its frame.
struct RowOnScreen {
    std::string name;
    platform::ScreenRect frame;
    bool operator==(const RowOnScreen&) const = default;
};
using Rows = std::map<int, RowOnScreen>;

// Colours read from pixels, by track number; none where nothing was read.
using ColoursRead = std::map<int, std::optional<RGB>>;

// --- Switches and limits -------------------------------------------------------

// The developer launch flag that clicks one swatch at a time, each read back
// on its own.
inline constexpr std::string_view eachColourFlag = "--each-colour";

bool eachColour();
void setEachColour(bool on);
// Turns the switch on when the launch arguments hold eachColourFlag; gives
// whether they did. Never turns it off.
bool applyLaunchArguments(std::span<const std::string> arguments);
bool applyLaunchArguments(int argc, const char* const argv[]);
// Off again; tests only.
void resetEachColourForTests();

// Turns of one run: one screen of tracks each.
inline constexpr int maxTurns = 400;
// Clicks one swatch may get on one screen.
inline constexpr int maxClicks = 3;
// Radius of the colour sampled around a row's sampling point.
inline constexpr double rowSampleRadius = 2.0;
inline constexpr int readBackTries = 8;
inline constexpr double readBackPauseSeconds = 0.12;
inline constexpr double afterSwatchClickSeconds = 0.2;
inline constexpr double selectionPutBackSeconds = 0.15;
// Channel differences below this count as the same colour when neither
// colour lies near a swatch.
inline constexpr int sameColourSpread = 5;

// Step timings.
inline constexpr std::string_view bringOnScreenStep = "colour: bring on screen";
inline constexpr std::string_view readRowsStep = "colour: read rows";
inline constexpr std::string_view captureBeforeStep = "colour: capture before";
inline constexpr std::string_view clickStep = "colour: select + click swatch";
inline constexpr std::string_view selectionPutBackStep = "colour: selection put back";
inline constexpr std::string_view readBackStep = "colour: read back";

// --- Messages ------------------------------------------------------------------

inline constexpr std::string_view noTracksMessage = "No tracks to colour.";
inline constexpr std::string_view nothingColoured = " Nothing was coloured.";
inline constexpr std::string_view restLeftAlone = " The rest were left alone.";
inline constexpr std::string_view escStepPrefix = "Stopped: you pressed Esc. The step under way ended: ";
inline constexpr std::string_view nothingPutBack = " Nothing was put back.";
inline constexpr std::string_view noneFoundByName =
    "None of the tracks could be found by name any more. Nothing was put back.";
inline constexpr std::string_view stoppedNothingPutBack = "Stopped: you pressed Esc. Nothing was put back.";

// Reasons of selectAndClick.
inline constexpr std::string_view notSelectedReason = "they could not be selected together";
inline constexpr std::string_view windowDidNotOpenReason = "the colour window did not open";
inline constexpr std::string_view swatchUnreadReason = "its swatch could not be read";
inline constexpr std::string_view notOnTopReason =
    "Logic's colour window was not on top where the swatch is, so nothing was clicked";

std::string notOnScreenNote(int number);
std::string renamedNote(int number);
std::string notFoundByNameNote(const std::string& name);

// --- Colouring -----------------------------------------------------------------

// Gives the tracks their colours. `list` is the track list tracks are reached
// through, Logic's own when none. Callers pass clearSelection true unless
// they go on working with the tracks.
Outcome colour(const std::vector<Target>& tracks, int32_t pid, bool clearSelection = true, const Note& note = {},
               std::shared_ptr<TrackListSurface> list = nullptr);

// Works through the plan screen by screen and appends what it changed.
// Nothing when it ended normally, else why it stopped. Tracks it passes
// over are appended to `leftAlone` when one is given.
std::optional<std::string> applyPlan(const std::vector<PlanEntry>& plan, const Swatches& swatches, Reach& reach,
                                     int32_t pid, const Note& note, std::vector<Change>& changes, bool recordBefore,
                                     std::vector<LeftAlone>* leftAlone = nullptr);

// The track header rows on screen, by number; empty when the tracks header
// or Logic's main window cannot be read.
Rows readRows(int32_t pid);

// The colours the wanted tracks show, read from up to 8 captures until each
// reads as its wanted swatch; empty when no capture came.
ColoursRead readBack(const std::map<int, int>& wanted, const Swatches& swatches, int32_t pid);

// Selects exactly these tracks and clicks the swatch in Logic's colour
// window; nothing on success, else why not.
std::optional<std::string> selectAndClick(const std::set<int>& numbers, int index, int32_t pid);

// Leaves the lowest of two or more tracks selected alone, so that Logic's
// selection highlight does not hide the others' colours.
void selectLowestAlone(const std::vector<int>& numbers, int32_t pid);

// Whether the group's click took: done, clicked again (nothing visible
// changed) or stop (some track turned another colour).
AfterClick afterClick(int index, const ColoursRead& read, const ColoursRead& before, const Swatches& swatches);

bool sameColour(int number, const ColoursRead& read, const ColoursRead& before, const Swatches& swatches);
bool readsAs(int number, int index, const ColoursRead& read, const Swatches& swatches);

// "Track 4 "Bass" did not read back as #A33A19 (it reads nothing), after 3 clicks."
std::string readBackMessage(const std::vector<PlanEntry>& group, int index, const ColoursRead& read,
                            const Swatches& swatches, int clicks);

// --- Putting colours back ------------------------------------------------------

// Gives the tracks of an earlier colouring their earlier colours, finding
// each by its name in a fresh read of the whole list. `list` as for colour.
Outcome putBack(const std::vector<Change>& changes, int32_t pid, const Note& note = {},
                std::shared_ptr<TrackListSurface> list = nullptr);

}  // namespace LogicTrackColor
}  // namespace tavrel
