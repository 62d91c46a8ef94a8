#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Geometry.h"
#include "QVXCore/Accessibility/WindowPixels.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {
namespace LogicTrackColor {

class Reach;

using platform::AXElement;
using RGB = WindowPixels::RGB;

// One button of Logic's colour window as read from the window's pixels.
struct Swatch {
    // The button's place among the window's buttons in walk order; buttons
    // that could not be read keep their place, so indexes may have gaps.
    int index = 0;
    platform::ScreenRect frame;  // screen points
    RGB rgb;                     // read at the button's centre
    bool operator==(const Swatch&) const = default;
};

using Swatches = std::vector<Swatch>;

// --- Colours ------------------------------------------------------------------
// Colours are read from pixels (RGB) or given packed as 0xRRGGBB.

// The largest of the three channel differences, 0 to 255.
int distance(const RGB& a, const RGB& b);
RGB rgbOf(int packed);
int packed(const RGB& colour);
// "#A33A19": two upper-case hex digits a channel.
std::string hex(const RGB& colour);
std::string hex(int packed);

// A swatch reads as a colour up to this distance.
inline constexpr int nearDistance = 12;
// A swatch matches a colour exactly enough up to this distance.
inline constexpr int matchDistance = 4;
// Fewer readable swatches than this means the window was not read.
inline constexpr std::size_t fewestSwatches = 12;

// --- Lookups (the list in palette order; the earlier swatch wins ties) ------------

// The nearest swatch at any distance; none only for an empty list.
std::optional<Swatch> nearestSwatch(int packedColour, const Swatches& swatches);
std::optional<Swatch> nearestSwatch(const RGB& colour, const Swatches& swatches);
// The nearest swatch's index when it lies at most 12 away.
std::optional<int> swatchIndex(int r, int g, int b, const Swatches& swatches);
std::optional<int> swatchIndex(const RGB& colour, const Swatches& swatches);
// The swatch to click for a wanted colour: the swatch at the colour's place
// in Logic's palette table when it reads at most 12 away, else the nearest.
std::optional<Swatch> swatchFor(int packedColour, const Swatches& swatches);
// The nearest swatch among those at most 4 away.
std::optional<Swatch> matchingSwatch(int r, int g, int b, const Swatches& swatches);
// The first swatch with that index.
std::optional<Swatch> swatchWithIndex(int index, const Swatches& swatches);

// --- Logic's colour window ------------------------------------------------------

inline constexpr std::string_view colourWindowTitle = "Color";
// Track > Assign Track Color…
inline constexpr std::string_view trackMenuTitle = "Track";
inline constexpr std::string_view assignTrackColorTitle = "Assign Track Color\u2026";
inline constexpr std::string_view closeDescription = "close";

// Buttons below this depth of the window are not swatches.
inline constexpr int swatchWalkDepth = 5;
inline constexpr int openAttempts = 2;
inline constexpr int windowLooks = 20;
inline constexpr double windowLookSeconds = 0.15;
inline constexpr double pressRetrySeconds = 0.4;
inline constexpr double beforeCaptureSeconds = 0.25;
inline constexpr double captureRetrySeconds = 0.3;
// Swatch colours: the most frequent colour this near the button's centre.
inline constexpr double swatchSampleRadius = 1.5;
inline constexpr double closeLookSeconds = 0.05;
inline constexpr int closeLooks = 6;
inline constexpr double closeLastPauseSeconds = 0.2;

inline constexpr std::string_view paletteStep = "colour: read the palette";

// The first of the application's windows titled "Color".
std::optional<AXElement> findColourWindow(const AXElement& application);

// The window's buttons other than its close button, parent before children,
// down to depth 5 below the window.
std::vector<AXElement> swatchButtons(const AXElement& window);

// Presses the window's close button (quickly; a late answer counts as done)
// and waits up to about half a second for the window to go. Reports nothing.
void closePalette(const AXElement& window);

struct PaletteRead {
    std::optional<AXElement> window;  // none when it did not open
    Swatches swatches;                // empty when its pixels could not be read
};

// Opens the colour window through Track > Assign Track Color… (closing one
// already open first) and reads its swatches from one capture. Leaves the
// window open.
PaletteRead readPalette(int32_t pid);

// Either the swatches or a finished sentence saying why not.
using PaletteResult = std::expected<Swatches, std::string>;

// Brings the track on screen and selects it alone, opens the colour window
// from it, reads the swatches and closes the window again.
PaletteResult openPalette(int trackNumber, Reach& reach, int32_t pid);

// As openPalette, but a palette read before for the same process is used
// without opening the window; a fresh read is kept for later.
PaletteResult palette(int trackNumber, Reach& reach, int32_t pid);

// The messages of openPalette.
std::string notSelectedMessage(int trackNumber);
inline constexpr std::string_view didNotOpenMessage = "Logic's Track \u203A Assign Track Color\u2026 did not open.";
inline constexpr std::string_view unreadableMessage = "Logic's colour window opened, but its colours could not be read.";

// --- The palette cache (process-wide, under its own lock) -------------------------

struct CachedPalette {
    int32_t pid = 0;
    Swatches swatches;
    bool operator==(const CachedPalette&) const = default;
};

// What was cached; none when nothing is.
std::optional<CachedPalette> cachedPalette();
void storePalette(int32_t pid, Swatches swatches);
// Empties the cache; a run that stops does so, and tests.
void forgetPalette();

}  // namespace LogicTrackColor
}  // namespace tavrel
