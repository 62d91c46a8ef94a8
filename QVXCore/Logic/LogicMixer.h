#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Logic's mixer, worked from outside: finding it in the main window, showing
// and hiding it with Logic's own Mixer button, its channel strips and their
// insert slots, sideways scrolling with synthetic wheel events, and reading
// every strip with the plug-ins in its slots. Keeps nothing between calls;
// synchronous, for background threads; nothing here throws. The vocabulary is
// compared literally: Logic describes its mixer in English in every language.
namespace LogicMixer {

using platform::AXElement;
using platform::AXRect;

// One channel strip as read.
struct Channel {
    int64_t index = 0;                 // 0-based among the mixer area's strips
    std::string name;                  // the strip's AXDescription; empty when none
    std::vector<std::string> inserts;  // each slot's name in child order; "" when unreadable
    bool operator==(const Channel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Channel& channel);

// What a read gives: the strips read, ascending by index, and how many of
// the strips could not be read (never fully on screen, or never loaded).
struct Reading {
    std::vector<Channel> channels;
    int64_t unreadable = 0;
    bool operator==(const Reading&) const = default;
};

inline constexpr std::string_view mixerDescription = "Mixer";
inline constexpr std::string_view areaRole = "AXLayoutArea";
inline constexpr std::string_view buttonRole = "AXCheckBox";
inline constexpr std::string_view stripRole = "AXLayoutItem";
inline constexpr std::string_view slotRole = "AXGroup";
// A slot group holds a child described so.
inline constexpr std::string_view openDescription = "open";
// What a slot reads before Logic has loaded its strip.
inline constexpr std::string_view notLoadedName = "audio plug-in";

// Tree walks from the main window (depth 0) down to this depth.
inline constexpr int searchDepth = 8;
inline constexpr int areaSearchVisits = 8000;
inline constexpr int buttonSearchVisits = 6000;
// A mixer area needs more strips than this; smaller layout areas of the
// same description are something else.
inline constexpr int tooFewStrips = 2;

inline constexpr int showChecks = 15;
inline constexpr double showCheckSeconds = 0.15;

// Where the wheel turns: the mixer's horizontal middle, this far below its top.
inline constexpr double scrollPointDepth = 60;
inline constexpr double pointerPauseSeconds = 0.03;

inline constexpr int scrollBackLimit = 30;
inline constexpr int32_t largestScroll = 2000;
inline constexpr double scrollBackSettleSeconds = 0.4;
inline constexpr double scrollBackTolerance = 1;

inline constexpr int readPasses = 80;
// A read brings the next unread strip this far inside the mixer's left edge.
inline constexpr double readInset = 8;
// Used when that strip already stands there, so that the mixer still moves.
inline constexpr int32_t readNudge = -40;
// One read scroll moves at most this share of the mixer's width, so views overlap.
inline constexpr double readScrollShare = 0.85;
inline constexpr double readSettleSeconds = 0.45;
// Scrolls in a row that moved the first strip less than readStallPoints.
inline constexpr int readStallLimit = 3;
inline constexpr double readStallPoints = 1;

inline constexpr double visibilityTolerance = 1;

// The mixer area of Logic's main window: of the layout areas described
// "Mixer" with more than two strips, the one with most (the first on a tie).
std::optional<AXElement> mixerArea(int32_t pid);
// The Mixer button (a check box described "Mixer") under the root.
std::optional<AXElement> findMixerButton(const AXElement& root);

// False when the mixer was showing already, true when this call showed it,
// none when it could not be shown (no button, or no mixer within 15 checks).
std::optional<bool> show(int32_t pid);
// Presses the Mixer button when the mixer is showing; does not wait.
void hide(int32_t pid);
// hide() when `shown` (what the caller's show() answered).
void hideIfShown(bool shown, int32_t pid);

// The strips, in child order.
std::vector<AXElement> strips(const AXElement& area);
// The left edge of the first strip; none without a strip or its frame.
std::optional<double> firstStripX(const AXElement& area);
// The strip's insert-slot groups, in child order; an emptied slot drops out.
std::vector<AXElement> slotGroups(const AXElement& strip);
// Each slot group's AXDescription; "" when unreadable.
std::vector<std::string> slotNames(const AXElement& strip);
// The first element described with exactly this (non-empty) name.
std::optional<AXElement> slotNamed(const std::vector<AXElement>& elements, std::string_view name);
// The strip at `index` when it is described `name`; a strip without a
// description never matches.
std::optional<AXElement> strip(const AXElement& area, int64_t index, std::string_view name);

// Both edges of the strip within the area's, give or take a point.
bool isFullyVisible(const AXRect& strip, const AXRect& area);
// No slot still reads "audio plug-in"; a strip without slots is loaded.
bool isLoaded(const AXElement& strip);

// One synthetic horizontal scroll over the mixer (positive moves the strips
// right), after the user has kept still, as one automated action; the
// pointer goes back where it was.
void scroll(int32_t delta, const AXElement& area);
// Scrolls until the first strip's left edge is within a point of x.
void scrollTo(const AXElement& area, double x);

// Reads every strip, scrolling the mixer as far as needed and back to where
// it stood. Esc (DriveStop) ends the passes; what is on screen is still
// collected and the mixer still scrolls back. None when the mixer, its first
// strip's position or its frame cannot be read.
std::optional<Reading> read(int32_t pid);

}  // namespace LogicMixer
}  // namespace tavrel
