#pragma once

#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/ProTools/PTSLClient.h"
#include "QVXCore/ProTools/PTTrack.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Track colours in Pro Tools: wanted 0xRRGGBB colours are mapped onto Pro
// Tools' own track palette, one colour command per palette entry, and read
// back from a fresh track list. The records are LogicTrackColor::Change, so
// a colouring is shown and undone the same way for both DAWs. The commands
// themselves are members of ProTools; these are the pure rules.
namespace ProToolsColouring {

// What palette index -1 sets: Pro Tools' "no colour".
inline constexpr int noColour = 0x2A2A2A;

struct Wanted {
    std::string name;
    int colour = 0;  // 0xRRGGBB
    bool operator==(const Wanted&) const = default;
};

// One colour command: a palette index (1-based, or -1) and the tracks that
// get it, in wanted order.
struct PlanEntry {
    int index = 0;
    std::vector<std::string> names;
    bool operator==(const PlanEntry&) const = default;
};
// Ascending by index, one entry per index.
using Plan = std::vector<PlanEntry>;

struct Result {
    // Tracks set and read back as wanted, in plan order: `number` is the
    // track's index, `before` its earlier colour when it had a readable one.
    std::vector<LogicTrackColor::Change> changes;
    int coloured = 0;
    // Tracks that did not read back as their colour, in plan order.
    std::vector<std::string> failed;
    std::string summary;
    // The user stopped the run once colours were being sent: `changes` then
    // holds the tracks of the commands that went out, not read back, so that
    // they can still be put back.
    bool stopped = false;

    bool allReadBack() const { return failed.empty() && !stopped; }
    bool operator==(const Result&) const = default;
};

// "#" and eight hexadecimal digits (alpha, red, green, blue) to 0xRRGGBB;
// none for any other text.
std::optional<int> rgbValue(std::string_view text);

// The 1-based index of the palette entry for a colour: the exact entry or
// else the nearest (largest channel difference; the earliest of equals).
// noColour asks for -1 when the palette lacks it. None for an empty palette.
std::optional<int> paletteIndex(int colour, const std::vector<int>& palette);

// -1 gives noColour, 1...size the entry; none otherwise.
std::optional<int> paletteColour(int index, const std::vector<int>& palette);

// Track name to colour value; tracks without a readable colour are left out,
// and of tracks sharing a name the first counts.
std::map<std::string, int> currentColours(const std::vector<PTTrack>& tracks);

// The commands that give the wanted tracks their colours. Tracks already on
// their target are left out; so are all but noColour wishes when the palette
// is empty.
Plan plan(const std::vector<Wanted>& wanted, const std::map<std::string, int>& current,
          const std::vector<int>& palette);

// Checks every planned track against the track list read after the commands
// (`after`) and makes the result; `before` gives the earlier colours.
// `firstWords` begins the summary ("Coloured").
Result readBack(const Plan& plan, const std::vector<PTTrack>& after, const std::vector<PTTrack>& before,
                const std::vector<int>& palette, std::string_view firstWords);

// The result of a run that a stop ended once the plan's first `sent` entries
// had gone out: their tracks, as the track list before the commands shows
// them, with the colour each was sent.
Result stoppedAfter(const Plan& plan, std::size_t sent, const std::vector<PTTrack>& before,
                    const std::vector<int>& palette, std::string_view firstWords);

}  // namespace ProToolsColouring
}  // namespace tavrel
