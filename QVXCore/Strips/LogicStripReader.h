#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Plugins/LogicPreset.h"
#include "QVXCore/Strips/LogicStrip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Reading the selected track's channel strip as Logic's inspector shows it,
// and finding plug-ins in Logic's plug-in menu. Nothing here clicks; readers
// answer none, false or empty, and the drivers word refusals.
namespace LogicStrip {

using platform::AXElement;
using platform::AXRect;

// The selected track's strip: its number, its kind when the slots tell it,
// its plug-ins top to bottom as Logic shows them.
struct Reading {
    int track = 0;
    std::optional<LogicPreset::Target> kind;
    std::vector<std::string> plugins;
    bool operator==(const Reading&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Reading& reading);

// A change made to a strip: done or refused, each with its sentence.
struct Change {
    enum class Kind { done, refused };
    Kind kind = Kind::refused;
    std::string sentence;

    static Change done(std::string sentence) { return {Kind::done, std::move(sentence)}; }
    static Change refused(std::string sentence) { return {Kind::refused, std::move(sentence)}; }
    bool isDone() const { return kind == Kind::done; }
    bool operator==(const Change&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Change& change);

// One element of a strip's column, read once.
struct Control {
    AXElement element;
    AXRect frame;
    std::string role, desc, help;
};

// Slot helps Logic gives every kind of strip; any other slot help on a strip
// without an input slot is an instrument's.
inline constexpr std::array<std::string_view, 6> knownSlotHelps{
    "Group slot", "Output slot", "Send slot", "Audio Effect slot", "Input slot", "MIDI Effect slot"};

// The steps the last Library choice clicked, one line each.
std::vector<std::string> lastLibrarySteps();
void setLastLibrarySteps(std::vector<std::string> steps);

inline constexpr int readAttempts = 8;
inline constexpr double readPauseSeconds = 0.25;

// The selected track's strip, tried 8 times 0.25 s apart; none at once when
// not exactly one track is selected.
std::optional<Reading> read(int32_t pid);
inline std::optional<Reading> readSelected(int32_t pid) { return read(pid); }

// The column of the strip whose Setting button has the frame.
std::vector<Control> controls(const AXElement& window, const AXRect& buttonFrame);
// Titles, descriptions and values shown below the Setting button, trimmed.
std::vector<std::string> textsBelow(const AXElement& window, const AXRect& buttonFrame);
// Whether a text below the strip stands for the track. A text that is
// exactly another listed track's name stands for that track, never for this
// one.
bool showsTrack(std::string_view name, const AXElement& window, const AXRect& buttonFrame,
                const std::vector<std::string>& otherNames = {});
// Whether a shown name (maybe cut with an ellipsis) stands for the name:
// without an ellipsis at least 8 characters must begin it, with one 4.
bool nameMatches(std::string_view name, std::string_view shown);

std::optional<LogicPreset::Target> kind(const std::vector<Control>& controls);
// The empty audio-effect slots, top to bottom.
std::vector<Control> effectSlots(const std::vector<Control>& controls);
// The plug-in rows above the first empty slot, top to bottom.
std::vector<std::string> pluginNames(const std::vector<Control>& controls);
void sortTopDown(std::vector<Control>& controls);
std::vector<double> midYs(const std::vector<Control>& controls);
std::vector<std::string> descriptions(const std::vector<Control>& controls);
std::vector<AXRect> frames(const std::vector<Control>& controls);

// Whether the strip shows the expected plug-ins (in any order, each an
// expected name's start or begun by it); without expected names, whether it
// shows a new, non-empty list.
bool holdsPlugins(const std::vector<std::string>& current, const std::vector<std::string>& expected,
                  const std::vector<std::string>& earlier);

bool isMenuItemTitled(const AXElement& element, std::string_view name);
// Titles of the item and the menu items above it, outermost first.
std::vector<std::string> menuPath(const AXElement& item);
// The plug-in's entry in an open plug-in menu: under "Audio Units" › maker
// when a maker is given, else the first not under "Recent".
std::optional<AXElement> findPluginItem(std::string_view name, const std::optional<std::string>& manufacturer,
                                        const AXElement& menu);
// Down the channel-format submenus: "Stereo", else "Mono", else the first.
AXElement channelFormatItem(const AXElement& item);
// The first dialog window now open that was not open before.
std::optional<AXElement> newDialog(const std::vector<AXElement>& now, const std::vector<AXElement>& before);

bool inStripColumn(const AXElement& element, const AXRect& buttonFrame);
bool isCloseButton(const AXElement& element);
bool isLibraryBrowser(const AXElement& element);
bool isStaticText(const AXElement& element, std::string_view text);

}  // namespace LogicStrip
}  // namespace tavrel
