#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Plugins/LogicPreset.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel {

// Logic's channel-strip settings driven through its inspector: the bounded
// searches of strips, menus and save panels that every strip driver shares,
// and saving and applying channel-strip settings. Readers answer none or
// empty; the drivers word refusals. Everything blocks its caller for Logic's
// polls, so none of it runs on the main thread.
namespace ChannelStripPresets {

using platform::AXElement;
using platform::AXRect;

// One element's test for collect.
using Test = std::function<bool(const AXElement&)>;

// The deepest level a search visits (the start is level 0).
inline constexpr int maxDepth = 24;
inline constexpr int settingButtonBudget = 60'000;
inline constexpr int menuBudget = 80'000;
inline constexpr int panelBudget = 5'000;
inline constexpr int columnBudget = 60'000;

// --- Searches ---------------------------------------------------------------

// Depth-first, pre-order from `start`: each visited element that passes is
// kept, and its children are visited too. At most `budget` elements are
// visited over the whole walk.
std::vector<AXElement> collect(const AXElement& start, int budget, const Test& test);

// An "AXButton" whose help begins "Setting button".
bool isSettingButton(const AXElement& element);
// An "AXMenu" that does not hang from a menu item.
bool isOpenMenu(const AXElement& element);
// The text field of a save panel's Go to Folder sheet.
bool isGoToField(const AXElement& element);
// Centred within 40 points of the reference across, its top below the
// reference's bottom and less than 400 points further down.
bool isInColumnBelow(const AXElement& element, const AXRect& reference);
// An "AXMenuItem" whose title reads as the wanted one (normalisedTitle).
bool titleMatches(const AXElement& element, std::string_view title);

// Trimmed, without "…" or a trailing "...", "’" as "'", lower-cased.
std::string normalisedTitle(std::string_view title);

// The selected track's Setting button in the inspector: the left one of
// exactly two Setting buttons level with each other.
std::optional<AXElement> settingButton(const AXElement& window);
// The two Setting buttons of the inspector (track's, output's) when they
// stand as a level pair; none otherwise.
std::optional<std::pair<AXElement, AXElement>> settingButtonPair(const AXElement& window);
// The first open menu under the element.
std::optional<AXElement> openMenu(const AXElement& element);
// Cancels the menu (0.35 s time-out) and pauses 0.3 s.
void closeMenu(const AXElement& menu);
// The items a path of titles leads to: the first title anywhere below the
// menu, each further one among the submenu items of those before.
std::vector<AXElement> menuItems(const AXElement& menu, const std::vector<std::string>& path);
inline std::vector<AXElement> menuItemsTitled(const AXElement& menu, const std::vector<std::string>& titles) {
    return menuItems(menu, titles);
}
// The plug-in names of the rows below a Setting button, top to bottom.
std::vector<std::string> slotNames(const AXElement& window, const AXRect& reference);

// The walkers of the plug-in window drivers, each a collect.
std::vector<AXElement> collectElements(const AXElement& start, int budget, const std::set<std::string>& roles);
std::vector<AXElement> topMenus(const AXElement& root, int budget);
// Every "AXMenuItem" under the root (not a path: see menuItems).
std::vector<AXElement> allMenuItems(const AXElement& root, int budget);
std::vector<AXElement> closeButtons(const AXElement& root, int budget);

// --- Keys ---------------------------------------------------------------------

inline constexpr uint16_t gKey = 5;
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t commandKey = 55, rightCommandKey = 54, shiftKey = 56, rightShiftKey = 60;

// Waits for 0.6 s of stillness, then posts the key down and up as the
// system's own input.
void pressKey(uint16_t keyCode, uint64_t flags);
// Lets go of Command and Shift; whether neither is held afterwards.
bool releaseModifiers();

// --- Outcomes -----------------------------------------------------------------

// What putting a saved sound on the selected strip came to.
struct Outcome {
    struct Loaded {
        int track = 0;
        std::vector<std::string> plugins;
        bool operator==(const Loaded&) const = default;
    };
    struct NeedsConfirmation {
        std::vector<std::string> plugins;
        bool operator==(const NeedsConfirmation&) const = default;
    };
    struct Refused {
        std::string sentence;
        bool operator==(const Refused&) const = default;
    };
    std::variant<Loaded, NeedsConfirmation, Refused> value;

    static Outcome loaded(int track, std::vector<std::string> plugins) { return {Loaded{track, std::move(plugins)}}; }
    static Outcome needsConfirmation(std::vector<std::string> plugins) {
        return {NeedsConfirmation{std::move(plugins)}};
    }
    static Outcome refused(std::string sentence) { return {Refused{std::move(sentence)}}; }

    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

struct SaveOutcome {
    struct Saved {
        std::filesystem::path url;
        std::vector<std::string> plugins;
        bool operator==(const Saved&) const = default;
    };
    struct Refused {
        std::string sentence;
        bool operator==(const Refused&) const = default;
    };
    std::variant<Saved, Refused> value;

    static SaveOutcome saved(std::filesystem::path url, std::vector<std::string> plugins) {
        return {Saved{std::move(url), std::move(plugins)}};
    }
    static SaveOutcome refused(std::string sentence) { return {Refused{std::move(sentence)}}; }

    bool operator==(const SaveOutcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SaveOutcome& outcome);

// "audio tracks", "buses", "instrument tracks", "the master", "outputs".
std::string_view kindWords(LogicPreset::Target target);
// "Track", "Bus", "Instrument", "Master", "Output".
std::string_view kindFolder(LogicPreset::Target target);
// root / kind folder / each entry of the path.
std::filesystem::path folder(LogicPreset::Target target, const std::vector<std::string>& path,
                             const std::filesystem::path& root);

// The Undo title of a channel-strip setting Logic took.
inline constexpr std::string_view settingUndoTitle = "Undo Change Channel Strip Setting";
inline constexpr std::string_view saveItemTitle = "Save Channel Strip Setting as\u2026";

// --- Saving and applying --------------------------------------------------------

// Saves the selected strip through Logic's Setting menu and save panel as
// <settings root>/<kind folder>/<path…>/<name>.cst.
SaveOutcome save(std::string_view name, const std::vector<std::string>& path, int32_t pid);
// Puts the preset onto the selected track or bus. Without confirmation a
// strip that holds plug-ins is left alone (needsConfirmation).
Outcome apply(const LogicPreset& preset, int32_t pid, bool confirmed);
// Presses the panel's Cancel button (when there is one), pauses 0.4 s and
// refuses with the sentence.
SaveOutcome cancelSavePanel(std::string sentence, const AXElement& panel);

}  // namespace ChannelStripPresets
}  // namespace tavrel
