#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Logic's track headers: finds the "Tracks header" group of the main window,
// keys its rows by track number, reads and sets which tracks are selected,
// and asks Logic which tracks one of its Edit > Select Tracks commands picks.
// Synchronous, for background threads; nothing here throws and nothing keeps
// state between calls.
namespace TrackSelection {

using platform::AXElement;

// Track numbers as Logic shows them.
using Selection = std::set<int>;

// One header row: the number after "Track " in its description, and the row.
struct HeaderRow {
    int number = 0;
    AXElement element;
    bool operator==(const HeaderRow&) const = default;
};

// The budget of the tracks-header search below the main window.
inline constexpr int headerSearchNodeCap = 6000;
inline constexpr double headerSearchSeconds = 6.0;
inline constexpr int headerSearchDepth = 12;

// Pauses before a selection is read back.
inline constexpr double selectSettleSeconds = 0.25;
inline constexpr double firmSelectSettleSeconds = 0.6;

// Asking Logic's pick: readings every pickPollSeconds until the selection
// differs from the one before, for at most pickAnswerSeconds; a change then
// has to hold still for pickSettleSeconds, so a selection Logic is still
// filling in is not taken for its answer. A selection that stays as it was
// for the whole wait is the answer.
inline constexpr double pickPollSeconds = 0.04;
inline constexpr double pickAnswerSeconds = 2.0;
inline constexpr double pickSettleSeconds = 0.2;

// Step timings of selectTracks.
inline constexpr std::string_view readBeforeStep = "select tracks: read the selection before";
inline constexpr std::string_view pressStep = "select tracks: press the command";
inline constexpr std::string_view readPickStep = "select tracks: read Logic's pick";
inline constexpr std::string_view putBackStep = "select tracks: put the selection back";

// The group of role "AXGroup" described exactly "Tracks header" in Logic's
// main window (2-second messaging time-out; at most 6000 elements, 6 seconds
// and depth 12 below the window); none when there is no such group in budget.
std::optional<AXElement> tracksHeader(int32_t pid);

// The header's children whose description starts "Track " and a number, in
// the header's order. Anything after the number is ignored.
std::vector<HeaderRow> trackHeaders(const AXElement& header);

// The numbers of the rows whose AXSelected reads true.
Selection selectedNumbers(const AXElement& header);

// Sets the header's AXSelectedChildren to exactly the rows of these numbers,
// waits 0.25 s and gives whether the selection reads back as the set. False
// without writing anything when a number has no row (scrolled out of view).
// The empty set clears the selection.
bool select(const Selection& numbers, const AXElement& header);

// select, and for two or more tracks when that fails: one track alone first,
// then the whole set again with a 0.6 s pause before the read-back.
bool selectFirmly(const Selection& numbers, const AXElement& header);

// The selected tracks: through the surface over the whole list when one is
// given, else from the header rows; empty when nothing can be read.
Selection currentSelection(TrackListSurface* surface, int32_t pid);

// As currentSelection, but none when the list or the header cannot be read,
// so that a failed read is never taken for an empty selection.
std::optional<Selection> readSelection(TrackListSurface* surface, int32_t pid);

// How pressing Edit > Select Tracks > <kind> went.
enum class PressOutcome { pressed, greyed, failed };

// Presses the command through Logic's menu bar, else through the tracks
// area's own Edit menu (closing that menu again when the press did not).
PressOutcome pressSelectTracks(std::string_view kind, int32_t pid);

// What asking Logic's pick came to.
struct Pick {
    enum class Outcome {
        picked,               // `numbers` is what Logic selected
        greyed,               // the command is greyed out: Logic picks nothing
        noTracksHeader,       // nothing pressed
        selectionUnreadable,  // the selection before could not be read; nothing pressed
        pressFailed,          // the command could not be found or pressed
        noAnswer,             // the selection did not settle, or could not be read, in time
    };

    Outcome outcome = Outcome::noAnswer;
    Selection numbers;  // Logic's pick; empty unless picked
    // The selection before as put back afterwards: true when it read back
    // exactly (or was empty and cleared), or when nothing had changed it.
    bool restored = true;
    // For the outcomes other than picked and greyed, why, as finished
    // sentences; and whenever the selection before was not put back, a
    // sentence saying so.
    std::string sentence;

    // The pick when Logic gave one: `numbers` when picked, the empty set
    // when greyed, none otherwise.
    std::optional<Selection> answer() const;
    bool answered() const { return outcome == Outcome::picked || outcome == Outcome::greyed; }
};

// Selects exactly `earlier` again (bringing those tracks into view through
// the surface when given); an empty set deselects all. Where that cannot be
// done the selection is cleared. True when it reads back as `earlier`.
bool putBack(const Selection& earlier, int32_t pid, TrackListSurface* surface);

// Asks Logic which tracks Edit > Select Tracks > <kind> ("Audio",
// "Instrument", "Unused") picks, and puts the selection before back. The
// selection before is `before` when given, else read now (through the
// surface when given); with a surface a given one must be current, without
// one the header is read again to see what Logic's answer must differ from.
// Logic answers by changing
// the selection; a selection that stays unchanged for 2 seconds means Logic
// picked exactly the selection before, and that is the pick. A selection that
// keeps changing, or cannot be read, is reported as noAnswer.
Pick selectTracks(std::string_view kind, int32_t pid, TrackListSurface* surface = nullptr,
                  std::optional<Selection> before = std::nullopt);

}  // namespace TrackSelection

namespace LogicFront {

// Whether Logic's tracks area can be reached: the tracks header is found,
// or it is found once more after Logic was brought forward (4-second limit).
bool hasTracksArea(int32_t pid);

}  // namespace LogicFront

}  // namespace tavrel
